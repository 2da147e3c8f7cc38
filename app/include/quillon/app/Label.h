#pragma once
// A label of the window's design. It can draw a one-line plain text some
// pixels higher than QLabel would, over the empty room that a font keeps
// above its glyphs, so that a label can be as high as its text's ink
// (LabelFit.h). Other texts are drawn by QLabel.
#include <QLabel>

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);

    int TextRaise() const noexcept { return raise_; }
    void SetTextRaise(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int raise_ = 0;
};
