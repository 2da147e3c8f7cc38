#pragma once
// The program's message boxes: the presenter that shows them (the window's
// Qt boxes, or a scripted one in tests), and Pub, the one TPub, through
// which everything shows them. Without a presenter, the boxes write to
// stderr and Confirm answers No. TPub also carries the separator helpers
// TextAfter and TextBefore, which live in TextUtil.h.
#include <string>
#include <string_view>

#include "quillon/core/TextUtil.h"

class TMessagePresenter {
public:
    virtual ~TMessagePresenter() = default;
    virtual void ShowInfo(const std::string& text) = 0;
    // Done, but with something the user should know: warning icon, OK only.
    virtual void ShowWarning(const std::string& text) = 0;
    virtual bool Confirm(const std::string& text) = 0;
    // Errors that escape an event handler: stop icon, OK only.
    virtual void ShowError(const std::string& text) = 0;
};

class TPub : public TPubText {
public:
    void ShowInfo(const std::string& text) const;
    void ShowWarning(const std::string& text) const;
    bool Confirm(const std::string& text) const;
    void ShowError(const std::string& text) const;

    // The presenter is not owned; nullptr restores the default.
    static void SetPresenter(TMessagePresenter* presenter) noexcept;
    static TMessagePresenter* Presenter() noexcept;
};

// The one instance, alive for the whole run.
extern const TPub Pub;

// The message of an error shown the class library's way: a full stop is
// appended when the last character's first byte lies above that of ".".
std::string ErrorBoxText(std::string_view message);
