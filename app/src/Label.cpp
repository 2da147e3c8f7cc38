/*
 * A label that can draw its text some pixels higher than QLabel would. Only plain text on a single
 * line is drawn here; rich, wrapped or multi-line text, pixmaps and a raise of 0 go to QLabel.
 */
#include "quillon/app/Label.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

void TLabel::SetTextRaise(int pixels) {
    if (pixels == raise_) return;
    raise_ = pixels;
    update();
}

void TLabel::paintEvent(QPaintEvent* event) {
    const QString content = text();
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(content));
    if (raise_ == 0 || !plain || wordWrap() || content.contains(QLatin1Char('\n')) || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    // As QLabel draws a plain text, from a rectangle raised by raise_.
    QPainter painter(this);
    drawFrame(&painter);
    QRect r = contentsRect();
    // Only the top moves, so the rectangle grows: with a raise of 3, text aligned to the top rises
    // 3 pixels, while text aligned to the bottom stays.
    r.setTop(r.top() - raise_);
    int flags = QStyle::visualAlignment(layoutDirection(), alignment());
    if (buddy() && content.contains(QLatin1Char('&'))) {
        flags |= Qt::TextShowMnemonic;
        QStyleOption option;
        option.initFrom(this);
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
    }
    style()->drawItemText(&painter, r, flags, palette(), isEnabled(), content, foregroundRole());
}
