// The run frame of the treatment buttons: the pre-checks of the fields, the
// request built from the fields its treatment takes (the treatment table
// says which) and, for the further treatments page, from that page's
// options, the run on the worker's thread with the busy indicator and its
// progress, cancelling, and the end of a run, told in
// ToolsFrmResultTexts.cpp.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <stdexcept>
#include <utility>

#include "RunGuard.h"
#include "Utf8Strings.h"
#include "quillon/app/Animate.h"
#include "quillon/app/AppSetup.h"
#include "quillon/app/RunWorker.h"
#include "quillon/app/SourceMemo.h"
#include "quillon/app/SpinEdit.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/core/MessageBoxes.h"
#include "quillon/core/TextUtil.h"
#include "quillon/lang/Panel.h"
#include "quillon/tidy/TreatmentTable.h"

using utf8::Q;
using utf8::U8;

namespace {

// The window's words for a field left blank.
std::string ProblemText(tidy::FieldProblem problem) {
    switch (problem) {
    case tidy::FieldProblem::SourceBlank: return "源地址地址为空！";
    case tidy::FieldProblem::OutputBlank: return "输出地址为空！";
    case tidy::FieldProblem::ExclusionBlank: return "排除地址文件为空，请输入！";
    }
    return std::string();
}

// A file field of the further treatments page: blank is no file.
std::string OptionalPath(const QLineEdit* edit) {
    const std::string path = U8(edit->text());
    return IsBlankText(path) ? std::string() : path;
}

}  // namespace

void TToolsFrm::Button6Click() { RunTreatment(tidy::Treatment::Group); }
void TToolsFrm::Button7Click() { RunTreatment(tidy::Treatment::Sort); }
void TToolsFrm::Button9Click() { RunTreatment(tidy::Treatment::Merge); }
void TToolsFrm::Button8Click() { RunTreatment(tidy::Treatment::Split); }
void TToolsFrm::Button10Click() { RunTreatment(tidy::Treatment::Dedupe); }
void TToolsFrm::Button13Click() { RunTreatment(tidy::Treatment::Exclude); }
void TToolsFrm::Button15Click() { RunTreatment(tidy::Treatment::Delete); }

void TToolsFrm::Button16Click() {
    tidy::RunRequest request;
    request.treatment = tidy::Treatment::Clean;
    request.fixDomains = CheckBox1->isChecked();
    request.dropRoles = CheckBox2->isChecked();
    request.dropDisposable = CheckBox3->isChecked();
    request.reportPath = OptionalPath(edtReportFile);
    request.removedPath = OptionalPath(edtRemovedFile);
    StartRun(std::move(request), TabSheet11);
}

void TToolsFrm::Button18Click() {
    tidy::RunRequest request;
    request.treatment = tidy::Treatment::Dedupe;
    request.keepOrder = true;
    request.removedPath = OptionalPath(edtRemovedFile);
    StartRun(std::move(request), TabSheet11);
}

void TToolsFrm::Button19Click() {
    tidy::RunRequest request;
    request.treatment = tidy::Treatment::Split;
    request.byDomain = true;
    StartRun(std::move(request), TabSheet11);
}

bool TToolsFrm::CheckPaths() {
    const std::vector<tidy::FieldProblem> problems =
        tidy::CheckPaths(U8(edtSourceAddr->toPlainText()), U8(edtOutAddr->text()));
    if (problems.empty()) return true;
    // One problem a line, CR between.
    std::string message;
    for (tidy::FieldProblem p : problems) message += (message.empty() ? "" : "\r") + ProblemText(p);
    Pub.ShowInfo(message);
    return false;
}

void TToolsFrm::ShowBusy() {
    Panel1->show();
    Animate1->Play();
}

void TToolsFrm::HideBusy() {
    Animate1->Stop();
    Panel1->hide();
}

void TToolsFrm::SetRunControlsEnabled(bool enabled) {
    for (QPushButton* b : {Button6, Button7, Button8, Button9, Button10, Button13, Button15, Button11, Button12,
                           Button14, Button16, Button17, Button18, Button19, Button20})
        b->setEnabled(enabled);
    escapeShortcut_->setEnabled(!enabled);
}

