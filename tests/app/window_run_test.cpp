// A run in the window: it goes on a thread of its own while the window
// answers, shows its progress, can be cancelled by its button and by
// Escape, also while it waits for a folder that another run has locked,
// ends with the counts, gives the focus back, and says so when no source
// could be read or a source changed while it was read. Yes to the exit
// question hides the window at once and lets a run that cannot stop yet
// end behind it; files such a run wrote are told.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QFile>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cerrno>
#include <cstring>

#include "WindowFixture.h"
#include "quillon/app/SourceMemo.h"
#include "quillon/app/SpinEdit.h"
#include "quillon/core/Seams.h"
#include "quillon/lang/Panel.h"

namespace {

// The errno that every read of a source fails with.
std::atomic<int> gReadError{0};
int FailEveryRead(const std::string&, std::uint64_t) { return gReadError.load(); }

const QString kFixture = QStringLiteral(QUILLON_TEST_DATA "/lang/ToolsBig5.ini");

// Set when a run finds its folder locked by another (core's seam).
std::atomic<bool> gFoundLocked{false};
void FoundLocked() { gFoundLocked.store(true); }

// Holds the lock of a folder as another run would, and frees it after
// twenty seconds at the latest, so that a window that waits for a run
// blocked on it fails its test instead of hanging it.
class TFolderHeld {
public:
    explicit TFolderHeld(const QString& folder)
        : fd_(::open(folder.toUtf8().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!done_.wait_for(lock, std::chrono::seconds(20), [this] { return finished_; })) {
                ::flock(fd_, LOCK_UN);
                freedLate_ = true;
            }
        });
    }
    ~TFolderHeld() {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        watchdog_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    TFolderHeld(const TFolderHeld&) = delete;
    TFolderHeld& operator=(const TFolderHeld&) = delete;

    bool Held() const { return held_; }
    // The watchdog had to free it: something waited for the run.
    bool FreedLate() const { return freedLate_.load(); }

private:
    int fd_;
    bool held_ = false;
    std::atomic<bool> freedLate_{false};
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread watchdog_;
};

// A run that cannot stop yet: it ignores the cancel flag until the test
// lets it end (or twenty seconds passed), then ends with `result`.
struct TStubbornRun {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, released = false, ended = false, timedOut = false;
    tidy::RunResult result;

    tidy::RunResult Run() {
        std::unique_lock lock(mutex);
        started = true;
        changed.notify_all();
        timedOut = !changed.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
        ended = true;
        changed.notify_all();
        return result;
    }
    void Release() {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Waits (a minute at most) until the run has ended.
    bool WaitEnded() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::minutes(1), [this] { return ended; });
    }
    bool Started() {
        const std::lock_guard lock(mutex);
        return started;
    }
};

tidy::RunResult WroteOneFile() {
    tidy::RunResult r;
    r.linesRead = 3;
    r.linesWritten = 3;
    r.filesWritten = 1;
    return r;
}

}  // namespace

class TWindowRunTest : public QObject {
    Q_OBJECT
private slots:
    // While a run goes on, the window's own timers fire, the busy panel
    // shows the bar and the cancel button, and the run buttons are off;
    // the cancel button ends it with the cancel box.
    void theWindowAnswersAndTheButtonCancels() {
        TWindowFixture f;
        TToolsFrm& frm = f.Open(TBrowserMode::Absent, &RunUntilCancelled);
        f.WriteSources();
        f.FillPaths(frm);
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        frm.Button7->click();
        QVERIFY(frm.Running());
        QTRY_VERIFY(ticks >= 5);  // the window's thread is free
        QVERIFY(frm.Panel1->isVisible());
        QVERIFY(frm.ProgressBar1->isVisible());
        QVERIFY(frm.btnCancel->isVisible() && frm.btnCancel->isEnabled());
        QVERIFY(!frm.Button7->isEnabled());
        QVERIFY(f.presenter.boxes.empty());
        frm.btnCancel->click();
        QTRY_VERIFY(!frm.Running());
        QCOMPARE(f.presenter.Shown(), (std::vector<std::string>{"info:整理已取消，没有写出文件。"}));
        QVERIFY(frm.Panel1->isHidden());
        QVERIFY(frm.Button7->isEnabled());
    }

