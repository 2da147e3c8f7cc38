// The close question: a close request asks BefExit; No keeps the window
// (and a run that goes on), Yes stops a run, saves the settings and lets
// the window close.
#include <QCloseEvent>
#include <utility>

#include "ToolsFrmTexts.h"
#include "quillon/app/AppSetup.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/core/MessageBoxes.h"

// During a run the question says that the run stops and nothing is written.
void TToolsFrm::FormCloseQuery(bool& canClose) {
    canClose = Pub.Confirm(Text(running_ ? texts::kBefExitRun : texts::kBefExit));
}

void TToolsFrm::FormClose() { SaveSettings(); }

void TToolsFrm::closeEvent(QCloseEvent* event) {
    if (closing_) {  // already confirmed and saved
        event->accept();
        return;
    }
    event->ignore();
    Guarded([&] {
        bool canClose = true;
        askingToClose_ = true;
        try {
            FormCloseQuery(canClose);
        } catch (...) {
            askingToClose_ = false;  // the question failed; the error is reported as any other
            throw;
        }
        askingToClose_ = false;
        if (!canClose) {
            // No: a run goes on; one that ended meanwhile is reported now.
            if (pendingFinish_) std::exchange(pendingFinish_, nullptr)();
            return;
        }
        // Yes: a run in progress is cancelled and waited for (it stops
        // within milliseconds), nothing of it is written.
        closing_ = true;
        AbandonRun();
        FormClose();
        event->accept();
    });
}