void TToolsFrm::RunTreatment(tidy::Treatment treatment) {
    tidy::RunRequest request;
    request.treatment = treatment;
    StartRun(std::move(request), TabSheet1);
}

void TToolsFrm::StartRun(tidy::RunRequest request, QWidget* page) {
    if (running_) return;  // the buttons are disabled meanwhile; a stray call waits for nothing
    if (!CheckPaths()) return;

    const tidy::Treatment treatment = request.treatment;
    for (const QString& line : edtSourceAddr->Lines()) request.sources.push_back(U8(line));
    request.output = U8(edtOutAddr->text());
    const tidy::Field fields = tidy::Info(treatment).fields;
    if (tidy::Has(fields, tidy::Field::SplitSize) && !request.byDomain) {
        request.splitSize = SpinEdit1->Value();
        if (request.splitSize <= 0) return;  // silently, as designed
    }
    if (tidy::Has(fields, tidy::Field::Exclusion)) {
        request.exclusionPath = U8(edtExceptFile->text());
        if (const auto problem = tidy::CheckExclusion(request.exclusionPath)) {
            Pub.ShowInfo(ProblemText(*problem));
            return;
        }
    }
    if (tidy::Has(fields, tidy::Field::Keyword)) {
        request.keyword = U8(Edit1->text());
        // The keyword's normal form goes into its field once reading
        // begins; the call comes from the run's thread, the field is set on
        // this one.
        request.keywordReady = [this](const std::string& keyword) {
            QMetaObject::invokeMethod(this, [this, k = Q(keyword)] { Edit1->setText(k); }, Qt::QueuedConnection);
        };
    }

    focusBeforeRun_ = focusWidget();  // the window's, also while another window is active
    if (Panel1->parentWidget() != page) {
        const QPoint place = Panel1->pos();
        Panel1->setParent(page);
        Panel1->move(place);
    }
    runGuard_ = std::make_unique<TRunGuard>(*this);
    // The focus goes to the cancel button, not to whatever field follows
    // the disabled buttons, where a stray key would change it.
    btnCancel->setFocus(Qt::OtherFocusReason);
    ProgressBar1->setRange(0, 0);
    progressTimer_->start();
    worker_->Start(std::move(request), env_.run ? env_.run : TRunWorker::RunFn(&tidy::Run),
                   [this](const tidy::RunResult& result, const std::string& error) { FinishRun(result, error); });
}

void TToolsFrm::CancelRun() {
    if (running_) worker_->Cancel();
}

void TToolsFrm::ShowProgress() {
    if (!running_) return;
    const double fraction = worker_->Progress().Fraction();
    if (fraction < 0) {
        ProgressBar1->setRange(0, 0);  // busy: the total is not known
        return;
    }
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(static_cast<int>(fraction * 1000));
}

void TToolsFrm::FinishRun(const tidy::RunResult& result, const std::string& error) {
    if (askingToClose_) {  // told once the exit question is answered
        pendingFinish_ = [this, result, error] { FinishRun(result, error); };
        return;
    }
    progressTimer_->stop();
    runGuard_.reset();
    if (closing_) {
        // The user chose to exit: a run that stopped, or failed before it
        // wrote, goes unmentioned; files it wrote all the same are told.
        if (error.empty() && result.filesWritten > 0) Guarded([&] { ShowRunResult(result); });
        if (std::exchange(closeWhenRunEnds_, false)) close();
        return;
    }
    Guarded([&] {
        if (!error.empty()) throw std::runtime_error(ReasonText(error));
        ShowRunResult(result);
    });
    // Back where the user was, not in whatever field took the focus when
    // the buttons were disabled.
    if (focusBeforeRun_) focusBeforeRun_->setFocus(Qt::OtherFocusReason);
    focusBeforeRun_ = nullptr;
}

void TToolsFrm::keyPressEvent(QKeyEvent* event) {
    if (running_ && event->key() == Qt::Key_Escape) {
        CancelRun();
        return;
    }
    TBaseFrm::keyPressEvent(event);
}
