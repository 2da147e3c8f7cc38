#pragma once
// The window's own controls where Qt's stock ones behave differently:
// the unbounded spin box, the busy animation, the page control with its
// low tabs, labels drawn as high as their text and one that can be
// clicked, and the source list that takes
// files dropped from a file manager.
#include <QAbstractSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <cstdint>

// A whole-number field without bounds: its value is its text read as a
// decimal number, or 0 when the text is not one. The arrows and the Up and
// Down keys add or subtract 1 and write the result back as text; nothing is
// ever clamped. Typing takes digits, "+", "-" and the decimal separator and
// refuses other printable characters with a beep; pasted text is taken as
// it is.
//
// Assistive technology reads and sets the value through the properties
// that Qt's accessibility layer asks a spin box for: `value`, the bounds
// `minimum` and `maximum` (the ends of the number range, since the box
// itself has none) and `stepSize`.
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(qint64 value READ Value WRITE SetValue NOTIFY valueChanged USER true)
    Q_PROPERTY(qint64 minimum READ Minimum CONSTANT)
    Q_PROPERTY(qint64 maximum READ Maximum CONSTANT)
    Q_PROPERTY(qint64 stepSize READ StepSize CONSTANT)
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    std::int64_t Value() const;
    void SetValue(std::int64_t value);
    static std::int64_t Minimum() noexcept;
    static std::int64_t Maximum() noexcept;
    static std::int64_t StepSize() noexcept { return 1; }

    void stepBy(int steps) override;

signals:
    // The value read from the text has changed, however the text changed.
    void valueChanged(qint64 value);

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void TextChanged();

    std::int64_t lastValue_ = 0;
};

// The busy animation: a magnifying glass that searches over a folder,
// 29 frames drawn here, played over and over while active.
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

// A page control whose tabs are 18 pixels high, drawn without a frame
// around the pages.
class TRzPageControl : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int kTabHeight = 18;
    explicit TRzPageControl(QWidget* parent = nullptr);
};

// A label of the window's design. It can draw a one-line plain text some
// pixels higher than QLabel would, over the empty room that a font keeps
// above its glyphs, so that a label can be as high as its text's ink
// (LabelFit.h). Other texts are drawn by QLabel.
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

// A label that reports a click of the left mouse button.
class TClickLabel : public TLabel {
    Q_OBJECT
public:
    explicit TClickLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// The source list: one path a line. Files dropped onto it from a file
// manager are added as lines at its end; other drops behave as usual.
class TSourceMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TSourceMemo(QWidget* parent = nullptr);

    // The lines as the list holds them: a final line break makes no empty
    // last line, and an empty text has no lines.
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    void AddLines(const QStringList& lines);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
