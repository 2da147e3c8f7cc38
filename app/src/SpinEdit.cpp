#include "quillon/app/SpinEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <limits>

#include "quillon/core/TextUtil.h"

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    SetText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::TextChanged);
}

void TSpinEdit::TextChanged() {
    const std::int64_t value = Value();
    if (value == lastValue_) return;
    lastValue_ = value;
    emit valueChanged(value);
    // Qt's own spin boxes tell assistive technology of a new value; this
    // one does the same, whatever changed its text.
    QAccessibleValueChangeEvent event(this, QVariant::fromValue<qint64>(value));
    QAccessible::updateAccessibility(&event);
}

std::int64_t TSpinEdit::Minimum() noexcept { return std::numeric_limits<std::int64_t>::min(); }

std::int64_t TSpinEdit::Maximum() noexcept { return std::numeric_limits<std::int64_t>::max(); }

QString TSpinEdit::Text() const { return lineEdit()->text(); }

void TSpinEdit::SetText(const QString& text) { lineEdit()->setText(text); }

std::int64_t TSpinEdit::Value() const {
    const QByteArray bytes = Text().toUtf8();
    std::int64_t v = 0;
    if (!TryParseInt(TrimView(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), v))
        return 0;
    return v;
}

void TSpinEdit::SetValue(std::int64_t value) { SetText(QString::number(value)); }

void TSpinEdit::stepBy(int steps) {
    // One step at a time, also where Qt would take ten (Ctrl held).
    if (steps == 0) return;
    const std::int64_t v = Value();
    // Stepping past the ends of the number range would overflow: stay put.
    if (steps > 0 && v == std::numeric_limits<std::int64_t>::max()) return;
    if (steps < 0 && v == std::numeric_limits<std::int64_t>::min()) return;
    SetValue(steps > 0 ? v + 1 : v - 1);
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

QValidator::State TSpinEdit::validate(QString&, int&) const {
    // Typing is filtered in keyPressEvent; anything else (pasted or set) stays.
    return QValidator::Acceptable;
}

void TSpinEdit::fixup(QString&) const {}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        // Only the arrows and the Up and Down keys step.
        event->ignore();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString decimal = QLocale::system().decimalPoint();
        for (const QChar c : text) {
            if (!c.isPrint()) continue;
            const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
                            c == QLatin1Char('-') || decimal.contains(c);
            if (!ok) {
                QApplication::beep();
                event->accept();
                return;
            }
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::wheelEvent(QWheelEvent* event) {
    // The wheel does not change the value: scrolling past the field must not
    // alter the split size unnoticed.
    event->ignore();
}
