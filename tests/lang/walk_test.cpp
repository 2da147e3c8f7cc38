/*
 * Tests the walk that TeLanguage makes over a window's widgets: with true it registers captions in
 * the table, with false it writes the table's texts and the default font back to the controls.
 * TestWindow builds one widget tree and notes beside each handled control its expected key and a
 * way to read its caption, so the tests can loop over those lists instead of naming widgets. A
 * test records fonts and widths first, walks, then reads the same widgets again. Application-wide
 * fonts outlive a window, so they are set anew before each test.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <memory>

#include "quillon/lang/Language.h"
#include "quillon/lang/Panel.h"

namespace {

// QFont::family() returns the family asked for, not the one found, so comparing with this name
// works where the font is not installed.
const QString kDefaultFamily = QStringLiteral("MS Sans Serif");

// The table holds UTF-8 std::strings and Qt holds UTF-16; B and Q convert between the two at each
// crossing.
std::string B(const QString& s) { return s.toUtf8().toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A control whose caption the walk handles, with the key it is known by.
struct Captioned {
    QString key;
    QWidget* widget;
    // Reads the widget at the time of the call, so one entry serves both before and after a walk.
    std::function<QString()> caption;
};

// A window holding every kind of control the walk knows, some kinds Qt
// builds out of parts of its own, and controls the walk must not reach.
struct TestWindow {
    // Owns the whole tree through Qt's parent links; the raw pointers below are valid only as long
    // as this object.
    std::unique_ptr<QWidget> window;
    std::vector<Captioned> captioned;
    // The walk sets the font of these but registers no text for them, so only their fonts are
    // compared.
    std::vector<QWidget*> fontOnly;   // edits, panel, page control
    // Filled by Label() alone. gridLabel is made without it and so is not expected to grow.
    std::vector<QLabel*> labels;
    QLabel* fixedLabel = nullptr;
    QLineEdit* edit = nullptr;
    QPlainTextEdit* memo = nullptr;
    QSpinBox* spin = nullptr;
    QTableWidget* grid = nullptr;
    QLabel* gridLabel = nullptr;
    QPushButton* cellButton = nullptr;
    QWidget* page1 = nullptr;

    TestWindow() {
        window = std::make_unique<QWidget>();
        QWidget* w = window.get();
        w->setObjectName("TestFrm");
        w->setWindowTitle(QStringLiteral("测试窗口"));
        QFont font(QStringLiteral("DejaVu Sans"));
        // A size in pixels is what lets the tests compare pixelSize(), which returns -1 for a font
        // sized in points. Children without a font of their own inherit it.
        font.setPixelSize(12);
        w->setFont(font);
        w->resize(640, 480);

        auto* top = Label(w, "Label1", QStringLiteral("窗口上的标签"), {5, 5, 100, 12});
        Q_UNUSED(top);

        auto* tabs = new QTabWidget(w);
        tabs->setObjectName("RzPageControl1");
        tabs->setGeometry(0, 20, 632, 453);
        page1 = new QWidget;
        page1->setObjectName("TabSheet1");
        tabs->addTab(page1, QStringLiteral("整理"));
        auto* page2 = new QWidget;
        page2->setObjectName("TabSheet2");
        tabs->addTab(page2, QStringLiteral("关于系统"));
        // Qt makes a page the child of a stacked widget inside the tab widget, yet the key names
        // the tab widget itself. The lambda copies page1 into p because a member cannot be
        // captured by name.
        captioned.push_back({"RzPageControl1.TabSheet1", page1, [tabs, p = page1] { return tabs->tabText(tabs->indexOf(p)); }});
        captioned.push_back({"RzPageControl1.TabSheet2", page2, [tabs, page2] { return tabs->tabText(tabs->indexOf(page2)); }});
        fontOnly.push_back(tabs);

        Label(page1, "Label2", QStringLiteral("源地址"), {22, 14, 36, 12});
        // Blank, so collecting leaves it out; an apply walk then finds no key for it and turns the
        // three spaces into the empty text.
        Label(page1, "Label3", QStringLiteral("   "), {22, 145, 48, 12});
        Label(page1, "Label4", QStringLiteral("1."), {22, 185, 12, 12});
        fixedLabel = Label(page1, "Label16", QStringLiteral("注意：如果整理的地址较多，可能会较慢，请耐心等待！"), {22, 395, 325, 13});
        // Sets minimum and maximum width both to 325, so a plain resize could not widen this
        // label; the walk has to raise the limits too.
        fixedLabel->setFixedSize(325, 13);
        Button<QPushButton>(page1, "Button11", QStringLiteral("打开(&O)"));
        Button<QCheckBox>(page1, "CheckBox1", QStringLiteral("全部(&A)"));

        edit = new QLineEdit(QStringLiteral("d:\\mail\\out.txt"), page1);
        edit->setObjectName("edtOutAddr");
        // Puts a tool button of Qt's own inside the edit, which the walk must not take for one of
        // the window's buttons.
        edit->setClearButtonEnabled(true);
        memo = new QPlainTextEdit(QStringLiteral("a.txt\nb.txt"), page1);
        memo->setObjectName("edtSourceAddr");
        spin = new QSpinBox(page1);
        spin->setObjectName("SpinEdit1");
        // Must come before setValue: the default maximum is 99 and would cut 200000 down to it.
        spin->setRange(-1000000, 1000000);
        spin->setValue(200000);
        fontOnly.insert(fontOnly.end(), {edit, memo, spin});

        // A panel on a page on a page control.
        auto* panel = new TPanel(page1);
        panel->setObjectName("Panel1");
        panel->setGeometry(362, 380, 218, 47);
        fontOnly.push_back(panel);
        QLabel* busy = Label(panel, "Label17", QStringLiteral("正在整理，请稍候..."), {3, 15, 125, 13});
        // Starts from the inherited font and changes only the size, so one label has 13 pixels
        // where the window has 12. A walk that copied the window's size to its controls would fail
        // here.
        QFont busyFont = busy->font();
        busyFont.setPixelSize(13);
        busy->setFont(busyFont);
        Button<QToolButton>(panel, "SpeedButton43", QStringLiteral("刷新"));

        // Unnamed children of one parent share the key "Holder.".
        auto* holder = new QWidget(page1);
        holder->setObjectName("Holder");
        // The blank caption is skipped, 甲 is registered, and 乙 meets a key that is already there.
        // The table keeps 甲, and applying it writes 甲 on all three buttons, the blank one
        // included.
        for (const QString& text : {QStringLiteral("  "), QStringLiteral("甲"), QStringLiteral("乙")}) {
            auto* b = new QPushButton(text, holder);
            captioned.push_back({"Holder.", b, [b] { return b->text(); }});
        }

        grid = new QTableWidget(3, 2, page2);
        grid->setObjectName("AdvStringGrid1");
        // The space in the second label makes the table's comma form quote it: 名称,"电子 邮件".
        grid->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("电子 邮件")});
        cellButton = new QPushButton(QStringLiteral("格内"));
        cellButton->setObjectName("CellButton");
        // The cell widget ends up under the grid's viewport while gridLabel is a direct child of
        // the grid, so both depths inside a grid are covered.
        grid->setCellWidget(0, 0, cellButton);
        gridLabel = new QLabel(QStringLiteral("格外"), grid);
        gridLabel->setObjectName("GridLabel");
        // Captures this, so a TestWindow must stay where it was built; after a move the lambda
        // would still point to the old object.
        captioned.push_back({"TabSheet2.AdvStringGrid1", grid, [this] { return Headers(); }});

        auto* scroll = new QScrollArea(page2);
        scroll->setObjectName("ScrollBox1");
        auto* content = new QWidget;
        content->setObjectName("ScrollContent");
        Label(content, "Label30", QStringLiteral("滚动"), {0, 0, 24, 12});
        // Moves the content under the scroll area's viewport. The walk has to pass through that
        // unnamed layer to reach Label30, whose key names only its direct parent.
        scroll->setWidget(content);

        // Built of Qt's own named parts: month and year buttons with texts.
        auto* calendar = new QCalendarWidget(page2);
        // Stands in neither list. The collect test compares the whole table with kCollected, so a
        // single registered part of the calendar makes it fail.
        calendar->setObjectName("Calendar1");
    }

    QString Headers() const {
        QStringList h;
        for (int i = 0; i < grid->columnCount(); ++i) {
            const QTableWidgetItem* item = grid->horizontalHeaderItem(i);
            // A column without an item gives a null pointer; the marker keeps that case apart from
            // an empty label.
            h << (item ? item->text() : QStringLiteral("<none>"));
        }
        return h.join('|');
    }

private:
    // The parent must have its object name already, since the key is built here and not looked up
    // later. The width given in place is the base for the growth check, for example 36 to 42 for
    // Label2.
    QLabel* Label(QWidget* parent, const char* name, const QString& text, QRect place) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(name);
        l->setGeometry(place);
        captioned.push_back({QString("%1.%2").arg(parent->objectName(), name), l, [l] { return l->text(); }});
        labels.push_back(l);
        return l;
    }

    template <class T>
    void Button(QWidget* parent, const char* name, const QString& text) {
        // Text is set after construction because QToolButton, unlike the other two types used, has
        // no constructor that takes it.
        auto* b = new T(parent);
        b->setObjectName(name);
        b->setText(text);
        captioned.push_back({QString("%1.%2").arg(parent->objectName(), name), b, [b] { return b->text(); }});
    }
};

// What the collect walk registers on the test window.
const QMap<QString, QString> kCollected = {
    {"TestFrm.Label1", QStringLiteral("窗口上的标签")},
    {"RzPageControl1.TabSheet1", QStringLiteral("整理")},
    {"RzPageControl1.TabSheet2", QStringLiteral("关于系统")},
    {"TabSheet1.Label2", QStringLiteral("源地址")},
    {"TabSheet1.Label4", QStringLiteral("1.")},
    {"TabSheet1.Label16", QStringLiteral("注意：如果整理的地址较多，可能会较慢，请耐心等待！")},
    {"TabSheet1.Button11", QStringLiteral("打开(&O)")},
    {"TabSheet1.CheckBox1", QStringLiteral("全部(&A)")},
    {"Panel1.Label17", QStringLiteral("正在整理，请稍候...")},
    {"Panel1.SpeedButton43", QStringLiteral("刷新")},
    {"Holder.", QStringLiteral("甲")},
    {"TabSheet2.AdvStringGrid1", QStringLiteral("名称,\"电子 邮件\"")},
    {"ScrollContent.Label30", QStringLiteral("滚动")},
};

// Copies the table into a sorted map, so a comparison ignores the order of registration and a
// repeated name would show only once.
QMap<QString, QString> Registered(const TeLanguage& table) {
    QMap<QString, QString> out;
    for (std::size_t i = 0; i < table.Names().Count(); ++i) {
        const std::string name(table.Names()[i]);
        out.insert(Q(name), Q(table.GetText(name)));
    }
    return out;
}

// The header labels a grid shows for a table text (comma form, at most as
// many labels as columns; an empty text changes nothing).
QString GridHeadersFor(const QString& text) {
    // Knows only the table texts listed here. Any other gives a string no header shows, so a new
    // data row with a different grid text fails until its labels are added.
    if (text == QStringLiteral("名称,\"电子 邮件\"")) return QStringLiteral("名称|电子 邮件");
    if (text == QStringLiteral("名稱,\"電子 郵件\",多餘")) return QStringLiteral("名稱|電子 郵件");
    if (text.isEmpty()) return QStringLiteral("名称|电子 邮件");
    return QStringLiteral("<unexpected table text>");
}

}  // namespace

using TextMap = QMap<QString, QString>;

// Qt Test runs each private slot as a test, feeds it the rows of the slot with the same name plus
// _data, and calls init before every row.
class WalkTest : public QObject {
    Q_OBJECT

private slots:
    // An apply walk from the window replaces these two fonts for the whole process. The differing
    // sizes, 11 and 10, would reveal one being copied over the other.
    void init() {
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 11), "QMenu");
        QToolTip::setFont(QFont(QStringLiteral("DejaVu Serif"), 10));
    }

    void controlKeyJoinsObjectNames() {
        QWidget parent;
        parent.setObjectName("TabSheet1");
        QLabel named, unnamed;
        named.setObjectName("Label2");
        QCOMPARE(TeLanguage::ControlKey(&parent, &named), std::string("TabSheet1.Label2"));
        QCOMPARE(TeLanguage::ControlKey(&parent, &unnamed), std::string("TabSheet1."));
        named.setObjectName(QStringLiteral("标签"));
        // The unnamed label serves as the parent here: its empty name leaves a leading dot, and
        // the name after it is in UTF-8 bytes.
        QCOMPARE(TeLanguage::ControlKey(&unnamed, &named), std::string(".标签"));
    }

    void addControlTextSkipsBlankCaptions_data() {
        QTest::addColumn<QByteArray>("caption");
        QTest::addColumn<bool>("registered");
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("three spaces") << QByteArray("   ") << false;
        // Blank covers more than spaces: tab, 0x01 and 0x1f, the last code before the space, count
        // as well.
        QTest::newRow("tab and control bytes") << QByteArray("\t\x01\x1f ") << false;
        QTest::newRow("number") << QByteArray("1.") << true;
        QTest::newRow("padded, kept as is") << QByteArray("  源地址 ") << true;
    }

    void addControlTextSkipsBlankCaptions() {
        QFETCH(QByteArray, caption);
        QFETCH(bool, registered);
        QWidget parent;
        parent.setObjectName("P");
        QLabel label(&parent);
        label.setObjectName("L");
        TeLanguage table;
        // The label has no text of its own; the widgets supply only the key P.L, and the caption
        // is the argument.
        table.AddControlText(&parent, &label, caption.toStdString());
        QCOMPARE(table.Names().Count(), registered ? 1u : 0u);
        // GetText gives the empty string for an unknown key, so only the count above tells "not
        // registered" from "registered empty".
        QCOMPARE(table.GetText("P.L"), registered ? caption.toStdString() : std::string());
    }

    void useDefaultFontKeepsSizeAndStyle() {
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(13);
        font.setBold(true);
        font.setItalic(true);
        TeLanguage::UseDefaultFont(font);
        QCOMPARE(font.family(), kDefaultFamily);
        QCOMPARE(font.pixelSize(), 13);
        QVERIFY(font.bold());
        QVERIFY(font.italic());
    }

    // Every handled caption that is not blank, under parent.name keys, and
    // nothing for the window, edits, panels, page controls, the inside of a
    // grid or Qt's own parts of a widget. No font changes.
    void collectRegistersHandledCaptionsOnly() {
        TestWindow t;
        QList<QFont> fonts;
        for (const Captioned& c : t.captioned) fonts << c.widget->font();
        for (QWidget* w : t.fontOnly) fonts << w->font();
        const QFont menu = QApplication::font("QMenu");

        TeLanguage table;
        table.WalkControls(t.window.get(), true);

        // Equality of whole maps fails on an extra key as well as on a missing or different one.
        QCOMPARE(Registered(table), kCollected);
        QList<QFont> after;
        for (const Captioned& c : t.captioned) after << c.widget->font();
        for (QWidget* w : t.fontOnly) after << w->font();
        QCOMPARE(after, fonts);
        QCOMPARE(QApplication::font("QMenu"), menu);
        QCOMPARE(t.window->windowTitle(), QStringLiteral("测试窗口"));
    }

    void apply_data() {
        QTest::addColumn<bool>("collectFirst");
        QTest::addColumn<TextMap>("texts");  // the table when not collected
        // Here the texts serve only as expected captions. Applying them gives each caption back,
        // except that Label3 loses its spaces and the blank Holder button becomes 甲.
        QTest::newRow("collected from the window") << true << kCollected;
        QMap<QString, QString> translated = {
            {"TestFrm.Label1", QStringLiteral("視窗上的標籤")},
            {"RzPageControl1.TabSheet1", QStringLiteral("整理")},  // unchanged text
            {"RzPageControl1.TabSheet2", QStringLiteral("關於系統")},
            {"TabSheet1.Label2", QString()},                        // registered, empty
            {"TabSheet1.Label16", QStringLiteral("注意：如果整理的地址較多，可能會較慢！")},
            {"TabSheet1.Button11", QStringLiteral("開啟(&O)")},
            {"TabSheet1.CheckBox1", QStringLiteral("全部(&A)")},
            {"Panel1.Label17", QStringLiteral("正在整理，請稍候...")},
            {"Panel1.SpeedButton43", QStringLiteral("重新整理")},
            {"Holder.", QStringLiteral("丙")},
            {"TabSheet2.AdvStringGrid1", QStringLiteral("名稱,\"電子 郵件\",多餘")},
            {"ScrollContent.Label30", QStringLiteral("捲動")},
            // Label4 is missing: it gets the empty text.
        };
        QTest::newRow("translated") << false << translated;
    }

    // Captions take the table's texts (the empty text for a key it lacks),
    // every handled control and the window take the default font with their
    // sizes, labels grow by 6 pixels, texts of edits and the inside of the
    // grid stay as they were.
    void apply() {
        QFETCH(bool, collectFirst);
        QFETCH(TextMap, texts);
        TestWindow t;
        TeLanguage table;
        if (collectFirst) {
            table.WalkControls(t.window.get(), true);
        } else {
            for (auto it = texts.cbegin(); it != texts.cend(); ++it) table.AddText(B(it.key()), B(it.value()));
        }
        // Taken after any collecting and just before the apply walk, so the later comparisons show
        // the effect of that walk alone.
        QMap<QWidget*, int> pixelSizes;
        for (const Captioned& c : t.captioned) pixelSizes[c.widget] = c.widget->font().pixelSize();
        for (QWidget* w : t.fontOnly) pixelSizes[w] = w->font().pixelSize();
        QMap<QLabel*, int> widths;
        for (QLabel* l : t.labels) widths[l] = l->width();

        table.WalkControls(t.window.get(), false);

        for (const Captioned& c : t.captioned) {
            const QString key = c.key;
            // The grid's table text is in comma form and may hold more labels than there are
            // columns, so it cannot be compared with the headers directly. For the others, value()
            // returns an empty string for a missing key, which is the very caption expected then.
            if (c.widget == t.grid)
                QCOMPARE(t.Headers(), GridHeadersFor(texts.value(key)));
            else
                QCOMPARE(c.caption(), texts.value(key));
        }
        for (const Captioned& c : t.captioned) {
            QCOMPARE(c.widget->font().family(), kDefaultFamily);
            QCOMPARE(c.widget->font().pixelSize(), pixelSizes[c.widget]);
        }
        for (QWidget* w : t.fontOnly) {
            QCOMPARE(w->font().family(), kDefaultFamily);
            QCOMPARE(w->font().pixelSize(), pixelSizes[w]);
        }
        QCOMPARE(t.grid->horizontalHeader()->font().family(), kDefaultFamily);
        // Holds for labels whose text became empty too: the growth is a fixed 6 pixels and does
        // not depend on the text.
        for (QLabel* l : t.labels) QCOMPARE(l->width(), widths[l] + 6);
        QCOMPARE(t.fixedLabel->minimumWidth(), 331);
        QCOMPARE(t.fixedLabel->maximumWidth(), 331);

        QCOMPARE(t.edit->text(), QStringLiteral("d:\\mail\\out.txt"));
        QCOMPARE(t.memo->toPlainText(), QStringLiteral("a.txt\nb.txt"));
        QCOMPARE(t.spin->value(), 200000);
        QCOMPARE(t.cellButton->text(), QStringLiteral("格内"));
        QCOMPARE(t.gridLabel->text(), QStringLiteral("格外"));
        // Fonts reach them from the grid only by inheritance.
        QVERIFY(!t.cellButton->testAttribute(Qt::WA_SetFont));
        // Qt sets WA_SetFont when a widget is given a font of its own and leaves it clear when the
        // font comes from the parent.
        QVERIFY(!t.gridLabel->testAttribute(Qt::WA_SetFont));

        QCOMPARE(t.window->font().family(), kDefaultFamily);
        QCOMPARE(t.window->font().pixelSize(), 12);
        QCOMPARE(QApplication::font("QMenu").family(), kDefaultFamily);
        QCOMPARE(QApplication::font("QMenu").pointSize(), 11);
        QCOMPARE(QToolTip::font().family(), kDefaultFamily);
        QCOMPARE(QToolTip::font().pointSize(), 10);
        QCOMPARE(t.window->windowTitle(), QStringLiteral("测试窗口"));
        // Applying registers nothing.
        QCOMPARE(table.Names().Count(), static_cast<std::size_t>(collectFirst ? kCollected.size() : texts.size()));
    }

    // The window-wide fonts belong to the walk of a window only.
    void applyBelowTheWindowLeavesScreenFonts() {
        TestWindow t;
        TeLanguage table;
        table.WalkControls(t.page1, false);
        QCOMPARE(QApplication::font("QMenu").family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(QToolTip::font().family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(t.window->font().family(), QStringLiteral("DejaVu Sans"));
        // Shows that the walk did run on the page, so the unchanged fonts above are not the result
        // of a walk that did nothing.
        QCOMPARE(t.edit->font().family(), kDefaultFamily);
    }
};

// Creates the QApplication that widgets need before running the slots. The .moc include has to
// follow the class, because a Q_OBJECT class defined in a source file gets its generated code that
// way.
QTEST_MAIN(WalkTest)
#include "walk_test.moc"
