// The main window driven headless: its controls, start-up, the seven
// treatments end to end, validation, choosers, the settings file, the exit
// question, and a run's busy state, failures and interruption.
#include <QAccessible>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "WindowFixture.h"
#include "quillon/app/Animate.h"
#include "quillon/app/ClickLabel.h"
#include "quillon/app/RzPageControl.h"
#include "quillon/app/SourceMemo.h"
#include "quillon/app/SpinEdit.h"
#include "quillon/lang/Panel.h"

namespace {

// The three text colours are what the label rows of controls_data expect in the WindowText role of
// the palette.
const QColor kGreen(0, 128, 0), kRed(255, 0, 0), kBlue(0, 0, 255);
// Both the window and its pages are compared with this background in windowAndPages, so a page
// that fell back to the style's own grey would fail.
const QColor kPage(235, 238, 243);

// Hidden entries are listed too, so a work file left behind under a dotted name breaks the exact
// comparisons made with this list. The explicit sort is case-sensitive and gives the order in
// which the expected lists are written.
QStringList Entries(const QString& dir) {
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

// Finds a button by object name at any depth in the window. A wrong name ends the whole test
// program through qFatal instead of returning null, so callers click the result without checking
// it.
QPushButton* Button(TToolsFrm& frm, const QString& name) {
    auto* b = frm.findChild<QPushButton*>(name);
    if (!b) qFatal("no button %s", qPrintable(name));
    return b;
}

// Keeps watching while `dialog` is up: a message box it shows over itself
// (Qt's "file not found") is noted and closed.
void CloseBoxesOver(QFileDialog* dialog, QStringList* boxes) {
    // The dialog is the timer's context object: when it is destroyed the pending shot is dropped
    // and the chain of 5 ms polls ends by itself. The list behind `boxes` therefore has to outlive
    // the dialog.
    QTimer::singleShot(5, dialog, [dialog, boxes] {
        // The active modal widget is the topmost one. While that is the file dialog itself, the
        // cast gives null and nothing is closed.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *boxes << box->text();
            box->close();
        }
        CloseBoxesOver(dialog, boxes);
    });
}

// The ten buttons that a run locks: the seven treatments first, then Button11, Button12 and
// Button14, which open the choosers. The tests expect all of them disabled during a run and
// enabled again once it has ended, failed or been stopped.
QList<QPushButton*> RunControls(TToolsFrm& frm) {
    QList<QPushButton*> out;
    for (const char* n : {"Button6", "Button7", "Button8", "Button9", "Button10", "Button13", "Button15", "Button11",
                          "Button12", "Button14"})
        out << Button(frm, QLatin1String(n));
    return out;
}

}  // namespace

// Qt Test calls the private slots in the order of their declaration, and a slot with a partner
// ending in _data once for each row of that partner. Each test builds its own TWindowFixture, so
// no window, folder or recorded box passes from one row to the next. The usual path is: queue the
// answers for the presenter or the chooser, click a button, wait with WaitForRun, then compare the
// boxes, the fields and the files in the folder.
class TWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void windowAndPages();
    void neverSmallerNorMaximised();
    void tabOrder();
    void accessibleNames();
    void startWithoutSettings();

    void treatments_data();
    void treatments();
    void validation_data();
    void validation();

    void sourceChooser();
    void outputChooser_data();
    void outputChooser();
    void exclusionChooser();
    void openDialogsTakeTypedNames_data();
    void openDialogsTakeTypedNames();

    void settingsRoundTrip();
    void settingsFileForm_data();
    void settingsFileForm();
    void settingsHandEdited_data();
    void settingsHandEdited();
    void settingsUnwritable();
    void exitQuestion_data();
    void exitQuestion();

    void failedRunsSayWhy_data();
    void failedRunsSayWhy();
    void skippedSourcesListed();
    void busyWhileRunning();
    void closeDuringRun_data();
    void closeDuringRun();
    void errorsInHandlersReported_data();
    void errorsInHandlersReported();
};

// ------------------------------------------------------------------ controls

void TWindowTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("kind");
    // A null string means the text is not compared, which only labels make use of; an empty string
    // is compared like any other.
    QTest::addColumn<QString>("text");
    // Position is relative to the parent named in the row. The size is exact for fields and
    // buttons but only a lower limit for labels.
    QTest::addColumn<QRect>("place");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QColor>("colour");
    // Most rows use 12-pixel text in no particular colour, so those are the defaults. A default
    // QColor is invalid, and controls() takes that as "do not check the colour".
    auto row = [](const char* name, const char* parent, const char* kind, const QString& text, QRect place,
                  int pixels = 12, QColor colour = QColor()) {
        QTest::newRow(name) << name << parent << kind << text << place << pixels << colour;
    };
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    row("Label2", "TabSheet1", "QLabel", u("源地址"), {22, 14, 36, 12});
    row("Label18", "TabSheet1", "QLabel", u("注意：可以输入多个源地址，一行一个。    源地址格式如\"d:\\mail\\mail1.txt\""),
        {106, 15, 355, 10}, 10, kGreen);
    row("edtSourceAddr", "TabSheet1", "TSourceMemo", "", {22, 30, 540, 111});
    row("Button11", "TabSheet1", "QPushButton", u("打开(&O)"), {492, 6, 70, 23});
    row("Label3", "TabSheet1", "QLabel", u("输出地址"), {22, 145, 48, 12});
    row("Label24", "TabSheet1", "QLabel", u("说明：最后生成的邮件地址文件！如 d:\\mail\\最后生成的邮件地址.txt"),
        {96, 147, 378, 12}, 12, kGreen);
    row("edtOutAddr", "TabSheet1", "QLineEdit", "", {22, 160, 468, 20});
    row("Button12", "TabSheet1", "QPushButton", u("选地址(&S)"), {492, 156, 70, 23});
    row("Label4", "TabSheet1", "QLabel", "1.", {22, 185, 12, 12});
    row("Button6", "TabSheet1", "QPushButton", u("同一域名在一起输出"), {37, 180, 135, 23});
    row("Label5", "TabSheet1", "QLabel", "2.", {22, 212, 12, 12});
    row("Button7", "TabSheet1", "QPushButton", u("打乱输出"), {37, 207, 135, 23});
    row("Label9", "TabSheet1", "QLabel", u("打乱原则是只按字符串排序！"), {177, 213, 156, 12});
    row("Label7", "TabSheet1", "QLabel", "3.", {22, 239, 12, 12});
    row("Button9", "TabSheet1", "QPushButton", u("合并输出"), {37, 234, 135, 23});
    row("Label10", "TabSheet1", "QLabel", u("只把多个文件合并在一起，不做任何其他的改变！"), {177, 240, 264, 12});
    row("Label8", "TabSheet1", "QLabel", "4.", {22, 267, 12, 12});
    row("Button8", "TabSheet1", "QPushButton", u("分割输出"), {37, 260, 135, 23});
    row("Label13", "TabSheet1", "QLabel", u("每"), {177, 266, 12, 12});
    row("SpinEdit1", "TabSheet1", "TSpinEdit", "200000", {194, 262, 112, 21});
    row("Label14", "TabSheet1", "QLabel", u("一个文件！"), {310, 266, 60, 12});
    row("Label11", "TabSheet1", "QLabel", "5.", {22, 293, 12, 12});
    row("Button10", "TabSheet1", "QPushButton", u("过虑重复后输出"), {37, 286, 135, 23});
    row("Label12", "TabSheet1", "QLabel", u("跟2差不多，但同时过虑重复的，如果数量多，可能较慢！"), {177, 293, 306, 12});
    row("Label19", "TabSheet1", "QLabel", "6.", {22, 318, 12, 12});
    row("Button13", "TabSheet1", "QPushButton", u("排除后输出"), {37, 312, 135, 23});
    row("Button14", "TabSheet1", "QPushButton", u("选择排除的地址文件"), {175, 312, 120, 23});
    row("edtExceptFile", "TabSheet1", "QLineEdit", "", {297, 315, 264, 20});
    row("Label20", "TabSheet1", "QLabel", "7.", {22, 344, 12, 12});
    row("Button15", "TabSheet1", "QPushButton", u("删除后输出"), {37, 338, 135, 23});
    row("Label21", "TabSheet1", "QLabel", u("包含"), {176, 344, 24, 12});
    row("Edit1", "TabSheet1", "QLineEdit", "", {202, 340, 122, 20});
    row("Label23", "TabSheet1", "QLabel", u("将删除"), {327, 344, 36, 12});
    row("Label22", "TabSheet1", "QLabel", u("说明：执行后将删除包含有这些关键词的地址！"), {375, 344, 252, 12}, 12, kGreen);
    row("Label16", "TabSheet1", "QLabel", u("注意：如果整理的地址较多，可能会较慢，请耐心等待！"), {22, 395, 325, 13}, 13,
        kRed);
    row("Panel1", "TabSheet1", "TPanel", "", {362, 380, 218, 47});
    // Places inside Panel1 count from the panel's corner: with the panel at 362, 380 this label
    // lies at 365, 395 on the page.
    row("Label17", "Panel1", "QLabel", u("正在整理，请稍候..."), {3, 15, 125, 13}, 13, kBlue);
    // Reaches past its panel: 141 + 80 = 221 against a width of 218, and 50 against a height of
    // 47. A parent clips its children, so the overhang is not drawn.
    row("Animate1", "Panel1", "TAnimate", "", {141, 0, 80, 50});
    // The label still carries its own name as text because controls() only creates the window; the
    // title replaces it when the window is shown, as startWithoutSettings checks.
    row("lblCaption", "TabSheet8", "QLabel", "lblCaption", {22, 22, 525, 27});
    row("eLabel3", "TabSheet8", "TClickLabel", u("点击进入论坛(") + SiteAddress() + ")", {377, 24, 204, 11}, 11, kRed);
    // QString() is null, unlike the "" of other rows, so the text of this label is left unchecked.
    row("Label44", "TabSheet8", "QLabel", QString(), {22, 52, 543, 180});
    row("Label15", "TabSheet8", "QLabel", u("注意：如果整理的地址较多，可能会较慢，请耐心等待！"), {22, 354, 325, 13}, 13,
        kRed);
    row("SpeedButton43", "Panel6", "QToolButton", u("刷新(&R)"), {7, 1, 56, 19});
}

