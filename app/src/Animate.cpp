/*
 * Plays a short drawn loop as a sign of work in progress. A timer advances a frame counter and
 * asks for a repaint, and the paint handler turns the counter into a picture, computed from the
 * rectangle's size instead of loaded from images. The timer's running state doubles as the visible
 * state, so starting and stopping it also shows and blanks the widget.
 */
#include "quillon/app/Animate.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

TAnimate::TAnimate(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(66);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Wraps 28 to 0; at 66 ms a frame, one round takes 29 * 66 = 1914 ms.
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
}

void TAnimate::Play() {
    // A second call while playing must not jump back to the first frame.
    if (timer_.isActive()) return;
    frame_ = 0;
    timer_.start();
    update();
}

void TAnimate::Stop() {
    timer_.stop();
    frame_ = 0;
    // This repaint finds the timer stopped and so leaves the widget blank.
    update();
}

void TAnimate::PaintFrame(QPainter& p, const QRectF& r, int frame) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal w = r.width(), h = r.height();
    // Folder: back, tab and front.
    const QRectF folder(r.left() + w * 0.10, r.top() + h * 0.34, w * 0.50, h * 0.52);
    QPainterPath back;
    back.moveTo(folder.left(), folder.top());
    back.lineTo(folder.left() + folder.width() * 0.38, folder.top());
    back.lineTo(folder.left() + folder.width() * 0.46, folder.top() + folder.height() * 0.14);
    back.lineTo(folder.right(), folder.top() + folder.height() * 0.14);
    back.lineTo(folder.right(), folder.bottom());
    back.lineTo(folder.left(), folder.bottom());
    back.closeSubpath();
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(230, 180, 60));
    p.drawPath(back);
    p.setBrush(QColor(250, 212, 100));
    p.drawRect(QRectF(folder.left(), folder.top() + folder.height() * 0.28, folder.width(),
                      folder.height() * 0.72));
    // A sheet of paper sticking out of the folder.
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(folder.left() + folder.width() * 0.18, folder.top() + folder.height() * 0.06,
                      folder.width() * 0.60, folder.height() * 0.22));
    // The glass circles over the folder, once round in kFrames frames.
    const qreal angle = 2.0 * M_PI * frame / kFrames;
    // In a 100 by 100 rectangle at the origin, the orbit's middle is (51, 50); frame 0 puts the
    // glass at (61, 50), and as y grows downwards it moves clockwise.
    const QPointF centre(folder.center().x() + w * 0.16 + std::cos(angle) * w * 0.10,
                         folder.center().y() - h * 0.10 + std::sin(angle) * h * 0.16);
    const qreal radius = std::min(w, h) * 0.20;
    const QPointF handleEnd(centre.x() + radius * 1.9, centre.y() + radius * 1.9);
    p.setPen(QPen(QColor(60, 60, 60), radius * 0.45, Qt::SolidLine, Qt::RoundCap));
    // 0.7 is about cos 45°, so the handle starts at the rim; the lens, drawn later, covers its
    // inner end.
    p.drawLine(QPointF(centre.x() + radius * 0.7, centre.y() + radius * 0.7), handleEnd);
    p.setPen(QPen(QColor(40, 40, 40), radius * 0.25));
    p.setBrush(QColor(170, 210, 250, 170));
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

void TAnimate::paintEvent(QPaintEvent*) {
    if (!timer_.isActive()) return;  // nothing shows while stopped
    QPainter p(this);
    PaintFrame(p, QRectF(rect()), frame_);
}
