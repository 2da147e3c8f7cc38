#pragma once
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
#include <QAbstractSpinBox>
#include <cstdint>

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
