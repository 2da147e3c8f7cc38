// The user's configuration folder and the places of the language file:
// beside the executable first, then in the configuration folder.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include "quillon/core/PathUtil.h"
#include "quillon/lang/BaseForm.h"
#include "quillon/lang/ConfigPlaces.h"
#include "quillon/lang/Language.h"

namespace {

enum class Xdg { Absolute, Unset, Empty, Relative };
// Bit flags, so one row can ask for several places: BesideExe | InConfig is 3, and
// languageFilePlaces tests each bit by itself. FolderInConfig makes a folder that bears the file's
// name.
enum Where { Nowhere = 0, BesideExe = 1, InConfig = 2, FolderInConfig = 4 };

// Keeps unset apart from empty, which qgetenv alone would not: it returns an empty array for both.
// Restore relies on this to unset a variable that was not there before.
std::optional<QByteArray> Saved(const char* name) {
    if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
    return qgetenv(name);
}

void Restore(const char* name, const std::optional<QByteArray>& value) {
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

// A failed QVERIFY returns from this helper only; the test is marked as failed but its caller goes
// on. The file is closed on return, so the bytes are on disk before a window reads them.
void Write(const QString& path, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A window of the base class with one label.
class TTestFrm : public TBaseFrm {
public:
    TTestFrm() {
        setObjectName(QStringLiteral("TestFrm"));
        Label1 = new QLabel(QStringLiteral("标签"), this);
        Label1->setObjectName(QStringLiteral("Label1"));
        // Loads the texts, so the language file must be written before the window is built.
        FormCreate();
    }
    QLabel* Label1;
};

}  // namespace

class ConfigPlacesTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Both variables are saved before they are changed below. HOME and XDG_CONFIG_HOME then
        // point into the temporary folder, so a language file in the real user's configuration
        // cannot affect a result.
        xdg_ = Saved("XDG_CONFIG_HOME");
        home_ = Saved("HOME");
        QVERIFY(root_.isValid());
        QVERIFY(QDir(root_.path()).mkpath("exe"));
        SetExeDirOverride(root_.filePath("exe").toStdString());
        qputenv("HOME", root_.filePath("home").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", root_.filePath("config").toLocal8Bit());
    }
    void cleanup() {
        SetExeDirOverride("");
        Restore("XDG_CONFIG_HOME", xdg_);
        Restore("HOME", home_);
        // Removes the files of this row, which would otherwise be found by the next. The folder
        // itself goes too and is made again, because root_ serves the whole class and its path
        // must stay usable.
        QDir(root_.path()).removeRecursively();
        QVERIFY(QDir().mkpath(root_.path()));
    }

    void userConfigDir_data() {
        QTest::addColumn<int>("xdg");
        QTest::addColumn<QString>("expected");  // under the temporary folder
        QTest::newRow("XDG_CONFIG_HOME") << int(Xdg::Absolute) << "config/quillon/";
        QTest::newRow("unset: ~/.config") << int(Xdg::Unset) << "home/.config/quillon/";
        QTest::newRow("empty: ~/.config") << int(Xdg::Empty) << "home/.config/quillon/";
        QTest::newRow("relative: ignored") << int(Xdg::Relative) << "home/.config/quillon/";
    }
    void userConfigDir() {
        QFETCH(int, xdg);
        QFETCH(QString, expected);
        switch (Xdg(xdg)) {
        // Nothing to do: init has already set an absolute path.
        case Xdg::Absolute: break;
        case Xdg::Unset: qunsetenv("XDG_CONFIG_HOME"); break;
        case Xdg::Empty: qputenv("XDG_CONFIG_HOME", ""); break;
        case Xdg::Relative: qputenv("XDG_CONFIG_HOME", "config"); break;
        }
        // Compared as text, so the closing slash is part of the result. Neither config nor home
        // has been created at this point; the path is given without its folders existing.
        QCOMPARE(QString::fromStdString(UserConfigDir()), root_.path() + "/" + expected);
    }

    void languageFilePlaces_data() {
        QTest::addColumn<int>("where");
        QTest::addColumn<QString>("expected");  // under the temporary folder; empty: none
        QTest::newRow("nowhere") << int(Nowhere) << "";
        QTest::newRow("beside the executable") << int(BesideExe) << "exe/ToolsBig5.ini";
        QTest::newRow("in the configuration folder") << int(InConfig) << "config/quillon/ToolsBig5.ini";
        QTest::newRow("both: the executable's wins") << int(BesideExe | InConfig) << "exe/ToolsBig5.ini";
        // The name exists but is a folder, so the search must report no file.
        QTest::newRow("a folder of that name in the configuration folder") << int(FolderInConfig) << "";
    }
    void languageFilePlaces() {
        QFETCH(int, where);
        QFETCH(QString, expected);
        if (where & BesideExe) Write(root_.filePath("exe/ToolsBig5.ini"), "[TestFrm]\n");
        if (where & InConfig) Write(root_.filePath("config/quillon/ToolsBig5.ini"), "[TestFrm]\n");
        if (where & FolderInConfig) QVERIFY(QDir(root_.path()).mkpath("config/quillon/ToolsBig5.ini"));
        const QString found = QString::fromStdString(LanguageFilePath());
        // No file is reported as the empty string. The empty case is handled apart because
        // filePath of an empty name would give the temporary folder, not an empty string.
        QCOMPARE(found, expected.isEmpty() ? QString() : root_.filePath(expected));
    }

    // The base window applies a language file found in the configuration
    // folder as it does one beside the executable.
    void baseWindowLoadsTheConfigFolderFile() {
        Write(root_.filePath("config/quillon/ToolsBig5.ini"), "[TestFrm]\nTestFrm.Label1=來自設定資料夾\nFormCaption=標題\n");
        TTestFrm frm;
        QCOMPARE(frm.Label1->text(), QString::fromUtf8("來自設定資料夾"));
        QCOMPARE(frm.windowTitle(), QString::fromUtf8("標題"));
        QCOMPARE(frm.Label1->font().family(), QStringLiteral("MS Sans Serif"));

        // The file in the configuration folder is still there, so the second window finds both and
        // must take this one. A new window is needed because the texts are loaded while it is
        // constructed.
        Write(root_.filePath("exe/ToolsBig5.ini"), "[TestFrm]\nTestFrm.Label1=來自程式資料夾\n");
        TTestFrm beside;
        QCOMPARE(beside.Label1->text(), QString::fromUtf8("來自程式資料夾"));
    }

private:
    // One folder for all tests of the class, emptied by cleanup.
    QTemporaryDir root_;
    std::optional<QByteArray> xdg_, home_;
};

QTEST_MAIN(ConfigPlacesTest)
#include "config_places_test.moc"