void TWindowTest::controls() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    QFETCH(int, pixels);
    QFETCH(QColor, colour);
    TWindowFixture f;
    // The window is created but not shown, so the designed state is checked before showing it
    // changes anything.
    TToolsFrm& frm = f.Create();
    // The search goes through all levels, so finding the control says nothing about where it sits;
    // the parent is compared separately.
    auto* w = frm.findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    // Compares class names through the meta-object, so a class derived from the named one passes
    // as well.
    QVERIFY2(w->inherits(kind.toLatin1()), w->metaObject()->className());
    QCOMPARE(w->pos(), place.topLeft());
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // Labels keep their place and may grow to show all of their text.
        // lblCaption's designed width reaches under the link eLabel3: it
        // ends where the link begins (layout_test).
        QVERIFY(label->width() >= (name == "lblCaption" ? 377 - 22 : place.width()));
        QVERIFY(label->height() >= place.height());
        // Null is tested rather than empty, so a label designed to be empty would still be
        // compared.
        if (!text.isNull()) QCOMPARE(label->text(), text);
        QVERIFY(label->textFormat() == Qt::PlainText);  // a replaced text cannot inject markup
    } else {
        // Everything that is not a label has to match its designed size exactly, with no room to
        // grow.
        QCOMPARE(w->size(), place.size());
        // Each cast gives null for the other kinds, so a control gets only the comparison that
        // fits it. For a control of none of these kinds, such as a plain panel, the text column
        // has no effect.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->text(), text);
        if (auto* e = qobject_cast<QLineEdit*>(w)) QCOMPARE(e->text(), text);
        if (auto* s = qobject_cast<TSpinEdit*>(w)) QCOMPARE(s->Text(), text);
        if (auto* m = qobject_cast<TSourceMemo*>(w)) QCOMPARE(m->toPlainText(), text);
    }
    // family() returns the name that was asked for, not the font found, so this holds on machines
    // where the font is not installed.
    QCOMPARE(w->font().family(), QString::fromUtf8("宋体"));
    // A label whose text needs more room than lies free around it is drawn
    // smaller (Label24: the 12-pixel glyphs need 14 rows, 13 lie between
    // its top and the output field).
    if (qobject_cast<QLabel*>(w))
        QVERIFY(w->font().pixelSize() <= pixels && w->font().pixelSize() >= pixels - 1);
    else
        QCOMPARE(w->font().pixelSize(), pixels);
    if (colour.isValid()) QCOMPARE(w->palette().color(QPalette::WindowText), colour);
    if (name == "eLabel3") {
        QVERIFY(w->font().underline());
        QCOMPARE(w->cursor().shape(), Qt::PointingHandCursor);
    }
    // The cast needs no check here: a failed kind comparison above has already left the function.
    if (name == "Label44") QVERIFY(static_cast<QLabel*>(w)->wordWrap());
    if (name == "edtSourceAddr") {
        auto* memo = static_cast<TSourceMemo*>(w);
        // Without wrapping, a long path stays on one row, so each row of the memo is one source
        // address.
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
}

void TWindowTest::windowAndPages() {
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    QCOMPARE(frm.objectName(), QStringLiteral("ToolsFrm"));
    QCOMPARE(frm.windowTitle(), QString::fromUtf8("Quillon工具（完全免费） V1.03.026"));
    QVERIFY(frm.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(frm.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(frm.windowFlags() & Qt::WindowMaximizeButtonHint));
    // The 640 by 480 includes the window frame; the client area is smaller wherever the platform
    // draws one.
    QCOMPARE(frm.frameGeometry().size(), QSize(640, 480));
    QCOMPARE(frm.palette().color(QPalette::Window), kPage);
    // QFontInfo reports the font really chosen, so this also notices a substitute of another size,
    // which font().pixelSize() alone would not show.
    QCOMPARE(QFontInfo(frm.font()).pixelSize(), 12);

    // The three designed pages in their order, then the further treatments.
    auto* pages = frm.RzPageControl1;
    QCOMPARE(pages->count(), 4);
    const QStringList names{"TabSheet1", "TabSheet8", "TabSheet10", "TabSheet11"};
    const QStringList captions{QString::fromUtf8("整理"), QString::fromUtf8("关于系统"), QString::fromUtf8("官方更新"),
                               QString::fromUtf8("更多整理")};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(pages->widget(i)->objectName(), names[i]);
        QCOMPARE(pages->tabText(i), captions[i]);
        QCOMPARE(pages->widget(i)->palette().color(QPalette::Window), kPage);
        // Without autoFillBackground a child widget need not paint its Window colour, and the
        // palette check above would pass on a page that looks different.
        QVERIFY(pages->widget(i)->autoFillBackground());
    }
    QCOMPARE(pages->currentWidget(), frm.TabSheet1);
    QCOMPARE(pages->tabBar()->height(), TRzPageControl::kTabHeight);
    QCOMPARE(frm.Panel6->height(), 21);
    QCOMPARE(frm.Panel6->y(), 0);

    // The page control follows the window; the controls stay where they are.
    const QRect button = frm.Button6->geometry(), memo = frm.edtSourceAddr->geometry();
    // Only the growth is compared, so the test does not depend on the margins between the window
    // and the page control.
    const QSize before = pages->size();
    frm.resize(frm.width() + 150, frm.height() + 100);
    // The whole 150 by 100 pixels have to reach the page control, none of it lost to spacing that
    // grows along.
    QCOMPARE(pages->size(), before + QSize(150, 100));
    QCOMPARE(frm.Button6->geometry(), button);
    QCOMPARE(frm.edtSourceAddr->geometry(), memo);
}

