// The further treatments page, driven through the window: its controls,
// tab order and accessible names; clean with its options, report and file
// of removed lines, dedupe in input order and split by domain, each from
// its button, with the tidying page's sources and output and its checks;
// the choosers; the settings file; the busy indicator on this page.
#include <QAccessible>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <thread>

#include "WindowFixture.h"
#include "quillon/app/RzPageControl.h"
#include "quillon/app/SourceMemo.h"
#include "quillon/app/SpinEdit.h"
#include "quillon/lang/Panel.h"

namespace {

// Hidden files are listed too, so a leftover with a leading dot would show up in a comparison. The
// final sort orders names by character code, case included, which is the order the expected lists
// are written in: `out-@nodomain.txt` comes before `out-x.com.txt`.
QStringList Entries(const QString& dir) {
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

// A run that lasts until it is cancelled (or ten seconds); it keeps the
// request it was given and then says it started.
tidy::RunRequest gSeen;
// Set by the run and polled by the test. `gSeen` is a plain object, so a test may read it only
// after it has seen this flag true.
std::atomic<bool> gStarted{false};
// The order of the two stores matters: with the flag set first, a test could read `gSeen` while it
// is still being copied.
tidy::RunResult KeepAndRunUntilCancelled(const tidy::RunRequest& request) {
    gSeen = request;
    gStarted.store(true);
    return RunUntilCancelled(request);
}

// Five lines, one for each thing clean deals with: an address in blanks and angle brackets with
// capitals in its domain, a line without @, a role address, a misspelt domain and a disposable
// one. The counts in the expected boxes follow from these.
const QByteArray kMessy =
    " Alice <alice@Example.COM>\r\nnot an address\r\ninfo@x.com\r\nbob@gmial.com\r\nuser@mailinator.com\r\n";

}  // namespace

// Tests of the page from its static layout up to a cancelled run. Each test makes its own
// TWindowFixture, while `gSeen` and `gStarted` belong to the whole file and have to be reset by
// the test that waits on them.
class TMorePageTest : public QObject {
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void theFourthPage();
    void tabOrder();
    void accessibleNames();

    void runs_data();
    void runs();
    void checksTheTidyingPagesFields_data();
    void checksTheTidyingPagesFields();
    void choosers_data();
    void choosers();

    void settingsRoundTrip();
    void olderSettingsFile();

    void busyIndicatorOnThisPage();
};

void TMorePageTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");
    // The object name doubles as the row's name, so a failure names its control. The four numbers
    // of a place are x, y, width and height within the page.
    auto row = [](const char* name, const char* kind, const char* text, QRect place) {
        QTest::newRow(name) << name << kind << QString::fromUtf8(text) << place;
    };
    row("Label25", "QLabel", "说明：本页使用“整理”页的源地址和输出地址。", {22, 14, 264, 12});
    row("Label26", "QLabel", "1.", {22, 45, 12, 12});
    row("Button16", "QPushButton", "清理后输出", {37, 40, 135, 23});
    row("Label27", "QLabel", "整理每个地址的格式，域名改为规范形式，去掉不是地址的行", {177, 46, 324, 12});
    row("CheckBox1", "QCheckBox", "纠正拼错的域名（如 gmial.com）", {37, 68, 300, 19});
    row("CheckBox2", "QCheckBox", "去掉角色邮箱（如 info@、admin@）", {37, 89, 300, 19});
    row("CheckBox3", "QCheckBox", "去掉一次性邮箱的域名", {37, 110, 300, 19});
    row("Label28", "QLabel", "报告文件（留空则不写）", {37, 141, 132, 12});
    row("edtReportFile", "QLineEdit", "", {172, 137, 318, 20});
    row("Button17", "QPushButton", "选报告(&P)", {492, 135, 70, 23});
    row("Label29", "QLabel", "2.", {22, 183, 12, 12});
    row("Button18", "QPushButton", "按原顺序去重输出", {37, 178, 135, 23});
    row("Label30", "QLabel", "每个地址只保留第一次出现的，按读入的顺序输出", {177, 184, 264, 12});
    row("Label31", "QLabel", "3.", {22, 211, 12, 12});
    row("Button19", "QPushButton", "按域名分割输出", {37, 206, 135, 23});
    row("Label32", "QLabel", "每个域名一个文件，放在输出地址旁边，如 out-example.com.txt", {177, 212, 348, 12});
    row("Label33", "QLabel", "去掉的地址写入", {22, 246, 84, 12});
    row("edtRemovedFile", "QLineEdit", "", {22, 261, 468, 20});
    row("Button20", "QPushButton", "选文件(&F)", {492, 259, 70, 23});
    row("Label34", "QLabel", "说明：清理和按原顺序去重时写入，留空则不写。", {22, 286, 264, 12});
}

