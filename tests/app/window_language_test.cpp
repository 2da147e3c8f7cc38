// The main window's start-up with the language file and its exit question.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <set>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "quillon/app/RzPageControl.h"
#include "quillon/core/IniFile.h"
#include "quillon/lang/Language.h"

namespace {

// The families that tell the two states apart: a window that took up a language file has
// kDefaultFamily, one that kept its designed texts has kSongTi.
const QString kDefaultFamily = QStringLiteral("MS Sans Serif");
const QString kSongTi = QString::fromUtf8("宋体");
// QUILLON_TEST_DATA must be a string literal, since it is joined to the path by literal
// concatenation.
const QString kFixture = QStringLiteral(QUILLON_TEST_DATA "/lang/ToolsBig5.ini");

QString S(const std::string& s) { return QString::fromStdString(s); }

// The keys of the fixture's section, read as lines "key=value".
std::set<std::string> FixtureKeys() {
    QFile f(kFixture);
    // An unreadable fixture gives an empty set, which the caller has to check for.
    if (!f.open(QIODevice::ReadOnly)) return {};
    std::set<std::string> keys;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Needing a '=' past the first column drops the section header, blank lines and lines
        // without a key. "BefExit=..." has it at 7, so the key is the first 7 bytes.
        if (eq > 0 && !line.startsWith(';')) keys.insert(line.left(eq).trimmed().toStdString());
    }
    return keys;
}

// A set sorts by name, so it compares directly with FixtureKeys, but the order of registration is
// lost; that is checked through the tags.
std::set<std::string> NamesOf(const TeLanguage& table) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < table.Names().Count(); ++i) names.emplace(table.Names()[i]);
    return names;
}

// A control key "Parent.Name" and what it stands for in the window.
struct KeyedControl {
    std::string key;
    QWidget* widget;
    QTabWidget* pages;  // set when the control is a page of it
};

// Splits each key at its first dot and looks the widget up by the name after it. A widget that
// isn't found stays in the list as null, so that the caller can name its key. The result follows
// the sorted keys, so two windows asked with the same keys give lists that match index by index.
std::vector<KeyedControl> ControlsOf(const TToolsFrm& frm, const std::set<std::string>& keys) {
    std::vector<KeyedControl> out;
    for (const std::string& key : keys) {
        const std::size_t dot = key.find('.');
        if (dot == std::string::npos) continue;  // a message text or FormCaption
        const QString parent = S(key.substr(0, dot)), name = S(key.substr(dot + 1));
        auto* w = frm.findChild<QWidget*>(name);
        auto* pages = w ? frm.findChild<QTabWidget*>(parent) : nullptr;
        // A widget may sit somewhere inside a tab widget without being one of its pages; its
        // caption is then its own, not a tab's.
        if (pages && pages->indexOf(w) < 0) pages = nullptr;
        out.push_back({key, w, pages});
    }
    return out;
}

// Pages come first because their caption is on the tab, not on the page widget.
QString CaptionOf(const KeyedControl& c) {
    if (c.pages) return c.pages->tabText(c.pages->indexOf(c.widget));
    if (auto* label = qobject_cast<QLabel*>(c.widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) return button->text();
    return QStringLiteral("<no caption>");
}

// The notice mode has every control of the update page but no browser.
constexpr TBrowserMode kMode = TBrowserMode::Notice;

enum Place { NoFile, BesideExe, InCurrentDirOnly, DirectoryBesideExe };
// Emptied is the state of a file that was found but lacks the key: the text becomes empty and does
// not fall back to the designed one.
enum Expect { Designed, Emptied, Translated };

}  // namespace

