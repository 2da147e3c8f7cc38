#include "quillon/app/QtMessagePresenter.h"

#include <QApplication>
#include <QGuiApplication>

namespace {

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
    box.setTextFormat(Qt::PlainText);
    box.setText(BoxText(text));
    box.setWindowModality(Qt::ApplicationModal);
    if (icon == QMessageBox::Question) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
}

void TQtMessagePresenter::ShowInfo(const std::string& text) {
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