void TMorePageTest::controls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    TWindowFixture f;
    TToolsFrm& frm = f.Create();
    auto* w = frm.findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget(), frm.TabSheet11);
    // `inherits` goes by class name and accepts subclasses, so a control may be a specialised
    // QLabel or QLineEdit; on failure the actual class is printed.
    QVERIFY2(w->inherits(kind.toLatin1()), w->metaObject()->className());
    QCOMPARE(w->pos(), place.topLeft());
    // `family()` gives the family that was asked for, not the one the system found, so this holds
    // on a machine without the font.
    QCOMPARE(w->font().family(), QString::fromUtf8("宋体"));
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // A label may be larger than designed, since its size depends on the font in use, but
        // never smaller; its corner is fixed by the position check above. Other controls must
        // match their size exactly.
        QVERIFY(label->width() >= place.width() && label->height() >= place.height());  // fitted to its text
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    } else {
        QCOMPARE(w->size(), place.size());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->text(), text);
        if (auto* e = qobject_cast<QLineEdit*>(w)) QCOMPARE(e->text(), text);
    }
    if (auto* box = qobject_cast<QCheckBox*>(w)) QVERIFY(!box->isChecked());  // off until chosen
}

// After the three designed pages, which keep their places and names.
void TMorePageTest::theFourthPage() {
    // Pages count from 0, so index 3 is the fourth. The window still opens on the tidying page,
    // `TabSheet1`.
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    QCOMPARE(frm.RzPageControl1->indexOf(frm.TabSheet11), 3);
    QCOMPARE(frm.TabSheet11->objectName(), QStringLiteral("TabSheet11"));
    QCOMPARE(frm.RzPageControl1->tabText(3), QString::fromUtf8("更多整理"));
    QCOMPARE(frm.RzPageControl1->currentWidget(), frm.TabSheet1);
    // The page's note is green, as the notes of the tidying page.
    QCOMPARE(frm.Label25->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QCOMPARE(frm.Label34->palette().color(QPalette::WindowText), QColor(0, 128, 0));
}

void TMorePageTest::tabOrder() {
    TWindowFixture f;
    TToolsFrm& frm = f.Create();
    const QStringList expected{"Button16", "CheckBox1", "CheckBox2", "CheckBox3",      "edtReportFile",
                               "Button17", "Button18",  "Button19",  "edtRemovedFile", "Button20"};
    QStringList seen;
    QWidget* w = frm.Button16;
    // The focus chain is a ring through the whole window, so walking on from Button16 leads back
    // to it. Widgets not in `expected` are passed over, and what remains must come in the listed
    // order. The check sits at the end because the walk starts on its own stopping point.
    do {
        if (expected.contains(w->objectName()) && !seen.contains(w->objectName())) seen << w->objectName();
        w = w->nextInFocusChain();
    } while (w != frm.Button16);
    QCOMPARE(seen, expected);
    for (const QString& name : expected) {
        auto* control = frm.findChild<QWidget*>(name);
        // The chain also holds widgets that Tab skips, so a place in it does not prove that the
        // control can be reached by keyboard.
        QVERIFY2(control->focusPolicy() & Qt::TabFocus, qPrintable(name));
    }
}

void TMorePageTest::accessibleNames() {
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    // A button's name is its caption without the mnemonic mark: `选报告(&P)` is announced as
    // `选报告(P)`. The two edit fields have no caption, and their names are the texts of Label28 and
    // Label33.
    const std::pair<QWidget*, const char*> controls[] = {
        {frm.Button16, "清理后输出"},
        {frm.CheckBox1, "纠正拼错的域名（如 gmial.com）"},
        {frm.CheckBox2, "去掉角色邮箱（如 info@、admin@）"},
        {frm.CheckBox3, "去掉一次性邮箱的域名"},
        {frm.edtReportFile, "报告文件（留空则不写）"},
        {frm.Button17, "选报告(P)"},
        {frm.Button18, "按原顺序去重输出"},
        {frm.Button19, "按域名分割输出"},
        {frm.edtRemovedFile, "去掉的地址写入"},
        {frm.Button20, "选文件(F)"}};
    for (const auto& [w, name] : controls) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), QString::fromUtf8(name));
    }
}

