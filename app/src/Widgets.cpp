/*
 * Draws and drives the window's own controls on top of Qt's: a number field, a small search
 * animation, low tabs, labels that can be raised or clicked, and a memo that takes dropped files.
 * The number field keeps its text as the only source of its value and parses it at each request,
 * so typing, pasting, stepping and setting all end in the same change check. The animation's timer
 * is also its visibility switch, since painting asks whether it runs. The memo turns its text into
 * lines and back so that empty lines survive the round trip.
 */
#include "quillon/app/Widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTabBar>
#include <QTextCursor>
#include <QUrl>
#include <cmath>
#include <limits>

#include "quillon/core/TextUtil.h"

// ---------------------------------------------------------------- TSpinEdit

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    // Set before the connection below, so the starting 0 does not run TextChanged.
    SetText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::TextChanged);
}

// Runs at each change of the text but reports only a change of the number: adding a blank after 5,
// or replacing 0 by text that does not parse, emits nothing.
void TSpinEdit::TextChanged() {
    const std::int64_t value = Value();
    if (value == lastValue_) return;
    // Stored before the signal, so a slot that changes the text again is compared with the new
    // value.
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

// Surrounding blanks are ignored, and text that does not parse as a 64-bit integer counts as 0.
// The text itself stays as it is.
std::int64_t TSpinEdit::Value() const {
    const QByteArray bytes = Text().toUtf8();
    std::int64_t v = 0;
    if (!TryParseInt(TrimView(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), v))
        return 0;
    return v;
}

void TSpinEdit::SetValue(std::int64_t value) { SetText(QString::number(value)); }

// Only the sign of steps counts: 10 moves the value by 1, as 1 does. Text that does not parse
// starts from 0, so a step up makes it 1 and a step down -1.
void TSpinEdit::stepBy(int steps) {
    // One step at a time, also where Qt would take ten (Ctrl held).
    if (steps == 0) return;
    const std::int64_t v = Value();
    // Stepping past the ends of the number range would overflow: stay put.
    if (steps > 0 && v == std::numeric_limits<std::int64_t>::max()) return;
    if (steps < 0 && v == std::numeric_limits<std::int64_t>::min()) return;
    SetValue(steps > 0 ? v + 1 : v - 1);
    // With the number selected, the next typed digit replaces it.
    lineEdit()->selectAll();
}

// Both directions stay enabled even at the ends of the range; stepBy does the stopping there.
QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

QValidator::State TSpinEdit::validate(QString&, int&) const {
    // Typing is filtered in keyPressEvent; anything else (pasted or set) stays.
    return QValidator::Acceptable;
}

void TSpinEdit::fixup(QString&) const {}

// Filters typed characters before the base class sees them: digits, plus, minus and the system
// locale's decimal sign pass. One refused character drops the whole event, including any accepted
// ones that came with it.
void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        // Only the arrows and the Up and Down keys step.
        event->ignore();
        return;
    }
    const QString text = event->text();
    // Ctrl and Alt combinations skip the filter, so shortcuts such as Ctrl+V still reach the base
    // class.
    if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString decimal = QLocale::system().decimalPoint();
        for (const QChar c : text) {
            // Keys such as Backspace carry a control character as their text; it must pass for
            // editing to work.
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

// ----------------------------------------------------------------- TAnimate

TAnimate::TAnimate(QWidget* parent) : QWidget(parent) {
    // 66 ms a frame is about 15 frames a second.
    timer_.setInterval(66);
    connect(&timer_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % kFrames;
        update();
    });
}

void TAnimate::Play() {
    // A second call while playing must not throw the picture back to frame 0.
    if (timer_.isActive()) return;
    frame_ = 0;
    timer_.start();
    // Asks for frame 0 at once instead of after the first tick; the timer has to be running by
    // then, or paintEvent draws nothing.
    update();
}

// The timer stops before the repaint is asked for, so that paintEvent finds it inactive and leaves
// the widget empty.
void TAnimate::Stop() {
    timer_.stop();
    frame_ = 0;
    update();
}

// Scales the whole picture to r, back to front, and gives the painter back in the state it came
// in. In a rectangle of 100 by 100 at the origin the folder covers x 10 to 60 and y 34 to 86.
void TAnimate::PaintFrame(QPainter& p, const QRectF& r, int frame) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal w = r.width(), h = r.height();
    // Folder: back, tab and front.
    const QRectF folder(r.left() + w * 0.10, r.top() + h * 0.34, w * 0.50, h * 0.52);
    QPainterPath back;
    // The outline starts with the raised tab, 38% of the width, then slopes down to the lower top
    // edge, 14% further down.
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
    // The front covers the lower 72% and hides that part of the back, so it must be drawn after
    // it.
    p.drawRect(QRectF(folder.left(), folder.top() + folder.height() * 0.28, folder.width(),
                      folder.height() * 0.72));
    // A sheet of paper sticking out of the folder.
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(Qt::white);
    // The sheet ends at 0.06 + 0.22 = 0.28 of the folder's height, exactly where the front begins,
    // and so seems to stand behind it.
    p.drawRect(QRectF(folder.left() + folder.width() * 0.18, folder.top() + folder.height() * 0.06,
                      folder.width() * 0.60, folder.height() * 0.22));
    // The glass circles over the folder, once round in kFrames frames.
    const qreal angle = 2.0 * M_PI * frame / kFrames;
    // The path is an ellipse. In the 100 by 100 example it runs round (51, 50), 10 to each side
    // and 16 up and down: frame 0 puts the glass at (61, 50), with a radius of 20.
    const QPointF centre(folder.center().x() + w * 0.16 + std::cos(angle) * w * 0.10,
                         folder.center().y() - h * 0.10 + std::sin(angle) * h * 0.16);
    const qreal radius = std::min(w, h) * 0.20;
    const QPointF handleEnd(centre.x() + radius * 1.9, centre.y() + radius * 1.9);
    p.setPen(QPen(QColor(60, 60, 60), radius * 0.45, Qt::SolidLine, Qt::RoundCap));
    // The handle starts 0.7 of the radius along both axes, which is almost on the rim at 45
    // degrees. It is drawn before the lens, whose rim then covers the joint.
    p.drawLine(QPointF(centre.x() + radius * 0.7, centre.y() + radius * 0.7), handleEnd);
    p.setPen(QPen(QColor(40, 40, 40), radius * 0.25));
    // The alpha of 170 lets the folder show through the glass.
    p.setBrush(QColor(170, 210, 250, 170));
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