// The controls have fixed places: the window cannot be made smaller than
// its design, and a maximise (or full screen) that a window manager offers
// although the window has no maximise button is undone.
void TWindowTest::neverSmallerNorMaximised() {
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    // Window states are settled with the platform, so the window has to be on screen before its
    // size and state mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    const QSize designed = frm.size();
    QCOMPARE(frm.minimumSize(), designed);
    // A resize below the minimum is not refused but raised to it: 300 by 200 ends at the designed
    // size.
    frm.resize(300, 200);
    QCOMPARE(frm.size(), designed);
    // Growing by hand stays possible; only shrinking and maximising are prevented.
    frm.resize(designed + QSize(40, 30));
    QCOMPARE(frm.size(), designed + QSize(40, 30));
    // Back to the design, because the loop expects exactly that size after each undone state.
    frm.resize(designed);
    for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
        frm.setWindowState(state);
        // The undoing may arrive through the event loop, so the check is retried instead of made
        // once. The mask keeps other state bits out of the comparison.
        QTRY_COMPARE(frm.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen), Qt::WindowStates());
        QTRY_COMPARE(frm.size(), designed);
        // Undoing the state must not leave the window hidden.
        QVERIFY(frm.isVisible());
    }
}

void TWindowTest::tabOrder() {
    TWindowFixture f;
    TToolsFrm& frm = f.Create();
    // The order Tab follows, which is not the order on the page: SpinEdit1 comes before Button11
    // and Button12, although these stand at the top.
    const QStringList expected{"edtSourceAddr", "edtOutAddr", "Button6",  "Button7",       "Button8",
                               "Button9",       "Button10",   "SpinEdit1", "Button11",     "Button12",
                               "Button13",      "edtExceptFile", "Button14", "Button15",   "Edit1"};
    QStringList seen;
    QWidget* w = frm.edtSourceAddr;
    // The focus chain is a ring, so the walk starts at the memo and ends on reaching it again.
    // Testing at the end of the loop lets the first step leave the starting point.
    do {
        // The chain also holds widgets outside the list, such as tab bars and the inner parts of
        // compound controls. They are skipped, so only the relative order of the fifteen listed
        // controls counts.
        if (expected.contains(w->objectName()) && !seen.contains(w->objectName())) seen << w->objectName();
        w = w->nextInFocusChain();
    } while (w != frm.edtSourceAddr);
    QCOMPARE(seen, expected);
    // A plain text edit takes Tab as a character by default; a keyboard user would then be stuck
    // in the first field.
    QVERIFY(frm.edtSourceAddr->tabChangesFocus());
}

void TWindowTest::accessibleNames() {
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    // What a screen reader says for each field. The source and output fields repeat the captions
    // drawn beside them, while SpinEdit1 needs a name of its own because its captions only read as
    // a sentence around it.
    const std::pair<QWidget*, const char*> fields[] = {
        {frm.edtSourceAddr, "源地址"}, {frm.edtOutAddr, "输出地址"}, {frm.Edit1, "包含"},
        {frm.SpinEdit1, "每个文件的地址数"}, {frm.edtExceptFile, "排除的地址文件"}};
    for (const auto& [w, name] : fields) {
        // Qt keeps the returned interface in its own cache, so it is not deleted here.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QString::fromUtf8(name));
    }
}

void TWindowTest::startWithoutSettings() {
    TWindowFixture f;
    TToolsFrm& frm = f.Create();
    // Creating the window must not open the home page; that belongs to the first show, checked
    // further down.
    QVERIFY(f.opener.opened.empty());
    QCOMPARE(frm.RzPageControl1->currentWidget(), frm.TabSheet1);
    QVERIFY(frm.edtSourceAddr->Lines().isEmpty());
    QVERIFY(frm.edtOutAddr->text().isEmpty());
    QVERIFY(frm.edtExceptFile->text().isEmpty());
    QVERIFY(frm.Edit1->text().isEmpty());
    QCOMPARE(frm.SpinEdit1->Text(), QStringLiteral("200000"));
    QCOMPARE(frm.lblCaption->text(), QStringLiteral("lblCaption"));

    frm.show();
    // isHidden asks whether the panel itself was hidden. !isVisible would also be true merely
    // because a parent is not shown.
    QVERIFY(frm.Panel1->isHidden());
    QVERIFY(!frm.Animate1->Active());
    QCOMPARE(frm.lblCaption->text(), frm.windowTitle());
    // Comparing the whole list shows that the home page was opened once and nothing else was.
    QCOMPARE(f.opener.opened, std::vector<QUrl>{HomePageUrl()});
    QVERIFY(f.presenter.boxes.empty());
    QVERIFY(!QFileInfo::exists(f.SettingsFile()));  // reading never creates it
}

// ---------------------------------------------------------------- treatments

