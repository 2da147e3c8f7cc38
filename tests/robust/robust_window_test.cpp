// The window against faults and hostile files: writes that fail (read-only
// target or folder, full disk, a split failing midway) end in the error box
// and change no file; settings and language files of random bytes, a
// language value of 10,000 bytes and a split size too large for any number
// leave the window starting with its fields as documented.
#include <QLineEdit>
#include <QPushButton>
#include <random>

#include "FileSystemFaults.h"
#include "WindowFixture.h"
#include "quillon/app/SourceMemo.h"
#include "quillon/app/SpinEdit.h"
#include "quillon/core/Seams.h"
#include "quillon/lang/Panel.h"

using namespace robust;

namespace {

// Bytes from a fixed seed, none of them "=" (so no line is a key line);
// without NUL bytes too when `nul` is false (a NUL ends the text).
QByteArray RandomBytes(std::size_t n, unsigned seed, bool nul = true) {
    std::mt19937 rng(seed);
    QByteArray b;
    b.reserve(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) {
        char c = static_cast<char>(rng() % 256);
        if (c == '=' || (!nul && c == '\0')) c = '-';
        b += c;
    }
    return b;
}

QByteArray Numbered(int n) {
    QByteArray b;
    for (int i = 0; i < n; ++i) b += "a" + QByteArray::number(i + 100) + "@d" + QByteArray::number(i % 7) + ".com\r\n";
    return b;
}

}  // namespace

class TRobustWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { core::seams::Get().fileWriteFault = nullptr; }

    void writeFaults_data();
    void writeFaults();
    void hostileSettings_data();
    void hostileSettings();
    void splitSizeTooLargeForANumber();
    void hostileLanguageFile_data();
    void hostileLanguageFile();
};

// ------------------------------------------------------------- write faults

void TRobustWindowTest::writeFaults_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("button");
    QTest::newRow("read-only target, sort") << "target" << "Button7";
    QTest::newRow("read-only folder, dedupe") << "folder" << "Button10";
    QTest::newRow("disk full, merge") << "full" << "Button9";
    QTest::newRow("split fails at its second file") << "midway" << "Button8";
}

// The folder out/ holds the output out.txt, also the largest source, and
// the files out1.txt (a source too) and out2.txt of an earlier split.
void TRobustWindowTest::writeFaults() {
    QFETCH(QString, fault);
    QFETCH(QString, button);
    TWindowFixture f;
    const QString outDir = f.Path("out");
    QVERIFY(QDir(f.Folder()).mkdir("out"));
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::unique_ptr<Tmpfs> mount;
    if (fault == "full" || (fault == "folder" && ::geteuid() == 0))
        mount = std::make_unique<Tmpfs>(outDir.toStdString(), std::to_string(17 * page));
    WriteFile(f.Path("a.txt"), "z@z.com\r\nA@x.com\r\n");
    WriteFile(f.Path("out/out.txt"), Numbered(3000));
    WriteFile(f.Path("out/out1.txt"), "one before\r\n");
    WriteFile(f.Path("out/out2.txt"), "two before\r\n");

    QString path = f.Path("out/out.txt"), reason;
    std::unique_ptr<ReadOnlyFolder> readOnly;
    std::optional<WriteFaultAt> seam;
    if (fault == "target") {
        for (const char* n : {"out/out.txt", "out/out1.txt"})
            QVERIFY(QFile::setPermissions(f.Path(n), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        reason = "Permission denied";
    } else if (fault == "folder") {
        readOnly = std::make_unique<ReadOnlyFolder>(outDir.toStdString(), mount.get());
        if (!readOnly->Ok()) QSKIP("root cannot be denied writing here: no tmpfs mount and no immutable flag");
        reason = QString::fromStdString(readOnly->Reason());
    } else if (fault == "full") {
        if (!mount->Mounted()) seam.emplace(1);
        reason = "No space left on device";
    } else {
        seam.emplace(2);
        path = f.Path("out/out2.txt");
        reason = "No space left on device";
    }
    const Snapshot before = Snap(f.Folder().toStdString());

    TToolsFrm& frm = f.Open();
    frm.edtSourceAddr->SetLines({f.Path("a.txt"), f.Path("out/out.txt"), f.Path("out/out1.txt")});
    frm.edtOutAddr->setText(f.Path("out/out.txt"));
    frm.SpinEdit1->SetText("1000");
    frm.findChild<QPushButton*>(button)->click();
    WaitForRun(frm);
    seam.reset();

    QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(f.presenter.boxes[0].kind, TBox::Error);
    const QStringList lines = TextLines(f.presenter.boxes[0].text);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString::fromUtf8("保存时出错！"));
    QCOMPARE(lines[1], path);
    // The window's words for the system's reason; the error box ends the
    // message with a full stop.
    const std::pair<const char*, const char*> words[] = {{"Permission denied", "没有访问权限"},
                                                         {"Read-only file system", "文件系统只读"},
                                                         {"No space left on device", "磁盘空间不足"}};
    for (const auto& [system, window] : words)
        if (reason == QLatin1String(system)) reason = QString::fromUtf8(window);
    QCOMPARE(lines[2], reason + '.');
    QVERIFY(frm.Panel1->isHidden());
    QCOMPARE(Changed(before, Snap(f.Folder().toStdString())), std::vector<std::string>{});
}

// ----------------------------------------------------------------- settings

void TRobustWindowTest::hostileSettings_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("spin");
    const QByteArray junk = RandomBytes(64 * 1024, 1);
    QTest::newRow("random bytes") << junk << "" << "" << "200000";
    // Key lines among random bytes; a NUL ends the text before Edit1.
    QByteArray line = RandomBytes(300, 2);
    line.replace('\r', 'r').replace('\n', 'n').replace('\0', '0');
    const QByteArray mixed = RandomBytes(64 * 1024, 1, false) + "\nsoutaddr=" + line + "\ncount=12\n" + RandomBytes(100, 3) + '\0' +
                             "\nEdit1=after the end\n";
    QTest::newRow("key lines among random bytes") << mixed << QString::fromUtf8(line) << "" << "12";
}

