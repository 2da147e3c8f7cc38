#include "quillon/app/LabelFit.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QTextLayout>
#include <QtMath>
#include <QVariant>
#include <algorithm>

#include "quillon/app/Label.h"

namespace {

constexpr const char* kDesignRect = "quillonDesignRect";
constexpr const char* kDesignFont = "quillonDesignFont";
// The designed font: the label's font before its first fit. A label whose
// font was changed since (as a test does) starts from the new one.
constexpr const char* kFittedFont = "quillonFittedFont";

// What a text needs in a font. The text is drawn from the top of the label,
// raised by `above` pixels (the empty room over the glyphs), so that its
// first row of ink is the label's first row; the label is as high as the
// ink, or as the underline of a link where that reaches lower.
struct TNeed {
    QSize size;
    int above = 0;
};

// A label that cannot raise its text (not a TLabel) needs the room above.
TNeed Measure(const QFont& font, const QString& text, bool canRaise) {
    if (text.isEmpty()) return {};
    // The line as Qt lays it out: glyphs that the font lacks come from
    // fallback fonts, whose ascent and descent can be larger than its own.
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int ascent = qCeil(line.ascent()), descent = qCeil(line.descent());
    const QFontMetrics fm(font);
    const QRect ink = fm.tightBoundingRect(text);  // relative to the baseline, partly covered pixels included
    TNeed need;
    need.above = canRaise ? std::max(0, ascent + ink.top()) : 0;
    const int baseline = ascent - need.above;
    int height = baseline + ink.bottom() + 1;
    // Qt draws an underline inside the line's descent.
    if (font.underline()) height = std::max(height, baseline + descent);
    // Wide as the ink: the empty room that full-width punctuation such as
    // "、" leaves after its glyph need not be in the label. An underline
    // runs the whole advance.
    const int width = font.underline() ? std::max(fm.horizontalAdvance(text), ink.right() + 1) : ink.right() + 1;
    need.size = QSize(width, height);
    return need;
}

int PixelSize(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize(); }

QList<QWidget*> Siblings(const QLabel* label) {
    QList<QWidget*> out;
    const QWidget* parent = label->parentWidget();
    if (!parent) return out;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w != label && !w->isWindow()) out << w;
    }
    return out;
}

// Narrows or lowers `r` until it covers no sibling. Against a sibling that
// lies right of and below the label's corner, the side given up is the one
// that still leaves the text room, else the one that keeps more of the
// label. A sibling over the corner itself cannot be got out of the way and
// is passed over.
QRect ClearOfSiblings(QRect r, const QList<QWidget*>& siblings, const QSize& need) {
    for (bool changed = true; changed;) {
        changed = false;
        for (const QWidget* s : siblings) {
            const QRect o = s->geometry();
            if (!r.intersects(o)) continue;
            const int widthRoom = o.left() - r.left(), heightRoom = o.top() - r.top();
            if (widthRoom <= 0 && heightRoom <= 0) continue;
            bool byWidth = heightRoom <= 0;
            if (widthRoom > 0 && heightRoom > 0) {
                const bool widthFits = widthRoom >= need.width(), heightFits = heightRoom >= need.height();
                byWidth = widthFits != heightFits
                              ? widthFits
                              : qint64(widthRoom) * r.height() >= qint64(r.width()) * heightRoom;
            }
            if (byWidth)
                r.setWidth(widthRoom);
            else
                r.setHeight(heightRoom);
            changed = true;
        }
    }
    return r;
}

bool Fits(const TNeed& need, const QRect& r) {
    return need.size.width() <= r.width() && need.size.height() <= r.height();
}

// The label's left edge moved into the free room before it, up to the
// nearest control on its rows to the left (whose own frame leaves a gap);
// with none there (the label starts its row at the page's margin) it
// stays.
QRect WithRoomBefore(QRect r, const QList<QWidget*>& siblings) {
    int left = -1;
    for (const QWidget* s : siblings) {
        const QRect o = s->geometry();
        if (o.right() >= r.left() || o.bottom() < r.top() || o.top() > r.bottom()) continue;
        left = std::max(left, o.right() + 1);
    }
    if (left >= 0 && left < r.left()) r.setLeft(left);
    return r;
}

}  // namespace

void FitLabel(QLabel* label) {
    if (!label->property(kDesignRect).isValid()) {
        label->setProperty(kDesignRect, label->geometry());
        label->setProperty(kDesignFont, QVariant::fromValue(label->font()));
    } else if (label->property(kFittedFont).value<QFont>() != label->font()) {
        label->setProperty(kDesignFont, QVariant::fromValue(label->font()));
    }
    const QRect design = label->property(kDesignRect).toRect();
    QFont font = label->property(kDesignFont).value<QFont>();
    const QString text = label->text();

    auto* raisable = qobject_cast<TLabel*>(label);
    TNeed need = Measure(font, text, raisable != nullptr);
    const QList<QWidget*> siblings = Siblings(label);
    QRect room = ClearOfSiblings(QRect(design.topLeft(), design.size().expandedTo(need.size)), siblings, need.size);
    // A text too wide for the room after its corner may take the room
    // before it too, rather than a smaller font.
    if (need.size.width() > room.width()) {
        const QRect wider = WithRoomBefore(room, siblings);
        if (wider != room)
            room = ClearOfSiblings(QRect(wider.topLeft(), wider.size().expandedTo(need.size)), siblings, need.size);
    }
    for (int px = PixelSize(font); !Fits(need, room) && px > kMinLabelPixels;) {
        font.setPixelSize(--px);
        need = Measure(font, text, raisable != nullptr);
    }

    if (label->font() != font) label->setFont(font);
    label->setProperty(kFittedFont, QVariant::fromValue(font));
    if (raisable) raisable->SetTextRaise(need.above);
    label->setGeometry(room);
    if (!Fits(need, room))
        label->setToolTip(text);
    else if (label->toolTip() == text)
        label->setToolTip(QString());
    label->lower();
}

void FitLabels(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->wordWrap() || !label->parentWidget() || label->parentWidget()->layout()) continue;
        FitLabel(label);
    }
}
