#pragma once
// The busy animation: a magnifying glass that searches over a folder,
// 29 frames drawn here, played over and over while active.
#include <QTimer>
#include <QWidget>

class TAnimate : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrames = 29;

    explicit TAnimate(QWidget* parent = nullptr);

    void Play();
    void Stop();
    bool Active() const noexcept { return timer_.isActive(); }
    int Frame() const noexcept { return frame_; }

    // Draws frame `frame` (0 .. kFrames-1) into `rect`.
    static void PaintFrame(QPainter& p, const QRectF& rect, int frame);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    int frame_ = 0;
};
