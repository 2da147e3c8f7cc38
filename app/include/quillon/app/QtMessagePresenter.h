#pragma once
// Pub's boxes as Qt message boxes: application-modal, captioned with the
// application title, plain text.
#include <QMessageBox>
#include <string>

#include "quillon/core/MessageBoxes.h"

class TQtMessagePresenter : public TMessagePresenter {
public:
    void ShowInfo(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    void ShowError(const std::string& text) override;

    // The box that ShowInfo, Confirm and ShowError show; exec() it.
    static void Prepare(QMessageBox& box, QMessageBox::Icon icon, const std::string& text);
};
