#include "quillon/app/FileChooser.h"

#include <QFileDialog>

std::optional<QStringList> TQtFileChooser::Choose(QWidget* parent, Kind kind) {
    QFileDialog dialog(parent);
    Configure(dialog, kind);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFiles();
}

void TQtFileChooser::Configure(QFileDialog& dialog, Kind kind) {
    switch (kind) {
    case Kind::OpenSources:
        dialog.setWindowTitle(QString::fromUtf8("打开"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case Kind::SaveOutput:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        break;
    case Kind::OpenExclusion:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    }
}
