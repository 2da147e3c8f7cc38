/*
 * Shows messages and questions in modal boxes and makes long unbroken text, such as paths, able to
 * wrap. Each public call picks a parent with BoxParent and goes through Show, which has Prepare
 * fill the box before running it. Prepare in turn passes the text through BoxText.
 */
#include "quillon/app/QtMessagePresenter.h"

#include <QApplication>
#include <QGuiApplication>

namespace {

// Draws nothing but lets a line break at its place.
constexpr QChar kZeroWidthSpace(0x200B);

// Where a line may already break: blanks, and the wide characters (CJK)
// between which lines break anyway.
bool Breaks(QChar c) { return c.isSpace() || c.unicode() >= 0x2E80; }

// Blocks until the box is closed. A box with only an OK button gives false.
bool Show(QWidget* parent, QMessageBox::Icon icon, const std::string& text) {
    QMessageBox box(parent);
    TQtMessagePresenter::Prepare(box, icon, text);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

QString TQtMessagePresenter::BoxText(const std::string& text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Comes after the pairs are replaced; done first, it would turn each "\r\n" into two line
    // breaks.
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString out;
    out.reserve(s.size() + s.size() / 8);
    // Each run of characters without a break is looked at whole.
    for (qsizetype i = 0; i < s.size();) {
        // Surrogates lie above 0x2E80 as well, so both halves of a pair are copied here and no
        // break is ever put between them.
        if (Breaks(s[i])) {
            out += s[i++];
            continue;
        }
        qsizetype end = i;
        while (end < s.size() && !Breaks(s[end])) ++end;
        if (end - i < kUnbrokenRun) {
            out += QStringView(s).mid(i, end - i);
        } else {
            int sinceBreak = 0;
            for (qsizetype k = i; k < end; ++k) {
                out += s[k];
                ++sinceBreak;
                const bool separator = s[k] == QLatin1Char('/') || s[k] == QLatin1Char('\\');
                // A break goes after each slash or backslash and after kUnbrokenRun characters
                // without one, but not at the run's end. If the limit were 4, "ab/cdefgh" would
                // split into "ab/", "cdef" and "gh".
                if (k + 1 < end && (separator || sinceBreak >= kUnbrokenRun)) {
                    out += kZeroWidthSpace;
                    sinceBreak = 0;
                }
            }
        }
        i = end;
    }
    return out;
}

// A hidden main window is passed over. The active window may be null, and the box then has no
// parent.
QWidget* TQtMessagePresenter::BoxParent() const {
    if (mainWindow_ && mainWindow_->isVisible()) return mainWindow_;
    return QApplication::activeWindow();
}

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

void TQtMessagePresenter::ShowInfo(const std::string& text) { Show(BoxParent(), QMessageBox::Information, text); }

void TQtMessagePresenter::ShowWarning(const std::string& text) { Show(BoxParent(), QMessageBox::Warning, text); }

bool TQtMessagePresenter::Confirm(const std::string& text) { return Show(BoxParent(), QMessageBox::Question, text); }

void TQtMessagePresenter::ShowError(const std::string& text) { Show(BoxParent(), QMessageBox::Critical, text); }