// ---------------------------------------------------------------- the runs

void TMorePageTest::runs_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("options");  // clean's three check boxes, one bit each
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("removed");
    // Sorted as `Entries` returns them, because `contents` is matched to this list by index.
    QTest::addColumn<QStringList>("files");  // every file of the folder afterwards, but the source
    QTest::addColumn<QByteArrayList>("contents");  // of the first files; the report's first line
    QTest::addColumn<QStringList>("box");
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    // Five lines are read, the one without @ is dropped and four are written. The box counts lines
    // in its summary but reasons below it: the Alice line is one rewritten line and appears under
    // two reasons, the stripped wrapping and the lowered domain.
    QTest::newRow("clean, no option, no files")
        << "Button16" << kMessy << 0 << "" << "   "
        << QStringList{"out.txt"}
        << QByteArrayList{"alice@example.com\r\ninfo@x.com\r\nbob@gmial.com\r\nuser@mailinator.com\r\n"}
        << QStringList{u("整理完成！"), u("读入 5 行，写出 4 行，去掉 1 行，写出 1 个文件。"), u("改写 1 行，丢弃 1 行："),
                       u("去掉空白、引号、mailto: 等外层：1 行"), u("域名改为小写：1 行"), u("丢弃：没有 @：1 行")};
    // 7 is 1 + 2 + 4, all three boxes. The Alice line and the gmial.com line are rewritten; the
    // line without @, the role address and the disposable one are dropped, so 5 - 3 = 2 lines are
    // written. The third file is the report.
    QTest::newRow("clean, every option, report and removed lines")
        << "Button16" << kMessy << 7 << "report.tsv" << "removed.txt"
        << QStringList{"out.txt", "removed.txt", "report.tsv"}
        << QByteArrayList{"alice@example.com\r\nbob@gmail.com\r\n",
                          "not an address\r\ninfo@x.com\r\nuser@mailinator.com\r\n", "line\tsource\toriginal\tresult\treason"}
        << QStringList{u("整理完成！"), u("读入 5 行，写出 2 行，去掉 3 行，写出 3 个文件。"), u("改写 2 行，丢弃 3 行："),
                       u("去掉空白、引号、mailto: 等外层：1 行"), u("域名改为小写：1 行"), u("纠正拼错的域名：1 行"),
                       u("丢弃：没有 @：1 行"), u("丢弃：角色邮箱：1 行"), u("丢弃：一次性邮箱域名：1 行")};
    QTest::newRow("clean, roles only")
        << "Button16" << kMessy << 2 << "" << ""
        << QStringList{"out.txt"}
        << QByteArrayList{"alice@example.com\r\nbob@gmial.com\r\nuser@mailinator.com\r\n"}
        << QStringList{u("整理完成！"), u("读入 5 行，写出 3 行，去掉 2 行，写出 1 个文件。"), u("改写 1 行，丢弃 2 行："),
                       u("去掉空白、引号、mailto: 等外层：1 行"), u("域名改为小写：1 行"), u("丢弃：没有 @：1 行"),
                       u("丢弃：角色邮箱：1 行")};
    const QByteArray repeats = "b@x.com\r\nA@x.com\r\nB@X.com\r\nc@y.org\r\na@x.com\r\n";
    // All options are on and a report is named, yet no report.tsv is expected and the box lists no
    // reasons: those fields belong to clean alone. Only the file of removed lines is shared with
    // dedupe.
    QTest::newRow("dedupe in input order, removed lines")
        << "Button18" << repeats << 7 << "report.tsv" << "removed.txt"
        << QStringList{"out.txt", "removed.txt"}
        << QByteArrayList{"b@x.com\r\nA@x.com\r\nc@y.org\r\n", "B@X.com\r\na@x.com\r\n"}
        << QStringList{u("整理完成！"), u("读入 5 行，写出 3 行，去掉 2 行，写出 2 个文件。")};
    // A field holding only a blank and a tab counts as empty, so no file of removed lines is
    // written.
    QTest::newRow("dedupe in input order, no removed file")
        << "Button18" << repeats << 0 << "" << " \t"
        << QStringList{"out.txt"} << QByteArrayList{"b@x.com\r\nA@x.com\r\nc@y.org\r\n"}
        << QStringList{u("整理完成！"), u("读入 5 行，写出 3 行，去掉 2 行，写出 1 个文件。")};
    QTest::newRow("split by domain")
        << "Button19" << QByteArray("b@x.com\r\nc@Y.org\r\nnone\r\na@X.COM\r\n") << 7 << "report.tsv" << "removed.txt"
        << QStringList{"out-@nodomain.txt", "out-x.com.txt", "out-y.org.txt"}
        << QByteArrayList{"none\r\n", "b@x.com\r\na@X.COM\r\n", "c@Y.org\r\n"}
        << QStringList{u("整理完成！"), u("读入 4 行，写出 4 行，去掉 0 行，写出 3 个文件。")};
}

