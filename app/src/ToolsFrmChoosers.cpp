// The file choosers: on the tidying page the sources, the output and the
// exclusion file; on the further treatments page clean's report and the
// file of removed lines. Each is asked of the window's file chooser.
#include <QFileInfo>
#include <QLineEdit>

#include "Utf8Strings.h"
#include "quillon/app/SourceMemo.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/core/PathUtil.h"

using utf8::Q;
using utf8::U8;

void TToolsFrm::Button11Click() {
    const auto files = env_.chooser->Choose(this, TFileChooser::Kind::OpenSources);
    if (!files) return;
    QStringList lines;
    for (const QString& f : *files) lines << QFileInfo(f).absoluteFilePath();
    edtSourceAddr->SetLines(lines);
}

void TToolsFrm::Button12Click() {
    const auto files = env_.chooser->Choose(this, TFileChooser::Kind::SaveOutput);
    if (!files || files->isEmpty()) return;
    edtOutAddr->setText(Q(ChangeFileExt(U8(files->front()), ".txt")));
}

void TToolsFrm::Button14Click() {
    const auto files = env_.chooser->Choose(this, TFileChooser::Kind::OpenExclusion);
    if (!files || files->isEmpty()) return;
    edtExceptFile->setText(QFileInfo(files->front()).absoluteFilePath());
}

// The report and the file of removed lines take the name as chosen: they
// are no address lists of the design's ".txt".
void TToolsFrm::Button17Click() {
    const auto files = env_.chooser->Choose(this, TFileChooser::Kind::SaveReport);
    if (!files || files->isEmpty()) return;
    edtReportFile->setText(QFileInfo(files->front()).absoluteFilePath());
}

void TToolsFrm::Button20Click() {
    const auto files = env_.chooser->Choose(this, TFileChooser::Kind::SaveRemoved);
    if (!files || files->isEmpty()) return;
    edtRemovedFile->setText(QFileInfo(files->front()).absoluteFilePath());
}