void TAnimate::paintEvent(QPaintEvent*) {
    if (!timer_.isActive()) return;  // nothing shows while stopped
    QPainter p(this);
    PaintFrame(p, QRectF(rect()), frame_);
}

// ----------------------------------------------------------- TRzPageControl

namespace {

// Gives the tabs a fixed height and leaves their width to Qt. Both hints are overridden so that a
// squeezed tab keeps the same height as a full one.
class TLowTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override {
        QSize s = QTabBar::tabSizeHint(index);
        s.setHeight(TRzPageControl::kTabHeight);
        return s;
    }
    QSize minimumTabSizeHint(int index) const override {
        QSize s = QTabBar::minimumTabSizeHint(index);
        s.setHeight(TRzPageControl::kTabHeight);
        return s;
    }
};

}  // namespace

TRzPageControl::TRzPageControl(QWidget* parent) : QTabWidget(parent) {
    // Qt wants its tab bar replaced before the first page is added, hence here; the tab widget
    // takes ownership of it.
    setTabBar(new TLowTabBar(this));
    setDocumentMode(true);
}

// ------------------------------------------------------------------- TLabel

TLabel::TLabel(QWidget* parent) : QLabel(parent) {}

// A positive number of pixels moves the text up; the label's size and layout do not change.
void TLabel::SetTextRaise(int pixels) {
    if (pixels == raise_) return;
    raise_ = pixels;
    update();
}

// Only a single unwrapped line of plain text without a picture is drawn here. Everything else, and
// a raise of 0, goes to QLabel, so the raise has no effect on it.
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
    // Only the top edge moves, so the rectangle grows by raise_ and the alignment decides the
    // effect. With a raise of 2, top-aligned text rises 2 pixels, vertically centred text 1, and
    // bottom-aligned text none.
    r.setTop(r.top() - raise_);
    int flags = QStyle::visualAlignment(layoutDirection(), alignment());
    // An ampersand marks a shortcut letter only when the label has a buddy; otherwise it is drawn
    // as a character.
    if (buddy() && content.contains(QLatin1Char('&'))) {
        flags |= Qt::TextShowMnemonic;
        QStyleOption option;
        option.initFrom(this);
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
    }
    style()->drawItemText(&painter, r, flags, palette(), isEnabled(), content, foregroundRole());
}

// -------------------------------------------------------------- TClickLabel

TClickLabel::TClickLabel(QWidget* parent) : TLabel(parent) {}

// Each press sets the flag anew, so pressing another button while the left one is held cancels the
// click.
void TClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    TLabel::mousePressEvent(event);
}

// A click needs the left button pressed on the label and released inside it; dragging off before
// letting go cancels it. The answer is worked out before pressed_ is cleared, and the signal goes
// out after the base class has handled the event.
void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    TLabel::mouseReleaseEvent(event);
    if (click) emit clicked();
}

// -------------------------------------------------------------- TSourceMemo

TSourceMemo::TSourceMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next field instead of putting a tab character into a path.
    setTabChangesFocus(true);
    setAcceptDrops(true);
}

// One closing line break ends the last line and does not start another: "a\nb\n" gives a and b,
// while "a\n\n" gives a and an empty line. Empty text gives no lines at all.
QStringList TSourceMemo::Lines() const {
    const QString text = toPlainText();
    if (text.isEmpty()) return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

// The counterpart of Lines(): a followed by an empty line becomes "a\n\n", which reads back as the
// same two lines.
void TSourceMemo::SetLines(const QStringList& lines) {
    QString text = lines.join(QLatin1Char('\n'));
    // An empty last line needs its own break to stay a line.
    if (!lines.isEmpty() && lines.back().isEmpty()) text += QLatin1Char('\n');
    setPlainText(text);
}

// Appends at the end, whatever the user's cursor or selection. Inserting through a cursor keeps
// the undo history, which setPlainText would clear.
void TSourceMemo::AddLines(const QStringList& lines) {
    if (lines.isEmpty()) return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QString text;
    const QString current = toPlainText();
    // A break is added only if the last line has none: "a" plus b becomes "a\nb", and "a\n" plus b
    // becomes the same.
    if (!current.isEmpty() && !current.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    text += lines.join(QLatin1Char('\n'));
    cursor.insertText(text);
    setTextCursor(cursor);
}

namespace {

// Paths of the local files in a drag, in their order. Web addresses are left out, so a mixed drag
// yields only its files; an empty list tells the three handlers below to leave the event to Qt.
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

// Qt asks again while the drag moves, so the test must be the same as in dragEnterEvent.
void TSourceMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (!LocalFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

// Dropped files become lines at the end, not at the point of the drop. The base class is passed
// over for them, as it treats a drop as text to insert; a drag without local files still goes
// there.
void TSourceMemo::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    AddLines(files);
    event->acceptProposedAction();
}