void TMorePageTest::runs() {
    QFETCH(QString, button);
    QFETCH(QByteArray, source);
    QFETCH(int, options);
    QFETCH(QString, report);
    QFETCH(QString, removed);
    QFETCH(QStringList, files);
    QFETCH(QByteArrayList, contents);
    QFETCH(QStringList, box);
    TWindowFixture f;
    // The source lies in a subfolder, which `Entries` does not list, so the folder's listing can
    // be compared with the run's output alone.
    QVERIFY(QDir(f.Folder()).mkdir("src"));
    WriteFile(f.Path("src/list.txt"), source);
    TToolsFrm& frm = f.Open();
    frm.RzPageControl1->setCurrentWidget(frm.TabSheet11);
    // The tidying page's fields; its split size plays no part in a split
    // by domain.
    frm.edtSourceAddr->SetLines({f.Path("src/list.txt")});
    frm.edtOutAddr->setText(f.Path("out.txt"));
    frm.SpinEdit1->SetText("0");
    frm.CheckBox1->setChecked(options & 1);
    frm.CheckBox2->setChecked(options & 2);
    frm.CheckBox3->setChecked(options & 4);
    // A blank entry goes in untouched, because joining it to the folder would turn it into a real
    // path and the row would no longer test a blank field.
    frm.edtReportFile->setText(report.trimmed().isEmpty() ? report : f.Path(report));
    frm.edtRemovedFile->setText(removed.trimmed().isEmpty() ? removed : f.Path(removed));
    // Records whether the indicator is still up at the moment the box appears; it has to be gone
    // by then. The flag starts false and would stay so without a box, which is why exactly one box
    // is required first.
    bool busyHere = false;
    f.presenter.onBox = [&](const TBox&) { busyHere = frm.Panel1->isVisible(); };

    frm.findChild<QPushButton*>(button)->click();
    WaitForRun(frm);

    QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(f.presenter.boxes[0].kind, TBox::Info);
    QCOMPARE(TextLines(f.presenter.boxes[0].text), box);
    QVERIFY(!busyHere);
    QCOMPARE(Entries(f.Folder()), files);
    // Only the first line of the report is compared, up to its carriage return; the other files
    // must match byte for byte, line ends included.
    for (int i = 0; i < contents.size(); ++i) {
        const QByteArray bytes = ReadFile(f.Path(files[i]));
        if (files[i].endsWith(".tsv"))
            QCOMPARE(bytes.left(bytes.indexOf('\r')), contents[i]);
        else
            QCOMPARE(bytes, contents[i]);
    }
    // One heading and one line for each source line: in the row with a report all five are either
    // rewritten (2) or dropped (3).
    if (files.contains("report.tsv")) QCOMPARE(ReadFile(f.Path("report.tsv")).count('\n'), 1 + 5);
    // A run must leave its source as it was.
    QCOMPARE(ReadFile(f.Path("src/list.txt")), source);
}

