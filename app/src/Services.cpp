/*
 * Carries out the program's requests to the desktop through Qt: choosing files, opening addresses
 * and showing messages. In both the file chooser and the message presenter, a static-like
 * Configure or Prepare step sets up the dialog completely before exec runs it and blocks for the
 * answer.
 */
#include "quillon/app/Services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>

// Gives no value when the user cancels, which callers can tell apart from a list of names.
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
        // Allows several files to be picked at once, but only ones that exist.
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case Kind::SaveOutput:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // An existing file is taken without the dialog asking about overwriting it.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        break;
    case Kind::OpenExclusion:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    }
}

void TDesktopUrlOpener::Open(const QUrl& url) { QDesktopServices::openUrl(url); }

namespace {

// Leaves "\n" as the only line break. The pairs are replaced first, so "a\r\nb" gets one break and
// not two.
QString BoxText(const std::string& text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

}  // namespace

void TQtMessagePresenter::Prepare(QMessageBox& box, QMessageBox::Icon icon, const std::string& text) {
    box.setWindowTitle(QGuiApplication::applicationDisplayName());
    box.setIcon(icon);
    // Keeps Qt from reading markup in the message: a "<b>" in it shows as typed.
    box.setTextFormat(Qt::PlainText);
    box.setText(BoxText(text));
    box.setWindowModality(Qt::ApplicationModal);
    if (icon == QMessageBox::Question) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Enter answers Yes, while Escape or closing the box answers No.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
}

void TQtMessagePresenter::ShowInfo(const std::string& text) {
    // Without an active window the parent is null and the box stands alone.
    QMessageBox box(QApplication::activeWindow());
    Prepare(box, QMessageBox::Information, text);
    box.exec();
}

void TQtMessagePresenter::ShowWarning(const std::string& text) {
    QMessageBox box(QApplication::activeWindow());
    Prepare(box, QMessageBox::Warning, text);
    box.exec();
}

bool TQtMessagePresenter::Confirm(const std::string& text) {
    QMessageBox box(QApplication::activeWindow());
    Prepare(box, QMessageBox::Question, text);
    return box.exec() == QMessageBox::Yes;
}

void TQtMessagePresenter::ShowError(const std::string& text) {
    QMessageBox box(QApplication::activeWindow());
    Prepare(box, QMessageBox::Critical, text);
    box.exec();
}
