/*
 * Tests how a window derived from TBaseFrm starts: its fixed design, its place on the screen, and
 * how its texts and fonts follow a language file. TTestFrm calls FormCreate in its own
 * constructor, so a startUp row has to set the executable folder, the current directory and the
 * file before it builds the window. The folder override and the current directory belong to the
 * whole process, so init and cleanup save and reset them around every row.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

#include "quillon/core/PathUtil.h"
#include "quillon/lang/BaseForm.h"
#include "quillon/lang/Language.h"

namespace {

// The family expected once a language file was applied; until then the window keeps the 宋体 of its
// design.
const QString kDefaultFamily = QStringLiteral("MS Sans Serif");

// A window of the base class with one label and two texts of its own; it
// registers FormCaption again, which must not count.
class TTestFrm : public TBaseFrm {
public:
    // FormCreate comes last because the object names, the caption and the label must be set by
    // then: the test file addresses them as [TestFrm] and TestFrm.Label1. Called from here and not
    // from the base constructor, it also reaches the RegisterTexts of this class.
    explicit TTestFrm(bool failInRegisterTexts) : failInRegisterTexts_(failInRegisterTexts) {
        setObjectName(QStringLiteral("TestFrm"));
        setWindowTitle(QStringLiteral("测试窗口"));
        Label1 = new QLabel(QStringLiteral("标签"), this);
        Label1->setObjectName(QStringLiteral("Label1"));
        Label1->setGeometry(10, 10, 24, 12);
        FormCreate();
    }
    using TBaseFrm::FormDestroy;

    QLabel* Label1;

protected:
    void RegisterTexts() override {
        // The base goes first so that the window's own caption takes the name FormCaption; the
        // other order would let the text below win.
        TBaseFrm::RegisterTexts();
        FLanguage->AddText("FormCaption", "别的标题");
        FLanguage->AddText("Msg", "消息");
        // Thrown between two registrations, so a row can see that Msg was kept and Later never
        // arrived.
        if (failInRegisterTexts_) throw std::runtime_error("registration failed");
        FLanguage->AddText("Later", "后来");
    }

private:
    bool failInRegisterTexts_;
};

// Where startUp puts ToolsBig5.ini. InCurrentDirOnly shows that the current directory is not
// searched.
enum Place { NoFile, BesideExe, InCurrentDirOnly, DirectoryBesideExe };

QString S(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

class BaseFormTest : public QObject {
    Q_OBJECT

private slots:
    void init() { savedCwd_ = QDir::currentPath(); }
    // QtTest calls this after failed rows too. It also leaves the temporary current directory,
    // which startUp has already deleted when its QTemporaryDir went out of scope.
    void cleanup() {
        SetExeDirOverride("");
        QDir::setCurrent(savedCwd_);
    }

    // FormCreate is not called here, so these values come from the constructor alone.
    void designOfTheBaseWindow() {
        TBaseFrm frm;
        QCOMPARE(frm.objectName(), QStringLiteral("BaseFrm"));
        QCOMPARE(frm.windowTitle(), QStringLiteral("BaseFrm"));
        QCOMPARE(frm.size(), QSize(640, 480));
        QCOMPARE(frm.palette().color(QPalette::Window), QColor(235, 238, 243));
        QCOMPARE(frm.font().family(), QString::fromUtf8("宋体"));
        QCOMPARE(frm.font().pixelSize(), 12);
        QVERIFY(!frm.Language());  // created by FormCreate only
    }

    void firstShowCentresOnTheScreen() {
        TBaseFrm frm;
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        const QRect screen = frm.screen()->geometry();
        const QRect outer = frm.frameGeometry();
        QCOMPARE(outer.size(), QSize(640, 480));
        // One pixel is allowed for integer rounding. On a screen 1367 wide, a 640 wide window at x
        // = 363 has its centre at 682, the screen at 683.
        QVERIFY2(qAbs(outer.center().x() - screen.center().x()) <= 1 &&
                     qAbs(outer.center().y() - screen.center().y()) <= 1,
                 qPrintable(QString("window at %1,%2 on a screen of %3x%4")
                                .arg(outer.x()).arg(outer.y()).arg(screen.width()).arg(screen.height())));
        // A window placed by its code stays where it was put.
        TBaseFrm placed;
        // The move must precede show, so that the first show finds a position already chosen.
        placed.move(3, 4);
        placed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&placed));
        QCOMPARE(placed.pos(), QPoint(3, 4));
    }

    void startUp_data() {
        QTest::addColumn<int>("place");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("failInRegisterTexts");
        QTest::addColumn<QString>("caption");  // of the window
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("switched");    // fonts switched
        QTest::addColumn<QString>("msg");

        // Covers the reader's rules as well: formcaption matches FormCaption in spite of its case,
        // and Msg loses its quotes. Later has no key here, so loading must empty it.
        const QByteArray file = "[TestFrm]\r\nformcaption=測試視窗\r\nTestFrm.Label1=標籤\r\nMsg=\"訊息\"\r\n";
        const QString designed = QStringLiteral("测试窗口"), label = QStringLiteral("标签"), msg = QStringLiteral("消息");
        QTest::newRow("no language file") << int(NoFile) << QByteArray() << false << designed << label << false << msg;
        QTest::newRow("beside the executable")
            << int(BesideExe) << file << false << QStringLiteral("測試視窗") << QStringLiteral("標籤") << true
            << QStringLiteral("訊息");
        QTest::newRow("in the current directory only")
            << int(InCurrentDirOnly) << file << false << designed << label << false << msg;
        QTest::newRow("a directory of that name")
            << int(DirectoryBesideExe) << QByteArray() << false << designed << label << false << msg;
        // An empty file still counts as a language file: the fonts switch and each registered text
        // becomes empty, unlike the row without a file.
        QTest::newRow("empty file") << int(BesideExe) << QByteArray("") << false << QString() << QString() << true
                                    << QString();
        QTest::newRow("only another window's section")
            << int(BesideExe) << QByteArray("[BaseFrm]\nFormCaption=x\nMsg=y\n") << false << QString() << QString()
            << true << QString();
        // The failure is swallowed and the language file is never read.
        QTest::newRow("registration fails") << int(BesideExe) << file << true << designed << label << false << msg;
    }

    void startUp() {
        QFETCH(int, place);
        QFETCH(QByteArray, file);
        QFETCH(bool, failInRegisterTexts);
        QFETCH(QString, caption);
        QFETCH(QString, label);
        QFETCH(bool, switched);
        QFETCH(QString, msg);

        QTemporaryDir exeDir, cwd;
        QVERIFY(exeDir.isValid() && cwd.isValid());
        SetExeDirOverride(exeDir.path().toStdString());
        QVERIFY(QDir::setCurrent(cwd.path()));
        const QString name = QStringLiteral("ToolsBig5.ini");
        if (place == BesideExe || place == InCurrentDirOnly) {
            QFile f(place == BesideExe ? exeDir.filePath(name) : cwd.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(file), file.size());
        } else if (place == DirectoryBesideExe) {
            QVERIFY(QDir(exeDir.path()).mkdir(name));
            // A directory passes a plain exists test, so the search has to tell files from
            // directories for this row to hold.
            QVERIFY(QFile::exists(exeDir.filePath(name)));
        }

        TTestFrm frm(failInRegisterTexts);

        // The table exists even when registration threw, so the checks below can read what was
        // registered before the failure.
        QVERIFY(frm.Language());
        QCOMPARE(frm.windowTitle(), caption);
        QCOMPARE(frm.Label1->text(), label);
        const QString family = switched ? kDefaultFamily : QString::fromUtf8("宋体");
        QCOMPARE(frm.font().family(), family);
        QCOMPARE(frm.Label1->font().family(), family);
        // Only the family changes with the language file; the size stays at 12 pixels.
        QCOMPARE(frm.font().pixelSize(), 12);
        QCOMPARE(S(frm.Language()->GetText("Msg")), msg);
        // The first registration of FormCaption is the window's own caption.
        if (place != BesideExe) QCOMPARE(S(frm.Language()->GetText("FormCaption")), QStringLiteral("测试窗口"));
        // Empty for two different reasons: after the failure the name is unknown, and after
        // loading it is registered but has no key in the file.
        QCOMPARE(S(frm.Language()->GetText("Later")),
                 failInRegisterTexts ? QString() : (switched ? QString() : QStringLiteral("后来")));

        // The window outlives its table here, so its destructor later runs with the table already
        // released.
        frm.FormDestroy();
        QVERIFY(!frm.Language());
    }

private:
    QString savedCwd_;
};

QTEST_MAIN(BaseFormTest)
#include "base_form_test.moc"