void TMorePageTest::checksTheTidyingPagesFields_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("sources");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    for (const char* b : {"Button16", "Button18", "Button19"}) {
        // `OUT` and `SRC` stand for paths that are known only once the test has its folder; any
        // other text goes into the field as written. Three buttons with three cases each make nine
        // rows.
        QTest::addRow("%s, blank source", b) << b << " \n" << "OUT" << u("源地址地址为空！");
        QTest::addRow("%s, blank output", b) << b << "SRC" << "  " << u("输出地址为空！");
        // Both faults are told in a single box, the source first, with a bare carriage return
        // between them.
        QTest::addRow("%s, both blank", b) << b << "" << "" << u("源地址地址为空！\r输出地址为空！");
    }
}

// The same boxes as the tidying page's buttons, and nothing written.
void TMorePageTest::checksTheTidyingPagesFields() {
    QFETCH(QString, button);
    QFETCH(QString, sources);
    QFETCH(QString, output);
    QFETCH(QString, message);
    TWindowFixture f;
    f.WriteSources();
    TToolsFrm& frm = f.Open();
    frm.edtSourceAddr->setPlainText(sources == "SRC" ? f.Path("a.txt") : sources);
    frm.edtOutAddr->setText(output == "OUT" ? f.Path("out.txt") : output);
    // Both optional files are named, so a run that started in spite of the failed check could
    // leave them behind and the listing below would show it.
    frm.edtRemovedFile->setText(f.Path("removed.txt"));
    frm.edtReportFile->setText(f.Path("report.tsv"));
    frm.findChild<QPushButton*>(button)->click();
    // The fields are checked within the click itself, so the box is already there and there is no
    // run to wait for.
    QVERIFY(!frm.Running());
    QCOMPARE(f.presenter.Shown(), std::vector<std::string>{"info:" + message.toStdString()});
    QCOMPARE(Entries(f.Folder()), (QStringList{"a.txt", "b.txt"}));
}

void TMorePageTest::choosers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("kind");
    QTest::newRow("report") << "Button17" << "edtReportFile" << int(TFileChooser::Kind::SaveReport);
    QTest::newRow("removed lines") << "Button20" << "edtRemovedFile" << int(TFileChooser::Kind::SaveRemoved);
}

// The name as chosen, made absolute, its extension kept; cancelling keeps
// what the field holds.
void TMorePageTest::choosers() {
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(int, kind);
    TWindowFixture f;
    TToolsFrm& frm = f.Open();
    auto* edit = frm.findChild<QLineEdit*>(field);
    edit->setText("before");
    // The chooser hands back two names although the field holds one path: the first is taken and
    // the second ignored. The empty answer queued after it plays a cancelled dialog.
    f.chooser.answers.push_back(QStringList{"/d/mail/changes.tsv", "/d/other.txt"});
    f.chooser.answers.push_back(std::nullopt);
    frm.findChild<QPushButton*>(button)->click();
    QCOMPARE(edit->text(), QStringLiteral("/d/mail/changes.tsv"));
    frm.findChild<QPushButton*>(button)->click();
    QCOMPARE(edit->text(), QStringLiteral("/d/mail/changes.tsv"));
    // Both clicks must ask for the same kind, the cancelled one included.
    QCOMPARE(f.chooser.asked, (std::vector<TFileChooser::Kind>(2, TFileChooser::Kind(kind))));
    // Choosing a name only fills the field; the file is not created.
    QVERIFY(!QFileInfo::exists(edit->text()));
}