void TWindowTest::treatments_data() {
    // Empty or null columns leave things alone: an empty `spin` keeps the default count, a null
    // `exclusion` writes no exclusion file, and an empty `keywordAfter` expects the keyword
    // unchanged.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("spin");
    QTest::addColumn<QByteArray>("exclusion");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArrayList>("contents");
    QTest::addColumn<QString>("keywordAfter");
    // The domains come out as w.net, x.com, Y.com, z.org. That order ignores case, since by
    // character code the capital Y would come before w. Addresses listed twice stay twice.
    QTest::newRow("group by domain") << "Button6" << "" << QByteArray() << ""
                                     << QStringList{"out.txt"}
                                     << QByteArrayList{"bob@w.net\r\nalice@x.com\r\nalice@x.com\r\ncarol@Y.com\r\n"
                                                       "dave@z.org\r\n"}
                                     << "";
    QTest::newRow("sort") << "Button7" << "" << QByteArray() << "" << QStringList{"out.txt"}
                          << QByteArrayList{"alice@x.com\r\nalice@x.com\r\nbob@w.net\r\ncarol@Y.com\r\ndave@z.org\r\n"}
                          << "";
    // The sources one after the other, unsorted and complete; this row shows the input that the
    // other rows start from.
    QTest::newRow("merge") << "Button9" << "" << QByteArray() << "" << QStringList{"out.txt"}
                           << QByteArrayList{"carol@Y.com\r\nalice@x.com\r\nbob@w.net\r\ndave@z.org\r\nalice@x.com\r\n"}
                           << "";
    // Five lines at two a file make 2 + 2 + 1. The number goes between the name and its extension,
    // and out.txt itself is expected to be absent.
    QTest::newRow("split by 2") << "Button8" << "2" << QByteArray() << ""
                                << QStringList{"out1.txt", "out2.txt", "out3.txt", "out.txt"}
                                << QByteArrayList{"carol@Y.com\r\nalice@x.com\r\n", "bob@w.net\r\ndave@z.org\r\n",
                                                  "alice@x.com\r\n", "<missing>"}
                                << "";
    QTest::newRow("filter duplicates") << "Button10" << "" << QByteArray() << "" << QStringList{"out.txt"}
                                       << QByteArrayList{"alice@x.com\r\nbob@w.net\r\ncarol@Y.com\r\ndave@z.org\r\n"}
                                       << "";
    QTest::newRow("exclude") << "Button13" << "" << QByteArray("ALICE@X.COM\nnobody@q.com\n") << ""
                             << QStringList{"out.txt"} << QByteArrayList{"carol@Y.com\r\nbob@w.net\r\ndave@z.org\r\n"}
                             << "";
    QTest::newRow("delete keyword") << "Button15" << "" << QByteArray() << " w.NET " << QStringList{"out.txt"}
                                    << QByteArrayList{"carol@Y.com\r\nalice@x.com\r\ndave@z.org\r\nalice@x.com\r\n"}
                                    << "W.NET";
}

void TWindowTest::treatments() {
    QFETCH(QString, button);
    QFETCH(QString, spin);
    QFETCH(QByteArray, exclusion);
    QFETCH(QString, keyword);
    QFETCH(QStringList, files);
    QFETCH(QByteArrayList, contents);
    QFETCH(QString, keywordAfter);
    TWindowFixture f;
    f.WriteSources();
    TToolsFrm& frm = f.Open();
    f.FillPaths(frm);
    if (!spin.isEmpty()) frm.SpinEdit1->SetText(spin);
    // Null, not empty, is the mark for "no exclusion file": an empty but non-null value would
    // still write one.
    if (!exclusion.isNull()) {
        WriteFile(f.Path("except.txt"), exclusion);
        frm.edtExceptFile->setText(f.Path("except.txt"));
    }
    frm.Edit1->setText(keyword);
    // Starts as true so that a box that never appears fails the test as well; only a box shown
    // after the busy panel has gone sets it to false.
    bool busyAtBox = true;
    f.presenter.onBox = [&](const TBox&) { busyAtBox = frm.Panel1->isVisible(); };

    // The click only starts the work. The results may be read once WaitForRun has returned.
    Button(frm, button)->click();
    WaitForRun(frm);

    QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(f.presenter.boxes[0].kind, TBox::Info);
    // Only the first line is compared, because the lines after it carry counts that differ from
    // row to row; skippedSourcesListed checks those.
    QCOMPARE(TextLines(f.presenter.boxes[0].text)[0], QString::fromUtf8("整理完成！"));
    QVERIFY(!busyAtBox);
    // Compares bytes, so the CR LF at the end of each line counts too, including the last one.
    for (int i = 0; i < files.size(); ++i) QCOMPARE(ReadFile(f.Path(files[i])), contents[i]);
    QCOMPARE(frm.Edit1->text(), keywordAfter.isEmpty() ? keyword : keywordAfter);
    for (QPushButton* b : RunControls(frm)) QVERIFY(b->isEnabled());
    QVERIFY(frm.Panel1->isHidden());
    QVERIFY(!frm.Animate1->Active());
}

void TWindowTest::validation_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("sources");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("exclusion");
    QTest::addColumn<QString>("spin");
    QTest::addColumn<QString>("message");  // empty: no box at all
    const QString src = "SRC", out = "OUT";    // placeholders for real paths
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    // Lines holding nothing but blanks count as no source at all.
    QTest::newRow("blank source") << "Button9" << " \n\n  " << out << "" << "" << u("源地址地址为空！");
    QTest::newRow("blank output") << "Button6" << src << "   " << "" << "" << u("输出地址为空！");
    // Both complaints come in one box, parted by a bare CR, not in two boxes one after the other.
    QTest::newRow("both blank") << "Button7" << "" << "" << "" << "" << u("源地址地址为空！\r输出地址为空！");
    QTest::newRow("blank exclusion") << "Button13" << src << out << " \t" << "" << u("排除地址文件为空，请输入！");
    // The exclusion field is blank here too, yet only the source is named: the paths are checked
    // first, and the exclusion file only when they are in order.
    QTest::newRow("exclusion after the paths") << "Button13" << "" << out << "" << "" << u("源地址地址为空！");
    // A split size that is not a positive number stops the run silently; this row and the next two
    // expect neither a box nor a file.
    QTest::newRow("split size 0") << "Button8" << src << out << "" << "0" << "";
    QTest::newRow("split size negative") << "Button8" << src << out << "" << "-3" << "";
    QTest::newRow("split size not a number") << "Button8" << src << out << "" << "abc" << "";
    // The path check comes before the silent refusal of the size, so the message about the source
    // still appears.
    QTest::newRow("split size 0, blank source") << "Button8" << "" << out << "" << "0" << u("源地址地址为空！");
}

void TWindowTest::validation() {
    QFETCH(QString, button);
    QFETCH(QString, sources);
    QFETCH(QString, output);
    QFETCH(QString, exclusion);
    QFETCH(QString, spin);
    QFETCH(QString, message);
    TWindowFixture f;
    // Real source files are written even for rows that leave the source blank, so the folder holds
    // the same two entries at the end of each row.
    f.WriteSources();
    TToolsFrm& frm = f.Open();
    frm.edtSourceAddr->setPlainText(sources == "SRC" ? f.Path("a.txt") : sources);
    frm.edtOutAddr->setText(output == "OUT" ? f.Path("out.txt") : output);
    frm.edtExceptFile->setText(exclusion);
    if (!spin.isEmpty()) frm.SpinEdit1->SetText(spin);
    bool busyShown = false;
    // Notes whether the busy panel was shown even for a moment. Looking at the panel after the
    // click would miss one that was shown and hidden again. The filter returns false so the event
    // still reaches the panel.
    struct TShowWatch : QObject {
        bool* flag;
        explicit TShowWatch(bool* f) : flag(f) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) *flag = true;
            return false;
        }
    } watch(&busyShown);
    // `watch` is declared after the fixture and so is destroyed before it; Qt drops a destroyed
    // object from the filter list, so the window never calls a dead filter.
    frm.Panel1->installEventFilter(&watch);

    Button(frm, button)->click();
    WaitForRun(frm);

    if (message.isEmpty()) {
        QVERIFY(f.presenter.boxes.empty());
    } else {
        QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
        QCOMPARE(f.presenter.boxes[0].kind, TBox::Info);
        QCOMPARE(QString::fromStdString(f.presenter.boxes[0].text), message);
    }
    // Input that is refused must be refused before the window turns busy.
    QVERIFY(!busyShown);
    QCOMPARE(Entries(f.Folder()), (QStringList{"a.txt", "b.txt"}));  // nothing written
}

// ------------------------------------------------------------------ choosers

