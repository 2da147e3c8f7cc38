#pragma once
// Pub's boxes as Qt message boxes: application-modal, captioned with the
// application title, plain text, shown over the program's main window and
// with long paths wrapped.
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <string>

#include "quillon/core/MessageBoxes.h"

class TQtMessagePresenter : public TMessagePresenter {
public:
    void ShowInfo(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    void ShowError(const std::string& text) override;

    // The window the boxes belong to: they are centred over it and stay in
    // front of it, whichever window (of this program or another) is active.
    // Without one, or while it is hidden, the active window takes its place.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    // The parent a box gets now.
    QWidget* BoxParent() const;

    // The box that ShowInfo, Confirm and ShowError show; exec() it.
    static void Prepare(QMessageBox& box, QMessageBox::Icon icon, const std::string& text);
    // The text as a box shows it: line breaks as "\n", and a zero-width
    // space after each "/" or "\" of a run of kUnbrokenRun or more
    // characters without a break (a long path), and after every
    // kUnbrokenRun characters of a run without one, so that it wraps
    // instead of running off the box.
    static QString BoxText(const std::string& text);
    static constexpr int kUnbrokenRun = 40;

private:
    QPointer<QWidget> mainWindow_;
};
