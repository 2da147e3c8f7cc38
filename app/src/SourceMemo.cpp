/*
 * A text field that holds one entry per line and takes files dropped on it. Lines and SetLines
 * convert between the text and a list, agreeing on how an empty last line is written; drops go
 * through LocalFiles to AddLines.
 */
#include "quillon/app/SourceMemo.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QUrl>

TSourceMemo::TSourceMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves to the next control and does not type a tab into the list.
    setTabChangesFocus(true);
    setAcceptDrops(true);
}

QStringList TSourceMemo::Lines() const {
    const QString text = toPlainText();
    if (text.isEmpty()) return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final break ends the last line and starts no new one: "a\n" is one line, "a\n\n" is "a"
    // and an empty one.
    if (lines.size() > 1 && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

void TSourceMemo::SetLines(const QStringList& lines) {
    QString text = lines.join(QLatin1Char('\n'));
    // An empty last line needs its own break to stay a line.
    if (!lines.isEmpty() && lines.back().isEmpty()) text += QLatin1Char('\n');
    setPlainText(text);
}

// Inserts through a cursor, so the existing text and the undo history stay, which setPlainText
// would discard.
void TSourceMemo::AddLines(const QStringList& lines) {
    if (lines.isEmpty()) return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QString text;
    const QString current = toPlainText();
    // "a" needs a break before the new lines, "a\n" already has it.
    if (!current.isEmpty() && !current.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    text += lines.join(QLatin1Char('\n'));
    cursor.insertText(text);
    setTextCursor(cursor);
}

namespace {

// Web addresses are skipped, so a drag holding nothing else counts as having no files.
QStringList LocalFiles(const QMimeData* mime) {
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

}  // namespace

void TSourceMemo::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

// Has to accept the same drags as dragEnterEvent, or the base class could refuse files while they
// move over the field.
void TSourceMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (!LocalFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void TSourceMemo::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    AddLines(files);
    event->acceptProposedAction();
}
