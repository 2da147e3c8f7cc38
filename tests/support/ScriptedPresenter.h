#pragma once
// A message presenter for tests: records every box, answers questions from
// a queue of scripted answers (No when the queue is empty), and can run
// code while a box would be up.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "quillon/core/MessageBoxes.h"

struct TBox {
    enum Kind { Info, Confirm, Error, Warning } kind;
    std::string text;
};

class TScriptedPresenter : public TMessagePresenter {
public:
    std::vector<TBox> boxes;
    std::deque<bool> answers;
    std::function<void(const TBox&)> onBox;

    void ShowInfo(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    void ShowError(const std::string& text) override;

    // The boxes in order, each as "info:", "confirm:", "error:" or "warning:" and its text.
    std::vector<std::string> Shown() const;

private:
    void Record(const TBox& box);
};