void TWindowTest::sourceChooser() {
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    // Four old lines against three chosen ones: if the choice were appended, or written over line
    // by line, an old line would remain.
    frm.edtSourceAddr->SetLines({"old1", "old2", "old3", "old4"});
    const QStringList chosen{"/m/one.txt", "/m/two words.txt", "/n/three.txt"};
    f.chooser.answers.push_back(chosen);
    // nullopt stands for a cancelled dialog. The answers are used in the order queued, so the
    // first click chooses and the second cancels.
    f.chooser.answers.push_back(std::nullopt);
    frm.Button11->click();
    QCOMPARE(frm.edtSourceAddr->Lines(), chosen);
    frm.Button11->click();  // cancelled
    QCOMPARE(frm.edtSourceAddr->Lines(), chosen);
    // Also shows that each click asked exactly once, and for the right kind of dialog.
    QCOMPARE(f.chooser.asked, (std::vector<TFileChooser::Kind>(2, TFileChooser::Kind::OpenSources)));
}

void TWindowTest::outputChooser_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("field");
    QTest::newRow("other extension") << "/d/mail/out.csv" << "/d/mail/out.txt";
    QTest::newRow("no extension") << "/d/mail/out" << "/d/mail/out.txt";
    QTest::newRow(".txt already") << "/d/mail/out.txt" << "/d/mail/out.txt";
    // The dot in "mail.old" belongs to a folder, so nothing is cut there and .txt is added to the
    // file name.
    QTest::newRow("dot in a folder name") << "/d/mail.old/out" << "/d/mail.old/out.txt";
    // Only the last extension is replaced: a.b.csv becomes a.b.txt, not a.txt.
    QTest::newRow("two extensions") << "/d/a.b.csv" << "/d/a.b.txt";
}

void TWindowTest::outputChooser() {
    QFETCH(QString, chosen);
    QFETCH(QString, field);
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    // A value to start from, so the test proves that the choice replaces the field.
    frm.edtOutAddr->setText("before");
    f.chooser.answers.push_back(QStringList{chosen});
    f.chooser.answers.push_back(std::nullopt);
    frm.Button12->click();
    QCOMPARE(frm.edtOutAddr->text(), field);
    frm.Button12->click();  // cancelled
    QCOMPARE(frm.edtOutAddr->text(), field);
    QCOMPARE(f.chooser.asked, (std::vector<TFileChooser::Kind>(2, TFileChooser::Kind::SaveOutput)));
    QVERIFY(!QFileInfo::exists(field));  // neither created nor examined
}

void TWindowTest::exclusionChooser() {
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    frm.edtExceptFile->setText("before");
    // The field holds a single path, so of two answers only the first is taken.
    f.chooser.answers.push_back(QStringList{"/x/first.txt", "/x/second.txt"});
    f.chooser.answers.push_back(std::nullopt);
    frm.Button14->click();
    QCOMPARE(frm.edtExceptFile->text(), QStringLiteral("/x/first.txt"));
    frm.Button14->click();
    QCOMPARE(frm.edtExceptFile->text(), QStringLiteral("/x/first.txt"));
    QCOMPARE(f.chooser.asked, (std::vector<TFileChooser::Kind>(2, TFileChooser::Kind::OpenExclusion)));
}

void TWindowTest::openDialogsTakeTypedNames_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("openButton");  // else Enter in the name field
    QTest::addColumn<QStringList>("field");  // names in the folder
    QTest::newRow("OpenDialog1, the name of no file") << "Button11" << "none.txt" << false
                                                      << QStringList{"none.txt"};
    // Several names are typed in the form Qt's dialog reads: each in double quotes, with a space
    // between.
    QTest::newRow("OpenDialog1, a file and the name of none, by the Open button")
        << "Button11" << "\"a.txt\" \"none.txt\"" << true << QStringList{"a.txt", "none.txt"};
    QTest::newRow("OpenDialog2, the name of no file") << "Button14" << "none.txt" << false
                                                      << QStringList{"none.txt"};
    QTest::newRow("OpenDialog2, by the Open button") << "Button14" << "none.txt" << true << QStringList{"none.txt"};
}

// Qt's file dialog as the program shows it, a name typed into it.
void TWindowTest::openDialogsTakeTypedNames() {
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(bool, openButton);
    QFETCH(QStringList, field);
    TWindowFixture f;
    f.WriteSources();
    TToolsEnv env = f.Env();
    env.chooser = nullptr;
    TToolsFrm& frm = f.Create(env);
    frm.show();
    QString kind;
    bool active = false, openEnabled = false;
    QStringList boxes;
    // Has to be set up before the click: the dialog is modal, so the click does not return until
    // this handler has dealt with it.
    OnNextModal([&](QWidget* w) {
        kind = QString::fromLatin1(w->metaObject()->className());
        auto* dialog = qobject_cast<QFileDialog*>(w);
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = w->findChild<QDialogButtonBox*>();
        // If a part of the dialog is not found, nothing is typed, the dialog is closed below, and
        // `active` and `openEnabled` keep the false that fails the test.
        if (dialog && edit && buttons) {
            // Typed names have no folder, so the dialog must stand in the test's folder for them
            // to become the expected paths.
            dialog->setDirectory(f.Folder());
            CloseBoxesOver(dialog, &boxes);
            // Typed as a user types: into the focused field of the active
            // dialog (Qt rewrites an unfocused field from the selection).
            dialog->activateWindow();
            active = QTest::qWaitForWindowActive(dialog);
            edit->setFocus();
            QTest::keyClicks(edit, typed);
            QPushButton* open = buttons->button(QDialogButtonBox::Open);
            // Recorded before the dialog closes, since the button cannot be asked afterwards. A
            // disabled Open button would mean that the dialog refuses the typed name.
            openEnabled = open && open->isEnabled();
            if (openButton && openEnabled) open->click();
            if (!openButton) QTest::keyClick(edit, Qt::Key_Return);
        }
        if (w->isVisible()) w->close();  // not taken: fails below instead of waiting
    });
    Button(frm, button)->click();

    QVERIFY2(kind.contains(QLatin1String("FileDialog")), qPrintable(kind));
    QVERIFY(active);
    // A box noted here would be Qt's own complaint about a name that belongs to no file.
    QCOMPARE(boxes, QStringList{});
    QVERIFY(openEnabled);
    QStringList expected;
    for (const QString& name : field) expected << f.Path(name);
    // Button11 fills the memo with all names, Button14 the exclusion field with one.
    if (button == "Button11")
        QCOMPARE(frm.edtSourceAddr->Lines(), expected);
    else
        QCOMPARE(frm.edtExceptFile->text(), expected.front());
    QVERIFY(f.presenter.boxes.empty());
    QVERIFY(!QFileInfo::exists(f.Path("none.txt")));  // taken as a name, not made
}

// ------------------------------------------------------------------ settings