    void escapeCancels() {
        TWindowFixture f;
        TToolsFrm& frm = f.Open(TBrowserMode::Absent, &RunUntilCancelled);
        f.WriteSources();
        f.FillPaths(frm);
        frm.Button9->click();
        QVERIFY(frm.Running());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&frm, &escape);
        QTRY_VERIFY(!frm.Running());
        QCOMPARE(f.presenter.Shown(), (std::vector<std::string>{"info:整理已取消，没有写出文件。"}));
    }

    // Another run holds the lock of the folder that a split writes into:
    // the split waits for it, and the cancel button, Escape and Yes to the
    // exit question each end the wait at once. Nothing is written; Yes
    // closes the window without a box.
    void aLockedFolderWaitEndsAtAStop_data() {
        QTest::addColumn<int>("stop");
        QTest::newRow("cancel button") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("Yes to the exit question") << 2;
    }
    void aLockedFolderWaitEndsAtAStop() {
        QFETCH(int, stop);
        TWindowFixture f;
        TToolsFrm& frm = f.Open();
        f.WriteSources();
        f.FillPaths(frm);
        frm.SpinEdit1->SetText("2");
        WriteFile(f.Path("out1.txt"), "before\r\n");
        QSignalSpy closed(&frm, &TToolsFrm::Closed);
        gFoundLocked = false;
        core::seams::Get().lockWait = &FoundLocked;
        {
            const TFolderHeld held(f.Folder());
            QVERIFY(held.Held());
            frm.Button8->click();
            QTRY_VERIFY_WITH_TIMEOUT(gFoundLocked.load(), 30000);
            if (stop == 0) {
                frm.btnCancel->click();
            } else if (stop == 1) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&frm, &escape);
            } else {
                f.presenter.answers.push_back(true);
                frm.close();
                QVERIFY(!frm.isVisible());
            }
            QTRY_VERIFY_WITH_TIMEOUT(!frm.Running(), 30000);
            QVERIFY2(!held.FreedLate(), "the run waited for the lock until it was freed");
        }
        core::seams::Get().Reset();
        if (stop == 2) {
            QCOMPARE(f.presenter.Shown(),
                     (std::vector<std::string>{"confirm:正在整理。退出将停止整理，不写出任何文件。确认要退出吗？"}));
            QCOMPARE(closed.count(), 1);
        } else {
            QCOMPARE(f.presenter.Shown(), (std::vector<std::string>{"info:整理已取消，没有写出文件。"}));
            QCOMPARE(closed.count(), 0);
        }
        QCOMPARE(ReadFile(f.Path("out1.txt")), QByteArray("before\r\n"));
        QCOMPARE(ReadFile(f.Path("out2.txt")), QByteArray("<missing>"));
    }

    // Yes to the exit question with a run that cannot stop yet: the window
    // goes out of sight at once, its thread free, and closes for good once
    // the run has ended. A run that wrote files, whether it ended while the
    // question was open or after it, says so before the window goes; one
    // that stopped goes unmentioned.
    void yesHidesTheWindowAndTheRunEndsBehindIt_data() {
        QTest::addColumn<bool>("endsDuringQuestion");
        QTest::addColumn<bool>("writes");
        QTest::newRow("ends after, wrote files") << false << true;
        QTest::newRow("ends after, stopped") << false << false;
        QTest::newRow("ended during the question, wrote files") << true << true;
    }
    void yesHidesTheWindowAndTheRunEndsBehindIt() {
        QFETCH(bool, endsDuringQuestion);
        QFETCH(bool, writes);
        TWindowFixture f;
        TStubbornRun stubborn;
        stubborn.result = writes ? WroteOneFile() : tidy::RunResult{};
        if (!writes) stubborn.result.status = tidy::RunStatus::Cancelled;
        TToolsFrm& frm = f.Open(TBrowserMode::Absent, [&stubborn](const tidy::RunRequest&) { return stubborn.Run(); });
        f.WriteSources();
        f.FillPaths(frm);
        QSignalSpy closed(&frm, &TToolsFrm::Closed);
        frm.Button9->click();
        QTRY_VERIFY(stubborn.Started());
        f.presenter.answers.push_back(true);
        if (endsDuringQuestion) {
            f.presenter.onBox = [&](const TBox& box) {
                if (box.kind != TBox::Confirm) return;
                stubborn.Release();
                stubborn.WaitEnded();
                // The end reaches the window while the question is open.
                QCoreApplication::processEvents();
            };
        }
        frm.close();
        QVERIFY(!frm.isVisible());
        if (!endsDuringQuestion) {
            QVERIFY(frm.Running());  // the window did not wait for the run
            QCOMPARE(closed.count(), 0);
            int ticks = 0;
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
            ticker.start(5);
            QTRY_VERIFY(ticks >= 3);  // its thread answers meanwhile
            stubborn.Release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 30000);
        QVERIFY(!frm.Running());
        QVERIFY(!stubborn.timedOut);
        QVERIFY(!frm.isVisible());
        QCOMPARE(f.presenter.boxes.front().kind, TBox::Confirm);
        if (writes) {
            QCOMPARE(f.presenter.boxes.size(), std::size_t(2));
            QCOMPARE(TextLines(f.presenter.boxes[1].text)[0], QString::fromUtf8("整理完成！"));
        } else {
            QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
        }
        QVERIFY(ReadFile(f.SettingsFile()).startsWith("sourceaddrlist="));
    }

    // The end box: done, the counts, and the focus back where it was.
    void countsAndFocusAfterARun() {
        TWindowFixture f;
        TToolsFrm& frm = f.Open();
        f.WriteSources();
        f.FillPaths(frm);
        frm.activateWindow();
        frm.edtOutAddr->setFocus();
        frm.Button10->click();
        QTRY_VERIFY(!frm.Running());
        QCOMPARE(f.presenter.Shown(),
                 (std::vector<std::string>{"info:整理完成！\n读入 5 行，写出 4 行，去掉 1 行，写出 1 个文件。"}));
        QCOMPARE(ReadFile(f.Path("out.txt")), QByteArray("alice@x.com\r\nbob@w.net\r\ncarol@Y.com\r\ndave@z.org\r\n"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frm.edtOutAddr));
    }

    // Some sources skipped, others read: the list as before, with the
    // warning icon.
    void skippedSourcesWarn() {
        TWindowFixture f;
        TToolsFrm& frm = f.Open();
        f.WriteSources();
        f.FillPaths(frm);
        frm.edtSourceAddr->SetLines({f.Path("a.txt"), f.Path("none.txt")});
        frm.Button9->click();
        QTRY_VERIFY(!frm.Running());
        QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
        QCOMPARE(f.presenter.boxes[0].kind, TBox::Warning);
        QVERIFY(QString::fromStdString(f.presenter.boxes[0].text)
                    .endsWith(QString::fromUtf8("已跳过：\n") + f.Path("none.txt") + QString::fromUtf8("：文件或文件夹不存在")));
    }

    // No source could be read: a stop box, and the output stays as it was.
    void nothingReadWritesNothing() {
        TWindowFixture f;
        TToolsFrm& frm = f.Open();
        WriteFile(f.Path("out.txt"), "keep\r\n");
        frm.edtSourceAddr->SetLines({f.Path("kepe.txt")});
        frm.edtOutAddr->setText(f.Path("out.txt"));
        frm.Button10->click();
        QTRY_VERIFY(!frm.Running());
        QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
        QCOMPARE(f.presenter.boxes[0].kind, TBox::Error);
        const QStringList lines = TextLines(f.presenter.boxes[0].text);
        QCOMPARE(lines[0], QString::fromUtf8("没有读到任何源地址文件，没有写出文件。"));
        QCOMPARE(lines[2], f.Path("kepe.txt") + QString::fromUtf8("：文件或文件夹不存在."));
        QCOMPARE(ReadFile(f.Path("out.txt")), QByteArray("keep\r\n"));
    }

    // A source that another program shortens during the run: a stop box
    // naming it, nothing written, and the window lives on.
    void aSourceThatShrinksIsAStopBox() {
        TWindowFixture f;
        QByteArray big;
        for (int i = 0; i < 600000; ++i) big += "user" + QByteArray::number(i) + "@example.com\r\n";
        WriteFile(f.Path("big.txt"), big);
        WriteFile(f.Path("out.txt"), "keep\r\n");
        const std::string source = U8(f.Path("big.txt"));
        TToolsFrm& frm = f.Open(TBrowserMode::Absent, [source](const tidy::RunRequest& request) {
            tidy::RunRequest shrinking = request;
            shrinking.pump = [source, cut = false](tidy::Phase, std::uint64_t, std::uint64_t) mutable {
                if (!cut) (void)!::truncate(source.c_str(), 100);
                cut = true;
                return true;
            };
            return tidy::Run(shrinking);
        });
        frm.edtSourceAddr->SetLines({f.Path("big.txt")});
        frm.edtOutAddr->setText(f.Path("out.txt"));
        frm.Button7->click();
        QTRY_VERIFY(!frm.Running());
        QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
        QCOMPARE(f.presenter.boxes[0].kind, TBox::Error);
        const QStringList lines = TextLines(f.presenter.boxes[0].text);
        QCOMPARE(lines[0], QString::fromUtf8("读取源地址文件时出错，没有写出文件。"));
        QCOMPARE(lines[1], f.Path("big.txt"));
        QCOMPARE(lines[2], QStringLiteral("changed while it was being read."));
        QCOMPARE(ReadFile(f.Path("out.txt")), QByteArray("keep\r\n"));
        QVERIFY(frm.isVisible());
    }

    // A NUL byte ends a source's text: the end box names the source.
    void aNulByteIsNamed() {
        TWindowFixture f;
        TToolsFrm& frm = f.Open();
        WriteFile(f.Path("a.txt"), QByteArray("a@x.com\r\nb@x.com\0rest\r\n", 24));
        frm.edtSourceAddr->SetLines({f.Path("a.txt")});
        frm.edtOutAddr->setText(f.Path("out.txt"));
        frm.Button9->click();
        QTRY_VERIFY(!frm.Running());
        QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
        QCOMPARE(f.presenter.boxes[0].kind, TBox::Warning);
        const QStringList lines = TextLines(f.presenter.boxes[0].text);
        QCOMPARE(lines.back(), f.Path("a.txt") + QString::fromUtf8("：文本在第 16 字节的 NUL 处结束，其后 7 字节已忽略。"));
        QCOMPARE(ReadFile(f.Path("out.txt")), QByteArray("a@x.com\r\nb@x.com\r\n"));
    }

    // A compressed source is read as the text it holds, as on the command line.
    void aCompressedSourceIsReadAsItsText() {
        TWindowFixture f;
        TToolsFrm& frm = f.Open();
        WriteFile(f.Path("a.txt"), "b@y.com\r\nA@x.com\r\n");
        QCOMPARE(std::system(("gzip '" + U8(f.Path("a.txt")) + "'").c_str()), 0);
        frm.edtSourceAddr->SetLines({f.Path("a.txt.gz")});
        frm.edtOutAddr->setText(f.Path("out.txt"));
        frm.Button9->click();
        QTRY_VERIFY(!frm.Running());
        QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
        QCOMPARE(f.presenter.boxes[0].kind, TBox::Info);
        QCOMPARE(ReadFile(f.Path("out.txt")), QByteArray("b@y.com\r\nA@x.com\r\n"));
    }

    // The same source as output: replacing it would destroy the bytes after
    // the NUL, so the run ends with a stop box and the file is as it was.
    void aSourceCutAtANulIsNotReplaced() {
        TWindowFixture f;
        TToolsFrm& frm = f.Open();
        const QByteArray bytes("a@x.com\r\nb@x.com\0rest\r\n", 24);
        WriteFile(f.Path("a.txt"), bytes);
        frm.edtSourceAddr->SetLines({f.Path("a.txt")});
        frm.edtOutAddr->setText(f.Path("a.txt"));
        frm.Button9->click();
        QTRY_VERIFY(!frm.Running());
        QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
        QCOMPARE(f.presenter.boxes[0].kind, TBox::Error);
        const QStringList lines = TextLines(f.presenter.boxes[0].text);
        QCOMPARE(lines[1], f.Path("a.txt"));
        QVERIFY2(lines[2].contains(QStringLiteral("NUL byte at offset 16")), qPrintable(lines[2]));
        QCOMPARE(ReadFile(f.Path("a.txt")), bytes);
    }
    // A source cut at a NUL byte was read: it is listed under a heading of
    // its own, after the sources that were skipped, not among them.
    void nulSourcesUnderTheirOwnHeading() {
        TWindowFixture f;
        TToolsFrm& frm = f.Open();
        WriteFile(f.Path("a.txt"), QByteArray("a@x.com\r\nb@x.com\0rest\r\n", 24));
        frm.edtSourceAddr->SetLines({f.Path("none.txt"), f.Path("a.txt")});
        frm.edtOutAddr->setText(f.Path("out.txt"));
        frm.Button9->click();
        QTRY_VERIFY(!frm.Running());
        QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
        QCOMPARE(TextLines(f.presenter.boxes[0].text),
                 (QStringList{QString::fromUtf8("整理完成！"), QString::fromUtf8("读入 2 行，写出 2 行，去掉 0 行，写出 1 个文件。"),
                              QString::fromUtf8("以下源地址文件未能读取，已跳过："),
                              f.Path("none.txt") + QString::fromUtf8("：文件或文件夹不存在"),
                              QString::fromUtf8("以下源地址文件只读到 NUL 字节为止："),
                              f.Path("a.txt") + QString::fromUtf8("：文本在第 16 字节的 NUL 处结束，其后 7 字节已忽略。")}));
    }

    // When a run starts the focus goes to 取消: a key typed then does not
    // land in the split size, which follows the split button in the tab
    // order.
    void theFocusGoesToCancel() {
        TWindowFixture f;
        TToolsFrm& frm = f.Open(TBrowserMode::Absent, &RunUntilCancelled);
        frm.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frm));
        f.WriteSources();
        f.FillPaths(frm);
        frm.SpinEdit1->SetText("2");
        frm.Button8->setFocus();
        frm.Button8->click();
        QVERIFY(frm.Running());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frm.btnCancel));
        QTest::keyClicks(QApplication::focusWidget(), "5");
        QCOMPARE(frm.SpinEdit1->Text(), QStringLiteral("2"));
        frm.btnCancel->click();
        QTRY_VERIFY(!frm.Running());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frm.Button8));
    }

    // While the list is sorted the bar shows the lines put in place: from
    // half way (the sources read) to eight tenths (the sort done).
    void theBarMovesWhileTheListIsSorted() {
        TWindowFixture f;
        std::atomic<std::uint64_t> placed{0};
        std::atomic<bool> release{false};
        TToolsFrm& frm = f.Open(TBrowserMode::Absent, [&](const tidy::RunRequest& request) {
            tidy::RunProgress& p = *request.progress;
            p.holding = true;
            p.totalBytes = 1000;
            p.bytes = 1000;
            p.totalLines = 400;
            p.phase = tidy::Phase::Sorting;
            p.lines = 0;
            while (!release.load()) {
                p.lines = placed.load();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return tidy::RunResult{};
        });
        f.WriteSources();
        f.FillPaths(frm);
        frm.Button7->click();
        QTRY_COMPARE(frm.ProgressBar1->value(), 500);
        placed = 200;
        QTRY_COMPARE(frm.ProgressBar1->value(), 650);
        placed = 400;
        QTRY_COMPARE(frm.ProgressBar1->value(), 800);
        release = true;
        QTRY_VERIFY(!frm.Running());
    }

    // The system's common reasons in the window's words (and a language
    // file's); others as the system gives them.
    void systemReasonsInTheWindowsWords_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("withFixture");
        QTest::addColumn<QString>("reason");
        const auto u = [](const char* s) { return QString::fromUtf8(s); };
        QTest::newRow("no such file") << ENOENT << false << u("文件或文件夹不存在");
        QTest::newRow("permission denied") << EACCES << false << u("没有访问权限");
        QTest::newRow("is a folder") << EISDIR << false << u("这是一个文件夹");
        QTest::newRow("no space left") << ENOSPC << false << u("磁盘空间不足");
        QTest::newRow("read-only file system") << EROFS << false << u("文件系统只读");
        QTest::newRow("out of memory") << ENOMEM << false << u("内存不足");
        QTest::newRow("input/output error") << EIO << false << u("输入/输出错误");
        QTest::newRow("name too long") << ENAMETOOLONG << false << u("文件名太长");
        QTest::newRow("too many open files") << EMFILE << false << u("打开的文件太多");
        QTest::newRow("another reason") << EBUSY << false << QString::fromUtf8(std::strerror(EBUSY));
        QTest::newRow("input/output error, language file") << EIO << true << u("輸入/輸出錯誤");
    }

    void systemReasonsInTheWindowsWords() {
        QFETCH(int, code);
        QFETCH(bool, withFixture);
        QFETCH(QString, reason);
        TWindowFixture f;
        if (withFixture) QVERIFY(QFile::copy(kFixture, f.Path(QStringLiteral("ToolsBig5.ini"))));
        TToolsFrm& frm = f.Open();
        f.WriteSources();
        f.FillPaths(frm);
        gReadError = code;
        core::seams::Get().readFault = &FailEveryRead;
        frm.Button9->click();
        WaitForRun(frm);
        core::seams::Get().readFault = nullptr;
        QCOMPARE(f.presenter.boxes.size(), std::size_t(1));
        QCOMPARE(f.presenter.boxes[0].kind, TBox::Error);
        const QStringList lines = TextLines(f.presenter.boxes[0].text);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1], f.Path("a.txt"));
        QCOMPARE(lines[2], reason + QLatin1Char('.'));  // the stop box's full stop
    }

};

QUILLON_APP_TEST_MAIN(TWindowRunTest)
#include "window_run_test.moc"
