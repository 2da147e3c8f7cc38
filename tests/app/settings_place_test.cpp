// Where the settings live: beside the executable when its folder may be
// written, else in the user's configuration folder, read from where they
// would be written; and a box at close when they cannot be written.
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include "WindowFixture.h"
#include "quillon/app/SettingsPlace.h"
#include "quillon/app/SourceMemo.h"
#include "quillon/app/SpinEdit.h"
#include "quillon/lang/ConfigPlaces.h"

namespace {

// Checks which of two places holds the settings file and that loading and saving agree on it. The
// choice hangs on a callback that says whether the executable's folder is writable; the tests
// supply their own answer, so no folder permissions have to change. placeOfTheFile() asks for the
// path alone, with XDG_CONFIG_HOME in each of the states listed here, while the window tests
// create a window, close it with a queued Yes and look at the files and boxes that result. The
// environment has to be set before the window is made, because it reads its settings then.
enum class Xdg { Absolute, Unset, Empty, Relative };

// A window over the fixture's folder whose executable folder counts as
// writable or not.
TToolsFrm& MakeWindow(TWindowFixture& f, bool exeWritable) {
    TToolsEnv env = f.Env();
    // Both captures are copies, so the callback does not depend on this function's frame, which is
    // gone by the time the window closes and saves.
    env.folderWritable = [exeWritable, exe = f.Folder()](const std::string& folder) {
        // Only the executable's folder is ever asked about.
        if (QDir(QString::fromStdString(folder)) != QDir(exe)) qFatal("asked about %s", folder.c_str());
        return exeWritable;
    };
    return f.Create(env);
}

// The answer is queued before close(), because the question is asked inside that call. The result
// is close()'s own: true when the window agreed to close.
bool CloseWithYes(TWindowFixture& f, TToolsFrm& frm) {
    frm.show();
    f.presenter.answers.push_back(true);
    return frm.close();
}

}  // namespace

class TSettingsPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void placeOfTheFile_data();
    void placeOfTheFile();
    void readOnlyProgramFolder();
    void readingLooksWhereWritingGoes();
    void unwritableAnywhereSaysSo_data();
    void unwritableAnywhereSaysSo();
    void folderWritable();
};

void TSettingsPlaceTest::placeOfTheFile_data() {
    QTest::addColumn<bool>("exeWritable");
    QTest::addColumn<int>("xdg");
    QTest::addColumn<QString>("expected");  // relative to the temporary folder
    QTest::newRow("program folder writable") << true << int(Xdg::Absolute) << "exe/tools-setting.ini";
    QTest::newRow("read-only program folder") << false << int(Xdg::Absolute)
                                              << "config/quillon/tools-setting.ini";
    QTest::newRow("XDG_CONFIG_HOME unset") << false << int(Xdg::Unset) << "home/.config/quillon/tools-setting.ini";
    QTest::newRow("XDG_CONFIG_HOME empty") << false << int(Xdg::Empty) << "home/.config/quillon/tools-setting.ini";
    QTest::newRow("XDG_CONFIG_HOME relative is ignored")
        << false << int(Xdg::Relative) << "home/.config/quillon/tools-setting.ini";
}

void TSettingsPlaceTest::placeOfTheFile() {
    QFETCH(bool, exeWritable);
    QFETCH(int, xdg);
    QFETCH(QString, expected);
    testsupport::ScopedEnv home("HOME"), configHome("XDG_CONFIG_HOME");
    QTemporaryDir root;
    // Only exe is made. The home and config folders stay missing, so the path has to be worked out
    // without them existing.
    QVERIFY(QDir(root.path()).mkpath("exe"));
    SetExeDirOverride(root.filePath("exe").toStdString());
    qputenv("HOME", root.filePath("home").toLocal8Bit());
    switch (Xdg(xdg)) {
    case Xdg::Absolute: qputenv("XDG_CONFIG_HOME", root.filePath("config").toLocal8Bit()); break;
    case Xdg::Unset: qunsetenv("XDG_CONFIG_HOME"); break;
    case Xdg::Empty: qputenv("XDG_CONFIG_HOME", ""); break;
    // The XDG rules accept absolute paths only, so this value has to lead to the same place as an
    // unset variable.
    case Xdg::Relative: qputenv("XDG_CONFIG_HOME", "config"); break;
    }
    const std::string path = SettingsFilePath([&](const std::string&) { return exeWritable; });
    // Reset before the comparison, because a failing QCOMPARE returns at once and would leave the
    // override to the tests that follow.
    SetExeDirOverride("");
    QCOMPARE(QString::fromStdString(path), root.filePath(expected));
}