void TWindowTest::settingsRoundTrip() {
    TWindowFixture f;
    // Each entry holds something a list parted by commas could lose: blanks at either end, an
    // empty line, a comma, quotation marks, a space inside, and characters outside ASCII.
    const QStringList lines{" lead.txt", "trail.txt ", "", "a,b.txt", "say \"hi\".txt", "/x/y z.txt", "/中文/地址.txt"};
    {
        TToolsFrm& frm = f.Open();
        frm.edtSourceAddr->SetLines(lines);
        // The value holds an equals sign, so reading it back has to split the line at the first
        // one only.
        frm.edtOutAddr->setText("/o/a=b.txt");
        frm.edtExceptFile->setText("/e/ex, \"q\".txt");
        frm.SpinEdit1->SetText(" 42 ");
        frm.Edit1->setText("qq, rr");
        // The exit question is asked inside close(), so its answer is queued beforehand.
        f.presenter.answers.push_back(true);
        QVERIFY(frm.close());
    }
    const QByteArray file = ReadFile(f.SettingsFile());
    QStringList keys;
    // The key is the text before the first equals sign. The piece after the last line end is empty
    // and skipped.
    for (const QByteArray& line : file.split('\n'))
        if (!line.isEmpty()) keys << QString::fromUtf8(line.left(line.indexOf('=')));
    // The keys and their order are fixed, and the spelling counts here although reading ignores
    // case.
    QCOMPARE(keys, (QStringList{"sourceaddrlist", "soutaddr", "exceptfile", "count", "Edit1"}));
    QVERIFY(file.endsWith("\r\n"));

    // A second window reads the file just written; comparing its fields closes the circle.
    TToolsFrm& again = f.Create();
    QCOMPARE(again.edtSourceAddr->Lines(), lines);
    QCOMPARE(again.edtOutAddr->text(), QStringLiteral("/o/a=b.txt"));
    QCOMPARE(again.edtExceptFile->text(), QStringLiteral("/e/ex, \"q\".txt"));
    // The count is kept as typed text, blanks included, not turned into a number and back.
    QCOMPARE(again.SpinEdit1->Text(), QStringLiteral(" 42 "));
    QCOMPARE(again.Edit1->text(), QStringLiteral("qq, rr"));
}

void TWindowTest::settingsFileForm_data() {
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("spin");
    QTest::addColumn<QByteArray>("file");
    // The name with a space is put in quotation marks, the other is not. The exclusion file and
    // the keyword are empty, so their keys do not appear.
    QTest::newRow("two sources, one with a space")
        << QStringList{"/a/one.txt", "/a/my dir/two.txt"} << "/a/out.txt" << "200000"
        << QByteArray("sourceaddrlist=/a/one.txt,\"/a/my dir/two.txt\"\r\nsoutaddr=/a/out.txt\r\ncount=200000\r\n");
    QTest::newRow("everything empty") << QStringList{} << "" << "" << QByteArray("");
    // An emptied count is left out like any empty value, so the next start shows 200000 again.
    QTest::newRow("split size emptied") << QStringList{} << "/o" << "" << QByteArray("soutaddr=/o\r\n");
    // A value ends at its first line break. Written whole, the rest would become a second soutaddr
    // line of its own in the file.
    QTest::newRow("pasted line break cut") << QStringList{} << "/o\nsoutaddr=/evil" << "5"
                                           << QByteArray("soutaddr=/o\r\ncount=5\r\n");
}

void TWindowTest::settingsFileForm() {
    QFETCH(QStringList, sources);
    QFETCH(QString, output);
    QFETCH(QString, spin);
    QFETCH(QByteArray, file);
    TWindowFixture f;
    // An earlier file with an unknown key and an old keyword. Neither appears in the expected
    // bytes, so closing has to write the file anew instead of changing single lines.
    WriteFile(f.SettingsFile(), "unknown=kept?\r\nEdit1=old\r\n");
    TToolsFrm& frm = f.Open();
    frm.edtSourceAddr->SetLines(sources);
    frm.edtOutAddr->setText(output);
    frm.SpinEdit1->SetText(spin);
    // The field was filled with "old" from the file and has to be emptied for its key to vanish.
    frm.Edit1->clear();
    f.presenter.answers.push_back(true);
    QVERIFY(frm.close());
    QCOMPARE(ReadFile(f.SettingsFile()), file);
    // With nothing to save the file is empty but still has to exist.
    QVERIFY(QFileInfo(f.SettingsFile()).exists());

    TToolsFrm& again = f.Create();
    QCOMPARE(again.SpinEdit1->Text(), spin.isEmpty() ? QStringLiteral("200000") : spin);
}

void TWindowTest::settingsHandEdited_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("exclusion");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("spin");
    // Keys are matched without regard to case.
    QTest::newRow("key in capitals") << QByteArray("SOUTADDR=x\r\n") << QStringList{} << "x" << "" << "" << "200000";
    // The blank before the equals sign makes the key "soutaddr ", which is not a known one, so the
    // output field stays empty.
    QTest::newRow("spaces around =") << QByteArray("soutaddr = x\r\n") << QStringList{} << "" << "" << "" << "200000";
    // A count made only of blanks is treated as none and gives the default.
    QTest::newRow("count of blanks") << QByteArray("count=   \r\n") << QStringList{} << "" << "" << "" << "200000";
    QTest::newRow("count with blanks kept") << QByteArray("count= 7 \r\n") << QStringList{} << "" << "" << ""
                                            << " 7 ";
    // Text that is no number is shown as it stands; the split refuses it later, as the validation
    // rows show.
    QTest::newRow("count not a number") << QByteArray("count=abc\r\n") << QStringList{} << "" << "" << "" << "abc";
    // The line without an equals sign and the unknown key are passed over, and the value is all
    // that follows the first equals sign: "/p=q".
    QTest::newRow("other lines ignored") << QByteArray("junk\r\nother=1\r\nsoutaddr=/p=q\r\n") << QStringList{}
                                         << "/p=q" << "" << "" << "200000";
    QTest::newRow("first of two wins") << QByteArray("soutaddr=first\r\nsoutaddr=second\r\n") << QStringList{}
                                       << "first" << "" << "" << "200000";
    // A lone LF and a lone CR both end a line. The quoted "a b" stays one source, so the list has
    // two entries.
    QTest::newRow("LF and CR line ends")
        << QByteArray("sourceaddrlist=\"a b\",c\nEdit1=kw\rexceptfile=/e\n") << QStringList{"a b", "c"} << ""
        << "/e" << "kw" << "200000";
    // sizeof counts the closing NUL of the literal as well, so one is taken off. The length must
    // be passed because a QByteArray made from the bare pointer would stop at the NUL in the
    // middle.
    static const char withNul[] = "soutaddr=x\r\n\0Edit1=y\r\n";
    // Edit1 stands after the NUL and must not be read, so the keyword stays empty.
    QTest::newRow("NUL ends the text") << QByteArray(withNul, sizeof withNul - 1) << QStringList{} << "x" << ""
                                       << "" << "200000";
}

void TWindowTest::settingsHandEdited() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, sources);
    QFETCH(QString, output);
    QFETCH(QString, exclusion);
    QFETCH(QString, keyword);
    QFETCH(QString, spin);
    TWindowFixture f;
    WriteFile(f.SettingsFile(), file);
    // Creating the window is enough to fill the fields from the file.
    TToolsFrm& frm = f.Create();
    QCOMPARE(frm.edtSourceAddr->Lines(), sources);
    QCOMPARE(frm.edtOutAddr->text(), output);
    QCOMPARE(frm.edtExceptFile->text(), exclusion);
    QCOMPARE(frm.Edit1->text(), keyword);
    QCOMPARE(frm.SpinEdit1->Text(), spin);
    // Lines the program does not know are gone after the next close.
    frm.show();
    f.presenter.answers.push_back(true);
    QVERIFY(frm.close());
    const QByteArray after = ReadFile(f.SettingsFile());
    QVERIFY(!after.contains("junk"));
    QVERIFY(!after.contains("other="));
}