void TRobustWindowTest::hostileSettings() {
    QFETCH(QByteArray, file);
    QFETCH(QString, output);
    QFETCH(QString, keyword);
    QFETCH(QString, spin);
    TWindowFixture f;
    WriteFile(f.SettingsFile(), file);
    TToolsFrm& frm = f.Open();
    QVERIFY(frm.isVisible());
    QVERIFY(f.presenter.boxes.empty());
    QCOMPARE(frm.edtSourceAddr->Lines(), QStringList{});
    QCOMPARE(frm.edtOutAddr->text(), output);
    QCOMPARE(frm.edtExceptFile->text(), QString());
    QCOMPARE(frm.Edit1->text(), keyword);
    QCOMPARE(frm.SpinEdit1->Text(), spin);
}

// A split size of twenty digits is kept as text and reads as 0: the split
// ends silently, and the text goes back into the file at the close.
void TRobustWindowTest::splitSizeTooLargeForANumber() {
    TWindowFixture f;
    WriteFile(f.SettingsFile(), "count=99999999999999999999\r\n");
    WriteFile(f.Path("a.txt"), "a@x.com\r\n");
    TToolsFrm& frm = f.Open();
    QCOMPARE(frm.SpinEdit1->Text(), QStringLiteral("99999999999999999999"));
    QCOMPARE(frm.SpinEdit1->Value(), std::int64_t(0));
    frm.edtSourceAddr->SetLines({f.Path("a.txt")});
    frm.edtOutAddr->setText(f.Path("out.txt"));
    frm.Button8->click();
    WaitForRun(frm);
    QVERIFY(f.presenter.boxes.empty());
    QVERIFY(!QFileInfo::exists(f.Path("out1.txt")));
    f.presenter.answers.push_back(true);
    QVERIFY(frm.close());
    QVERIFY(ReadFile(f.SettingsFile()).contains("\r\ncount=99999999999999999999\r\n"));
}

// ------------------------------------------------------------ language file

void TRobustWindowTest::hostileLanguageFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("button6");
    QTest::addColumn<QString>("title");
    const QByteArray junk = RandomBytes(64 * 1024, 4);
    // No key line: every registered text is read as empty.
    QTest::newRow("random bytes") << junk << "" << "";
    QTest::newRow("the section among random bytes")
        << RandomBytes(64 * 1024, 4, false) + "\n[ToolsFrm]\nTabSheet1.Button6=OK\n" + RandomBytes(1000, 5) << "OK"
        << "";
    // Values are cut after byte 2047, here inside a character of three bytes.
    QByteArray chars;
    for (int i = 0; i < 3334; ++i) chars += "確";
    QTest::newRow("values of 10,000 bytes")
        << "[ToolsFrm]\nTabSheet1.Button6=" + QByteArray(10000, 'x') + "\r\nFormCaption=" + chars + "\r\n"
        << QString(2047, QLatin1Char('x')) << QString::fromUtf8(chars.left(2047));
}

void TRobustWindowTest::hostileLanguageFile() {
    QFETCH(QByteArray, file);
    QFETCH(QString, button6);
    QFETCH(QString, title);
    TWindowFixture f;
    WriteFile(f.Path("ToolsBig5.ini"), file);
    TToolsFrm& frm = f.Open();
    QVERIFY(frm.isVisible());
    QCOMPARE(frm.Button6->text(), button6);
    QCOMPARE(frm.windowTitle(), title);
    QCOMPARE(frm.Button7->text(), QString());
    // The exit question asks with the file's text: none here.
    f.presenter.answers.push_back(true);
    QVERIFY(frm.close());
    QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
    QCOMPARE(f.presenter.boxes[0].kind, TBox::Confirm);
    QCOMPARE(f.presenter.boxes[0].text, std::string());
}

QUILLON_APP_TEST_MAIN(TRobustWindowTest)
#include "robust_window_test.moc"