// ------------------------------------------------------------ the settings

void TMorePageTest::settingsRoundTrip() {
    TWindowFixture f;
    {
        // The reference is kept to this block because the same fixture makes a second window
        // below, which must get its values from the settings file.
        TToolsFrm& frm = f.Open();
        frm.edtOutAddr->setText("/o/out.txt");
        frm.CheckBox1->setChecked(true);
        frm.CheckBox3->setChecked(true);
        // The value itself holds an equals sign, a comma and quotes. It must come back whole, so a
        // line is split at its first `=` only.
        frm.edtReportFile->setText("/r/a=b, \"c\".tsv");
        // A line break in the value would otherwise add a second `removedfile` line to the file.
        // Only the part before the break is saved and loaded.
        frm.edtRemovedFile->setText("/r/removed.txt\nremovedfile=/evil");
        f.presenter.answers.push_back(true);
        QVERIFY(frm.close());
    }
    // After the design's five keys, an option only when it is on.
    QCOMPARE(ReadFile(f.SettingsFile()),
             QByteArray("soutaddr=/o/out.txt\r\ncount=200000\r\nfixdomains=1\r\ndropdisposable=1\r\n"
                        "reportfile=/r/a=b, \"c\".tsv\r\nremovedfile=/r/removed.txt\r\n"));
    TToolsFrm& again = f.Create();
    QVERIFY(again.CheckBox1->isChecked());
    // CheckBox2 was never ticked, so the file has no line for it, and a missing key has to load as
    // off.
    QVERIFY(!again.CheckBox2->isChecked());
    QVERIFY(again.CheckBox3->isChecked());
    QCOMPARE(again.edtReportFile->text(), QStringLiteral("/r/a=b, \"c\".tsv"));
    QCOMPARE(again.edtRemovedFile->text(), QStringLiteral("/r/removed.txt"));
    QCOMPARE(again.edtOutAddr->text(), QStringLiteral("/o/out.txt"));
}

// A settings file of the design's five keys loads as before, the new
// fields empty and the options off; unknown keys and values other than 1
// change nothing, and unknown keys are gone after the next close.
void TMorePageTest::olderSettingsFile() {
    TWindowFixture f;
    WriteFile(f.SettingsFile(), "sourceaddrlist=/a.txt\r\nsoutaddr=/o.txt\r\nexceptfile=/e.txt\r\ncount=7\r\n"
                                "Edit1=kw\r\nfutureoption=1\r\nDROPROLES=yes\r\nfixdomains= 1 \r\n");
    TToolsFrm& frm = f.Open();
    QCOMPARE(frm.edtSourceAddr->Lines(), QStringList{"/a.txt"});
    QCOMPARE(frm.edtOutAddr->text(), QStringLiteral("/o.txt"));
    QCOMPARE(frm.edtExceptFile->text(), QStringLiteral("/e.txt"));
    QCOMPARE(frm.SpinEdit1->Text(), QStringLiteral("7"));
    QCOMPARE(frm.Edit1->text(), QStringLiteral("kw"));
    QVERIFY(frm.CheckBox1->isChecked());  // blanks around the 1 are no matter
    QVERIFY(!frm.CheckBox2->isChecked());
    QVERIFY(!frm.CheckBox3->isChecked());
    QVERIFY(frm.edtReportFile->text().isEmpty());
    QVERIFY(frm.edtRemovedFile->text().isEmpty());
    f.presenter.answers.push_back(true);
    QVERIFY(frm.close());
    const QByteArray after = ReadFile(f.SettingsFile());
    QVERIFY(!after.contains("futureoption"));
    QVERIFY(!after.contains("DROPROLES"));
    // The value read as ` 1 ` is written back as plain `1`, after the design's keys. Matching the
    // very end of the file also shows that no line follows for the options that are off or the
    // fields that are empty.
    QVERIFY(after.endsWith("Edit1=kw\r\nfixdomains=1\r\n"));
}