void TWindowTest::settingsUnwritable() {
    TWindowFixture f;
    QVERIFY(QDir(f.Folder()).mkdir("tools-setting.ini"));  // a folder where the file would go
    TToolsFrm& frm = f.Open();
    frm.edtOutAddr->setText("/o.txt");
    // Only one answer is queued, for the exit question; the second box is a plain error message.
    f.presenter.answers.push_back(true);
    // The window closes although the settings could not be saved: the user is told, not held back.
    QVERIFY(frm.close());
    QVERIFY(!frm.isVisible());
    QCOMPARE(f.presenter.boxes.size(), std::size_t(2));  // the question, then that nothing was saved
    QCOMPARE(f.presenter.boxes[1].kind, TBox::Error);
    QVERIFY(QFileInfo(f.SettingsFile()).isDir());
}

void TWindowTest::exitQuestion_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes closes and saves") << true;
    QTest::newRow("No keeps the window and the file") << false;
}

void TWindowTest::exitQuestion() {
    QFETCH(bool, answer);
    TWindowFixture f;
    WriteFile(f.SettingsFile(), "soutaddr=/before.txt\r\n");
    TToolsFrm& frm = f.Open();
    frm.edtOutAddr->setText("/after.txt");
    f.presenter.answers.push_back(answer);
    // close() returns false when the window refuses the close event, so its result equals the
    // answer given.
    QCOMPARE(frm.close(), answer);
    QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(f.presenter.boxes[0].kind, TBox::Confirm);
    QCOMPARE(f.presenter.boxes[0].text, std::string("确认要退出吗？"));
    QCOMPARE(frm.isVisible(), !answer);
    // Yes replaces the file and adds the count shown in the window; No leaves the old bytes
    // untouched, although the output field was changed.
    QCOMPARE(ReadFile(f.SettingsFile()),
             answer ? QByteArray("soutaddr=/after.txt\r\ncount=200000\r\n") : QByteArray("soutaddr=/before.txt\r\n"));
}

// ------------------------------------------------------------ run behaviour

void TWindowTest::failedRunsSayWhy_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("exclusion");
    QTest::addColumn<QString>("firstLine");
    // The file the box has to name, relative to the test's folder.
    QTest::addColumn<QString>("path");
    QTest::newRow("output folder missing") << "Button9" << "missing/out.txt" << "" << QString::fromUtf8("保存时出错！")
                                           << "missing/out.txt";
    // The split names the file it could not write, the numbered out1.txt, not the out.txt from the
    // field.
    QTest::newRow("split file cannot be written")
        << "Button8" << "missing/out.txt" << "" << QString::fromUtf8("保存时出错！") << "missing/out1.txt";
    QTest::newRow("exclusion file missing") << "Button13" << "out.txt" << "none.txt"
                                            << QString::fromUtf8("无法读取排除地址文件！") << "none.txt";
}

void TWindowTest::failedRunsSayWhy() {
    QFETCH(QString, button);
    QFETCH(QString, output);
    QFETCH(QString, exclusion);
    QFETCH(QString, firstLine);
    QFETCH(QString, path);
    TWindowFixture f;
    f.WriteSources();
    TToolsFrm& frm = f.Open();
    f.FillPaths(frm);
    frm.edtOutAddr->setText(f.Path(output));
    if (!exclusion.isEmpty()) frm.edtExceptFile->setText(f.Path(exclusion));
    // Gives the split a valid size for its row; the other two rows do not depend on it.
    frm.SpinEdit1->SetText("2");
    // Both flags start at the failing value, so the checks below also prove that a box was shown.
    bool busyAtBox = true, enabledAtBox = false;
    f.presenter.onBox = [&](const TBox&) {
        busyAtBox = frm.Panel1->isVisible();
        enabledAtBox = frm.Button6->isEnabled();
    };
    Button(frm, button)->click();
    WaitForRun(frm);
    QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(f.presenter.boxes[0].kind, TBox::Error);
    const QStringList lines = TextLines(f.presenter.boxes[0].text);
    // Three lines: what failed, the full path, and the reason.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], firstLine);
    QCOMPARE(lines[1], QFileInfo(f.Path(path)).absoluteFilePath());
    QVERIFY(lines[2].size() > 1);  // the system's reason
    QVERIFY(!busyAtBox);
    QVERIFY(enabledAtBox);
    // A failed run leaves neither an output file nor a newly made folder behind.
    QCOMPARE(Entries(f.Folder()), (QStringList{"a.txt", "b.txt"}));
}

void TWindowTest::skippedSourcesListed() {
    TWindowFixture f;
    f.WriteSources();
    QVERIFY(QDir(f.Folder()).mkdir("folder"));
    TToolsFrm& frm = f.Open();
    const QString missing = f.Path("gone.txt"), folder = f.Path("folder");
    // One readable file, a missing one, a blank line, a folder, and the missing one again. The
    // blank line is not reported and the repeat is named once, so two sources end up in the list.
    frm.edtSourceAddr->SetLines({f.Path("a.txt"), missing, "", folder, missing});
    frm.edtOutAddr->setText(f.Path("out.txt"));
    frm.Button9->click();
    WaitForRun(frm);
    QCOMPARE(ReadFile(f.Path("out.txt")), QByteArray("carol@Y.com\r\nalice@x.com\r\nbob@w.net\r\n"));
    QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
    // Done, but with sources skipped: the warning icon.
    QCOMPARE(f.presenter.boxes[0].kind, TBox::Warning);
    const QStringList lines = TextLines(f.presenter.boxes[0].text);
    QCOMPARE(lines.size(), 5);  // the missing file listed twice is named once
    QCOMPARE(lines[0], QString::fromUtf8("整理完成！"));
    // The three lines read come from a.txt alone, and merging removes none of them.
    QCOMPARE(lines[1], QString::fromUtf8("读入 3 行，写出 3 行，去掉 0 行，写出 1 个文件。"));
    QCOMPARE(lines[2], QString::fromUtf8("以下源地址文件未能读取，已跳过："));
    // The reason after the colon comes from the system and differs between machines, so only its
    // presence is checked: the line must be longer than the path by the colon and at least two
    // more characters.
    QVERIFY2(lines[3].startsWith(missing + QString::fromUtf8("：")) && lines[3].size() > missing.size() + 2,
             qPrintable(lines[3]));
    QCOMPARE(lines[4], folder + QString::fromUtf8("：不是普通文件"));

    // A long list stops after twenty and says how many more there are.
    QStringList many;
    // Twenty-five names of files that do not exist, five more than the box lists.
    for (int i = 0; i < 25; ++i) many << f.Path(QStringLiteral("none%1.txt").arg(i));
    frm.edtSourceAddr->SetLines(many);
    frm.Button9->click();
    WaitForRun(frm);
    // None of them could be read: a stop box, the same list.
    QCOMPARE(f.presenter.boxes.back().kind, TBox::Error);
    const QStringList longer = TextLines(f.presenter.boxes.back().text);
    // Two heading lines, twenty names and one closing line make 23; the closing line counts the
    // remaining 25 - 20 = 5.
    QCOMPARE(longer.size(), 2 + 20 + 1);
    QCOMPARE(longer.front(), QString::fromUtf8("没有读到任何源地址文件，没有写出文件。"));
    QCOMPARE(longer.back(), QString::fromUtf8("……另有 5 个未列出."));
}