// Checks which texts and fonts the window ends up with, depending on where a language file lies
// and what it holds. One test compares the registered names with the fixture; the other builds a
// window for each data row, compares it with one made before the file existed, then closes it
// twice to see the question asked.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { savedCwd_ = QDir::currentPath(); }
    // Qt Test runs this after each data row, failed ones too, so the process-wide current
    // directory never leaks into the next row.
    void cleanup() { QDir::setCurrent(savedCwd_); }

    // The fixture holds every text the window registers, no more.
    void fixtureHoldsEveryKeyOfTheWindow() {
        TWindowFixture f;
        TToolsFrm& frm = f.Create(kMode);
        const std::set<std::string> fixture = FixtureKeys();
        QVERIFY(!fixture.empty());
        QCOMPARE(NamesOf(*frm.Language()), fixture);
        for (const KeyedControl& c : ControlsOf(frm, fixture)) QVERIFY2(c.widget, c.key.c_str());

        // A tag is the index of the text, so tags show the order of registration:
        // the captions, the window caption, the ten texts in order, then the window's own.
        const TStringList& names = frm.Language()->Names();
        // Gives -1 for a name that isn't registered.
        auto tagOf = [&](const char* name) {
            std::ptrdiff_t i = -1;
            return names.Find(name, i) ? names.Tag(i) : -1;
        };
        const char* order[] = {"FormCaption", "DisCap",    "ConCap",    "ConnErr", "Unit",    "TextFile",
                               "SaveErr",     "FileExist", "BefDel",    "BefDelAll", "BefExit", "SkipSrc",
                               "SkipMore",    "ExceptErr", "ReadErr",   "SettingsErr", "QtLocale",
                               "NoSrcErr",    "CancelMsg", "DoneCounts", "NulSrc",      "BefExitRun",
                               "NulHead",     "CleanCounts", "ReasonCount", "ReasonUnwrapped", "ReasonDomainDot",
                               "ReasonDomainCase", "ReasonIdn", "ReasonFixedDomain", "ReasonBadEncoding",
                               "ReasonNoAt",  "ReasonManyAt", "ReasonBadLocal", "ReasonBadDomain", "ReasonTooLong",
                               "ReasonBlank", "ReasonRole", "ReasonDisposable", "ErrNoEnt", "ErrAccess",
                               "ErrIsDir",    "ErrNoSpace", "ErrReadOnly", "ErrNoMem", "ErrIo", "ErrNameTooLong",
                               "ErrTooManyFiles", "ErrNotFile"};
        // Each tag must be one more than the tag before: with 60 tags ahead of FormCaption it has
        // 60, DisCap 61 and ErrNotFile, the last of the 49, 108.
        for (std::size_t i = 1; i < std::size(order); ++i) QCOMPARE(tagOf(order[i]), tagOf(order[i - 1]) + 1);
        // Closes the list at its end: a text registered after the last one here would raise the
        // count and fail. A new text therefore needs a place in this list and a line in the
        // fixture.
        QCOMPARE(tagOf(order[std::size(order) - 1]) + 1, static_cast<std::int32_t>(names.Count()));
        QCOMPARE(S(frm.Language()->GetText("FileExist")), QString::fromUtf8("文件[%s]已存在，确认要覆盖吗？"));
    }

    void startUpAndExitQuestion_data() {
        // The enums travel as int, and the column names and types must match the QFETCH lines of
        // the test.
        QTest::addColumn<int>("place");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("expect");
        QTest::addColumn<QString>("question");

        QFile f(kFixture);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray fixture = f.readAll();
        const QString designed = QString::fromUtf8("确认要退出吗？");
        QTest::newRow("no language file") << int(NoFile) << QByteArray() << int(Designed) << designed;
        QTest::newRow("only BefExit") << int(BesideExe) << QByteArray("[ToolsFrm]\nBefExit=確定要結束嗎？\n")
                                      << int(Emptied) << QString::fromUtf8("確定要結束嗎？");
        // Even the exit question is empty here, yet it must still be asked.
        QTest::newRow("empty file") << int(BesideExe) << QByteArray() << int(Emptied) << QString();
        QTest::newRow("in the current directory only")
            << int(InCurrentDirOnly) << fixture << int(Designed) << designed;
        QTest::newRow("a directory of that name") << int(DirectoryBesideExe) << QByteArray() << int(Designed) << designed;
        QTest::newRow("every key") << int(BesideExe) << fixture << int(Translated)
                                   << QString::fromUtf8("確定要結束嗎？");
    }

    void startUpAndExitQuestion() {
        QFETCH(int, place);
        QFETCH(QByteArray, file);
        QFETCH(int, expect);
        QFETCH(QString, question);

        TWindowFixture f;
        // The designed window, for the captions to compare with: made
        // before there is any language file.
        const auto designed = std::make_unique<TToolsFrm>(f.Env(kMode));

        QTemporaryDir cwd;
        QVERIFY(cwd.isValid());
        QVERIFY(QDir::setCurrent(cwd.path()));
        const QString name = QStringLiteral("ToolsBig5.ini");
        // The file has to be in place before Create, as the window takes its texts while it is
        // made. NoFile matches none of these lines.
        if (place == BesideExe) WriteFile(f.Path(name), file);
        if (place == InCurrentDirOnly) WriteFile(cwd.filePath(name), file);
        if (place == DirectoryBesideExe) QVERIFY(QDir(f.Folder()).mkdir(name));
        TToolsFrm& frm = f.Create(kMode);

        const std::set<std::string> keys = NamesOf(*designed->Language());
        const TIniFile fixture(kFixture.toStdString());
        const std::vector<KeyedControl> controls = ControlsOf(frm, keys);
        const std::vector<KeyedControl> designedControls = ControlsOf(*designed, keys);
        QCOMPARE(controls.size(), std::size_t{60});  // 41 designed, 19 on the further treatments page
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const KeyedControl& c = controls[i];
            QVERIFY2(c.widget, c.key.c_str());
            // Stays empty for Emptied; QCOMPARE treats a null and an empty QString as equal.
            QString want;
            if (expect == Designed) want = CaptionOf(designedControls[i]);
            if (expect == Translated) want = S(fixture.ReadString("ToolsFrm", c.key, "<missing>"));
            QCOMPARE(CaptionOf(c), want);
            // Compares two truths, so a wrong font fails in both directions.
            QCOMPARE(c.widget->font().family() == kDefaultFamily, expect != Designed);
        }
        for (const std::string& key : keys) {
            // With Emptied only BefExit can have a text, and the row's question says which.
            const QString want = expect == Designed     ? S(designed->Language()->GetText(key))
                                 : expect == Translated ? S(fixture.ReadString("ToolsFrm", key, "<missing>"))
                                 : key == "BefExit"     ? question
                                                        : QString();
            QCOMPARE(S(frm.Language()->GetText(key)), want);
        }
        // Fixed words, because comparing two designed windows would pass even if both had the same
        // wrong text.
        if (expect == Designed) {
            QCOMPARE(frm.Button6->text(), QString::fromUtf8("同一域名在一起输出"));
            QCOMPARE(frm.RzPageControl1->tabText(0), QString::fromUtf8("整理"));
        }
        for (QWidget* edit : std::initializer_list<QWidget*>{frm.findChild<QWidget*>("edtSourceAddr"),
                                                             frm.findChild<QWidget*>("edtOutAddr"),
                                                             frm.findChild<QWidget*>("SpinEdit1"),
                                                             frm.findChild<QWidget*>("Panel1"),
                                                             frm.findChild<QWidget*>("RzPageControl1")})
            QCOMPARE(edit->font().family(), expect == Designed ? kSongTi : kDefaultFamily);
        QCOMPARE(frm.font().family(), expect == Designed ? kSongTi : kDefaultFamily);
        QCOMPARE(frm.windowTitle(), expect == Designed ? QString::fromUtf8("Quillon工具（完全免费） V1.03.026")
                                    : expect == Emptied ? QString()
                                                        : S(fixture.ReadString("ToolsFrm", "FormCaption", "")));

        // No keeps the window open and writes no settings; Yes closes it.
        const QString settings = f.SettingsFile();
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        // The answer must be queued before close(), which asks the question before it returns;
        // false stands for No.
        f.presenter.answers.push_back(false);
        QVERIFY(!frm.close());
        QVERIFY(frm.isVisible());
        // Also shows that start-up wrote no settings, so the file found after Yes comes from that
        // close.
        QVERIFY(!QFile::exists(settings));
        f.presenter.answers.push_back(true);
        QVERIFY(frm.close());
        QVERIFY(!frm.isVisible());
        QVERIFY(QFile::exists(settings));
        const std::string asked = "confirm:" + question.toStdString();
        // One entry for each close and no other box: the "only BefExit" row gives
        // "confirm:確定要結束嗎？" twice, the "empty file" row a bare "confirm:" twice.
        QCOMPARE(f.presenter.Shown(), (std::vector<std::string>{asked, asked}));
    }

private:
    QString savedCwd_;
};

QUILLON_APP_TEST_MAIN(WindowTest)
#include "window_language_test.moc"
