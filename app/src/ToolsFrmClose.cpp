// The close question: a close request asks BefExit; No keeps the window
// (and a run that goes on), Yes saves the settings, stops a run and lets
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
        // A run that goes on closes the window itself once it has ended.
        if (running_) {
            event->ignore();
        } else {
            event->accept();
            emit Closed();
        }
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
        closing_ = true;
        FormClose();
        // A run that ended while the question was open: told now when it
        // wrote files (FinishRun), since they stay written.
        if (pendingFinish_) std::exchange(pendingFinish_, nullptr)();
        if (!running_) {
            event->accept();
            emit Closed();
            return;
        }
        // Yes while a run goes on: it is cancelled, and the window goes out
        // of sight at once instead of waiting for it here, where a run that
        // cannot stop yet (past its last cancel point, or in a wait of the
        // system's) would freeze it. The run ends behind it; FinishRun then
        // closes the window.
        closeWhenRunEnds_ = true;
        CancelRun();
        hide();
    });
}