// ------------------------------------------------------------- a run here

// A run from this page shows the busy indicator here, at its place on the
// tidying page, over no control; every run button of both pages is off,
// the focus is on 取消, and Escape cancels. A later run from the tidying
// page shows it there again.
void TMorePageTest::busyIndicatorOnThisPage() {
    TWindowFixture f;
    // The substitute run goes on until it is cancelled, which leaves time to examine the window
    // while the indicator is up.
    TToolsFrm& frm = f.Open(TBrowserMode::Absent, &KeepAndRunUntilCancelled);
    frm.activateWindow();
    // Focus is checked and keys are sent below, and an application has a focus widget only while
    // one of its windows is active.
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    f.WriteSources();
    f.FillPaths(frm);
    frm.RzPageControl1->setCurrentWidget(frm.TabSheet11);
    // Just one of the three boxes is ticked, so a mix-up between the boxes and the request's
    // fields would show in the check of `gSeen`.
    frm.CheckBox2->setChecked(true);
    frm.Button16->setFocus();
    // Cleared before the click: a `true` left from an earlier run would let the wait below pass at
    // once, and `gSeen` would be read too early.
    gStarted.store(false);
    frm.Button16->click();
    QVERIFY(frm.Running());
    // The click returns while the run is still going, so the request is looked at only after the
    // run has said that it started.
    QTRY_VERIFY(gStarted.load());
    QCOMPARE(gSeen.treatment, tidy::Treatment::Clean);
    QVERIFY(gSeen.dropRoles && !gSeen.fixDomains && !gSeen.dropDisposable);
    QCOMPARE(gSeen.sources, (std::vector<std::string>{U8(f.Path("a.txt")), U8(f.Path("b.txt"))}));
    // The indicator is one panel that moves between pages by changing its parent. Its position is
    // relative to that parent, so the same point means the same place on either page.
    QCOMPARE(frm.Panel1->parentWidget(), frm.TabSheet11);
    QCOMPARE(frm.Panel1->pos(), QPoint(362, 380));
    QVERIFY(frm.Panel1->isVisible());
    // Only direct children are compared, since geometries share a coordinate system only among
    // widgets of one parent.
    for (QWidget* w : frm.TabSheet11->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != frm.Panel1 && !w->isHidden())
            QVERIFY2(!w->geometry().intersects(frm.Panel1->geometry()), qPrintable(w->objectName()));
    // This covers the push buttons of the whole window, so those of the other pages must be off as
    // well, choosers included.
    for (QPushButton* b : frm.findChildren<QPushButton*>())
        QCOMPARE(b->isEnabled(), b == frm.btnCancel);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frm.btnCancel));
    // The key goes to whichever widget has the focus, as a user's would, so this also depends on
    // the focus having moved to the cancel button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!frm.Running());
    QCOMPARE(f.presenter.Shown(), (std::vector<std::string>{"info:整理已取消，没有写出文件。"}));
    // After the run the focus returns to the button that started it.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frm.Button16));

    frm.RzPageControl1->setCurrentWidget(frm.TabSheet1);
    // This run starts from the other page without a new window, so the panel has to move back from
    // `TabSheet11`.
    frm.Button9->click();
    QCOMPARE(frm.Panel1->parentWidget(), frm.TabSheet1);
    QVERIFY(frm.Panel1->isVisible());
    frm.btnCancel->click();
    // Waiting for the end keeps the run from outlasting the window and the fixture, which go when
    // this function returns.
    QTRY_VERIFY(!frm.Running());
}

QUILLON_APP_TEST_MAIN(TMorePageTest)
#include "more_page_test.moc"
