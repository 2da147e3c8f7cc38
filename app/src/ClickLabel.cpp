/*
 * Turns a left press followed by a left release inside the label into a clicked signal, with
 * pressed_ carrying the state from one handler to the other.
 */
#include "quillon/app/ClickLabel.h"

#include <QMouseEvent>

TClickLabel::TClickLabel(QWidget* parent) : TLabel(parent) {}

void TClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    TLabel::mousePressEvent(event);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    TLabel::mouseReleaseEvent(event);
    if (click) emit clicked();
}