void TWindowTest::busyWhileRunning() {
    TWindowFixture f;
    f.WriteSources();
    TToolsFrm& frm = f.Open();
    f.FillPaths(frm);
    // The starting values are those that fail, so the test also fails if the timer never fires
    // during the run.
    bool panelShown = false, animating = false, anyEnabled = true, running = false;
    QTimer::singleShot(0, &frm, [&] {  // runs in the run's first pump
        panelShown = frm.Panel1->isVisible();
        animating = frm.Animate1->Active();
        running = frm.Running();
        // Cleared first, then set by any button still enabled, so a single forgotten one is
        // noticed.
        anyEnabled = false;
        for (QPushButton* b : RunControls(frm)) anyEnabled = anyEnabled || b->isEnabled();
    });
    frm.Button10->click();
    WaitForRun(frm);
    QVERIFY(running);
    QVERIFY(panelShown);
    QVERIFY(animating);
    QVERIFY(!anyEnabled);
    QVERIFY(frm.Panel1->isHidden());
    QVERIFY(!frm.Animate1->Active());
    for (QPushButton* b : RunControls(frm)) QVERIFY(b->isEnabled());
}

void TWindowTest::closeDuringRun_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes stops the run") << true;
    QTest::newRow("No lets it finish") << false;
}

void TWindowTest::closeDuringRun() {
    QFETCH(bool, answer);
    TWindowFixture f;
    // 9000 different addresses, each line ending in CR LF, so sorting changes their order but not
    // the total size, which the No branch relies on.
    QByteArray big;
    for (int i = 0; i < 9000; ++i) big += "user" + QByteArray::number(i) + "@example.com\r\n";
    WriteFile(f.Path("big.txt"), big);
    // Lets the Yes branch prove that a stopped run leaves an earlier output file as it was.
    WriteFile(f.Path("out.txt"), "earlier run\r\n");
    // The run waits until the exit question was answered (No) or the
    // window cancels it (Yes stops the run): whatever the machine's load,
    // the answer meets a run that has not ended.
    std::atomic<bool> answered{false};
    TToolsFrm& frm = f.Open(TBrowserMode::Absent, [&answered](const tidy::RunRequest& request) {
        // The cancel pointer is tested before use, as a request may come without one.
        const auto cancelled = [&request] { return request.cancel && request.cancel->load(); };
        // The limit keeps a broken exit path from hanging the test: after a minute the run goes
        // on, and the checks below fail instead. A steady clock is not moved by changes to the
        // system time.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!answered.load() && !cancelled() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The real work starts only now. After Yes it finds the cancel flag already set.
        return tidy::Run(request);
    });
    frm.edtSourceAddr->SetLines({f.Path("big.txt")});
    frm.edtOutAddr->setText(f.Path("out.txt"));
    f.presenter.answers.push_back(answer);
    bool runningWhenAsked = false;
    // Only the question is looked at. After No a completion box follows when the run is over, and
    // it would overwrite the flag with false.
    f.presenter.onBox = [&](const TBox& box) {
        if (box.kind == TBox::Confirm) runningWhenAsked = frm.Running();
    };
    QTimer::singleShot(0, &frm, [&] {  // arrives while the run waits
        frm.close();
        // Set after close() has returned, so the question has been answered before the waiting run
        // may go on.
        answered.store(true);
    });

    frm.Button7->click();
    WaitForRun(frm);

    QVERIFY(runningWhenAsked);
    QCOMPARE(f.presenter.boxes.front().kind, TBox::Confirm);
    // The question says what Yes does to the run.
    QCOMPARE(f.presenter.boxes.front().text, std::string("正在整理。退出将停止整理，不写出任何文件。确认要退出吗？"));
    QVERIFY(frm.Panel1->isHidden());
    for (QPushButton* b : RunControls(frm)) QVERIFY(b->isEnabled());
    if (answer) {
        QCOMPARE(f.presenter.boxes.size(), std::size_t(1));  // no completion message
        QVERIFY(!frm.isVisible());
        QCOMPARE(ReadFile(f.Path("out.txt")), QByteArray("earlier run\r\n"));
        // Stopping a run by closing still saves the settings, as any accepted close does.
        QVERIFY(ReadFile(f.SettingsFile()).startsWith("sourceaddrlist="));
        // No half-written or temporary file is left beside the old output.
        QCOMPARE(Entries(f.Folder()), (QStringList{"big.txt", "out.txt", "tools-setting.ini"}));
    } else {
        QCOMPARE(f.presenter.boxes.size(), std::size_t(2));
        QCOMPARE(TextLines(f.presenter.boxes[1].text)[0], QString::fromUtf8("整理完成！"));
        QVERIFY(frm.isVisible());
        // Comparing sizes is enough to show that no line was lost or doubled.
        QCOMPARE(ReadFile(f.Path("out.txt")).size(), big.size());
        // No settings file appears, because the window was not closed.
        QCOMPARE(Entries(f.Folder()), (QStringList{"big.txt", "out.txt"}));
    }
}

void TWindowTest::errorsInHandlersReported_data() {
    QTest::addColumn<int>("what");
    QTest::addColumn<QString>("text");
    // Running out of memory has a fixed text of its own instead of the exception's.
    QTest::newRow("out of memory") << 0 << QString::fromUtf8("内存不足.");
    // The text of other exceptions is shown with a full stop added: "disk on fire" becomes "disk
    // on fire."
    QTest::newRow("other error") << 1 << "disk on fire.";
}

void TWindowTest::errorsInHandlersReported() {
    QFETCH(int, what);
    QFETCH(QString, text);
    TWindowFixture f;
    bool fail = true;
    // Takes the place of the real run. It captures `fail` by reference so the second run can
    // succeed, and the return type is spelled out because `return {}` gives the compiler nothing
    // to deduce it from.
    TToolsFrm& frm = f.Open(TBrowserMode::Absent, [&](const tidy::RunRequest&) -> tidy::RunResult {
        if (fail) {
            if (what == 0) throw std::bad_alloc();
            throw std::runtime_error("disk on fire");
        }
        // An empty result counts as a finished run, which is all the second click needs.
        return {};
    });
    // The files need not exist, since the replaced run reads nothing; the fields only have to be
    // filled to get past the validation.
    frm.edtSourceAddr->setPlainText("/s.txt");
    frm.edtOutAddr->setText("/o.txt");
    bool busyAtBox = true;
    f.presenter.onBox = [&](const TBox&) { busyAtBox = frm.Panel1->isVisible(); };
    frm.Button9->click();
    WaitForRun(frm);
    QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(f.presenter.boxes[0].kind, TBox::Error);
    QCOMPARE(QString::fromStdString(f.presenter.boxes[0].text), text);
    QVERIFY(!busyAtBox);
    // An exception must not leave the buttons locked, or the second run could not be started.
    for (QPushButton* b : RunControls(frm)) QVERIFY(b->isEnabled());
    // The program goes on: the next run works.
    fail = false;
    frm.Button9->click();
    WaitForRun(frm);
    QCOMPARE(TextLines(f.presenter.boxes.back().text)[0], QString::fromUtf8("整理完成！"));
}

// The test class is declared in a .cpp file, so its moc file has to be included after it;
// otherwise the code for its meta-object would be missing when linking.
QUILLON_APP_TEST_MAIN(TWindowTest)
#include "window_test.moc"