void TSettingsPlaceTest::readOnlyProgramFolder() {
    TWindowFixture f;
    const QString xdg = f.ConfigPath("cfg");  // does not exist yet
    qputenv("XDG_CONFIG_HOME", xdg.toLocal8Bit());
    const QString file = xdg + "/quillon/tools-setting.ini";
    {
        TToolsFrm& frm = MakeWindow(f, false);
        frm.edtSourceAddr->SetLines({"/m/a.txt", "/m/b c.txt"});
        frm.edtOutAddr->setText("/m/out.txt");
        frm.SpinEdit1->SetText("500");
        QVERIFY(CloseWithYes(f, frm));
    }
    QCOMPARE(f.presenter.boxes.size(), std::size_t(1));  // the question only
    // The second path is quoted because it holds a blank, the comma separates the entries, and
    // each line ends in CR LF.
    QCOMPARE(ReadFile(file), QByteArray("sourceaddrlist=/m/a.txt,\"/m/b c.txt\"\r\nsoutaddr=/m/out.txt\r\ncount=500\r\n"));
    QVERIFY(!QFile::exists(f.SettingsFile()));  // nothing beside the program

    // A new window under the same conditions has to find what the first one saved, including the
    // path with the blank as one entry.
    TToolsFrm& again = MakeWindow(f, false);
    QCOMPARE(again.edtSourceAddr->Lines(), (QStringList{"/m/a.txt", "/m/b c.txt"}));
    QCOMPARE(again.edtOutAddr->text(), QStringLiteral("/m/out.txt"));
    QCOMPARE(again.SpinEdit1->Text(), QStringLiteral("500"));
}

void TSettingsPlaceTest::readingLooksWhereWritingGoes() {
    TWindowFixture f;  // XDG_CONFIG_HOME is the fixture's configuration folder
    QVERIFY(QDir(f.ConfigFolder()).mkpath("quillon"));
    // The two files hold different output addresses, so the text in the window tells which of them
    // was read.
    WriteFile(f.SettingsFile(), "soutaddr=/beside.txt\r\n");
    WriteFile(f.ConfigPath("quillon/tools-setting.ini"), "soutaddr=/config.txt\r\n");
    QCOMPARE(MakeWindow(f, true).edtOutAddr->text(), QStringLiteral("/beside.txt"));
    QCOMPARE(MakeWindow(f, false).edtOutAddr->text(), QStringLiteral("/config.txt"));
}

void TSettingsPlaceTest::unwritableAnywhereSaysSo_data() {
    QTest::addColumn<bool>("exeWritable");
    QTest::newRow("configuration folder cannot be made") << false;
    QTest::newRow("program folder holds a folder of the file's name") << true;
}

void TSettingsPlaceTest::unwritableAnywhereSaysSo() {
    QFETCH(bool, exeWritable);
    TWindowFixture f;
    // XDG_CONFIG_HOME under a plain file: no folder can be made there.
    WriteFile(f.ConfigPath("file"), "x");
    qputenv("XDG_CONFIG_HOME", f.ConfigPath("file/cfg").toLocal8Bit());
    // A folder that bears the file's name makes the write fail although the place counts as
    // writable. The box must then name the program folder: there is no second try in the
    // configuration folder.
    if (exeWritable) QVERIFY(QDir(f.Folder()).mkdir("tools-setting.ini"));

    TToolsFrm& frm = MakeWindow(f, exeWritable);
    frm.edtOutAddr->setText("/o.txt");
    QVERIFY(CloseWithYes(f, frm));
    QVERIFY(!frm.isVisible());  // the window closes all the same
    // Box 0 is the question answered with Yes, box 1 the error about the failed save.
    QCOMPARE(f.presenter.boxes.size(), std::size_t(2));
    const TBox& box = f.presenter.boxes[1];
    QCOMPARE(box.kind, TBox::Error);
    const QStringList lines = TextLines(box.text);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString::fromUtf8("无法保存设置！"));
    // Only the start is compared, as the reported path goes on below this folder or file.
    QVERIFY2(lines[1].startsWith(exeWritable ? f.Folder() : f.ConfigPath("file")), qPrintable(lines[1]));
    QVERIFY2(!lines[2].isEmpty(), "the system's reason");
}

void TSettingsPlaceTest::folderWritable() {
    QTemporaryDir dir;
    QVERIFY(FolderWritable(dir.path().toStdString()));
    QVERIFY(!FolderWritable(dir.filePath("missing").toStdString()));
    // An empty path counts as not writable, just like a missing folder.
    QVERIFY(!FolderWritable(""));
}

QUILLON_APP_TEST_MAIN(TSettingsPlaceTest)
#include "settings_place_test.moc"
