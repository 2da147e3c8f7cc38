#include "quillon/lang/Language.h"

#include "quillon/core/Errors.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>

#include <vector>

#include "quillon/core/IniFile.h"
#include "quillon/core/TextUtil.h"
#include "quillon/lang/Panel.h"

namespace {

QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ToBytes(const QString& s) { return s.toUtf8().toStdString(); }

// The kinds of controls the walk handles, in the order in which a control's
// kind is decided: the first that fits counts. Qt's classes overlap where
// the kinds do not (a QLabel is a QFrame like our panel, a QTableWidget is a
// scroll area like a text edit), so the order matters.
enum class Kind { None, Label, Button, Edit, CheckBox, SpeedButton, Panel, Grid, PageControl, Page };

bool IsEdit(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// `isPage`: w is one of the pages of the page control being walked.
Kind KindOf(const QWidget* w, bool isPage) {
    if (isPage) return Kind::Page;
    if (qobject_cast<const QLabel*>(w)) return Kind::Label;
    if (qobject_cast<const QPushButton*>(w)) return Kind::Button;
    if (IsEdit(w)) return Kind::Edit;
    if (qobject_cast<const QCheckBox*>(w)) return Kind::CheckBox;
    if (qobject_cast<const QToolButton*>(w)) return Kind::SpeedButton;
    if (qobject_cast<const TPanel*>(w)) return Kind::Panel;
    if (qobject_cast<const QTableWidget*>(w)) return Kind::Grid;
    if (qobject_cast<const QTabWidget*>(w)) return Kind::PageControl;
    return Kind::None;
}

// Whether the walk goes into w's children. Grids and other item views hold
// items, not controls; edits and spin boxes are made of Qt's own parts only
// (viewport, scroll bars, inner line edit, clear button).
bool WalkInto(const QWidget* w) {
    return !qobject_cast<const QAbstractItemView*>(w) && !IsEdit(w);
}

struct Child {
    QWidget* widget;
    bool isPage;
};

// The children that the window's design put into `c`, in Qt's child order.
// Qt builds some widgets out of widgets of its own (a tab widget's tab bar
// and page stack, a scroll area's viewport and scroll bar containers); Qt
// names those parts "qt_...", so they are skipped. The pages of a tab widget
// stand in its inner stack but count as children of the tab widget, in tab
// order; a scroll area's content widget counts as a child of the scroll
// area. Windows parented to `c` (dialogs) are not controls of it.
std::vector<Child> ChildrenOf(QWidget* c) {
    std::vector<Child> out;
    if (auto* tabs = qobject_cast<QTabWidget*>(c)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (QWidget* page = tabs->widget(i)) out.push_back({page, true});
    }
    if (auto* area = qobject_cast<QScrollArea*>(c)) {
        if (QWidget* content = area->widget()) out.push_back({content, false});
    }
    for (QObject* o : c->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        out.push_back({w, false});
    }
    return out;
}

void SetDefaultFont(QWidget* w) {
    QFont f = w->font();
    TeLanguage::UseDefaultFont(f);
    w->setFont(f);
}

// The horizontal header labels up to the last column that has a header
// item; a column without one in between gives an empty line.
std::string ColumnHeadersCommaText(const QTableWidget* grid) {
    int last = -1;
    for (int i = 0; i < grid->columnCount(); ++i)
        if (grid->horizontalHeaderItem(i)) last = i;
    TStringList headers;
    for (int i = 0; i <= last; ++i) {
        const QTableWidgetItem* item = grid->horizontalHeaderItem(i);
        headers.Add(item ? ToBytes(item->text()) : std::string());
    }
    return headers.CommaText();
}

// Labels beyond the column count are dropped; columns beyond the list keep
// their labels.
void SetColumnHeaders(QTableWidget* grid, std::string_view commaText) {
    TStringList headers;
    headers.SetCommaText(commaText);
    const int n = std::min(grid->columnCount(), static_cast<int>(headers.Count()));
    for (int i = 0; i < n; ++i) {
        const QString text = ToQ(headers[static_cast<std::size_t>(i)]);
        if (QTableWidgetItem* item = grid->horizontalHeaderItem(i))
            item->setText(text);
        else
            grid->setHorizontalHeaderItem(i, new QTableWidgetItem(text));
    }
}

void GrowLabel(QLabel* label) {
    const int width = label->width() + 6;
    if (label->minimumWidth() == label->maximumWidth())
        label->setFixedWidth(width);
    else
        label->resize(width, label->height());
}

}  // namespace

TeLanguage::TeLanguage() { FNames.SetSorted(true); }

TeLanguage::~TeLanguage() = default;

void TeLanguage::AddText(std::string_view name, std::string_view text) {
    const auto index = static_cast<std::int32_t>(FTexts.Count());
    FTexts.Add(text);
    // A name already present (in any letter case) keeps its tag; the text
    // just appended then stays unreachable.
    FNames.AddWithTag(name, index);
}

std::string TeLanguage::GetText(std::string_view name) const {
    try {
        std::ptrdiff_t index = 0;
        if (FNames.Find(name, index)) return std::string(FTexts.Get(FNames.Tag(index)));
    } catch (const EStringListError&) {
        // A tag that points past the texts (a table filled by hand): the
        // name has no text, as an unknown name has none.
    }
    return {};
}

void TeLanguage::LoadFromIni(const std::string& path, const std::string& section) {
    const TIniFile ini(path);
    const std::size_t count = FNames.Count();
    for (std::size_t i = 0; i < count; ++i) {
        try {
            const std::string value = ini.ReadString(section, FNames[i], "");
            FTexts.Put(FNames.Record(i).tag, value);
        } catch (const EStringListError&) {
            // A tag that points past the texts: this name keeps its text;
            // the others are still read.
        }
    }
}

std::string TeLanguage::ControlKey(const QObject* parent, const QObject* control) {
    std::string key = parent ? ToBytes(parent->objectName()) : std::string();
    key += '.';
    if (control) key += ToBytes(control->objectName());
    return key;
}

void TeLanguage::UseDefaultFont(QFont& font) {
    // Qt keeps no character set per font; the family alone is switched.
    font.setFamily(QString::fromLatin1(kDefaultFontFamily));
}

void TeLanguage::AddControlText(const QObject* parent, const QObject* control, std::string_view caption) {
    if (IsBlankText(caption)) return;
    AddText(ControlKey(parent, control), caption);
}

void TeLanguage::WalkControls(QWidget* control, bool collect) {
    if (!collect && control->isWindow()) {
        SetDefaultFont(control);
        QFont menu = QApplication::font("QMenu");
        UseDefaultFont(menu);
        QApplication::setFont(menu, "QMenu");
        QFont tip = QToolTip::font();
        UseDefaultFont(tip);
        QToolTip::setFont(tip);
    }

    // Qt has no per-control input-method name like the edit's ImeName, so
    // edits have nothing to clear in either mode.
    for (const Child& child : ChildrenOf(control)) {
        QWidget* x = child.widget;
        const Kind kind = KindOf(x, child.isPage);
        if (kind != Kind::Grid && WalkInto(x)) WalkControls(x, collect);

        const std::string key = ControlKey(control, x);
        switch (kind) {
        case Kind::Label: {
            auto* label = static_cast<QLabel*>(x);
            if (collect) {
                AddControlText(control, x, ToBytes(label->text()));
            } else {
                label->setText(ToQ(GetText(key)));
                SetDefaultFont(label);
                GrowLabel(label);
            }
            break;
        }
        case Kind::Button:
        case Kind::CheckBox:
        case Kind::SpeedButton: {
            auto* button = static_cast<QAbstractButton*>(x);
            if (collect) {
                AddControlText(control, x, ToBytes(button->text()));
            } else {
                button->setText(ToQ(GetText(key)));
                SetDefaultFont(button);
            }
            break;
        }
        case Kind::Edit:
        case Kind::Panel:
        case Kind::PageControl:
            if (!collect) SetDefaultFont(x);
            break;
        case Kind::Grid: {
            auto* grid = static_cast<QTableWidget*>(x);
            if (collect) {
                AddControlText(control, x, ColumnHeadersCommaText(grid));
            } else {
                SetDefaultFont(grid);
                SetDefaultFont(grid->horizontalHeader());
                SetDefaultFont(grid->verticalHeader());
                SetColumnHeaders(grid, GetText(key));
            }
            break;
        }
        case Kind::Page: {
            auto* tabs = static_cast<QTabWidget*>(control);
            const int index = tabs->indexOf(x);
            if (collect) {
                AddControlText(control, x, ToBytes(tabs->tabText(index)));
            } else {
                tabs->setTabText(index, ToQ(GetText(key)));
                SetDefaultFont(x);
            }
            break;
        }
        case Kind::None:
            break;
        }
    }
}
