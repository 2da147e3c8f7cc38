// A run in the window: it goes on a thread of its own while the window
// answers, shows its progress, can be cancelled by its button and by
// Escape, ends with the counts, gives the focus back, and says so when no
// source could be read or a source changed while it was read.
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "WindowFixture.h"
#include "quillon/app/SourceMemo.h"
#include "quillon/lang/Panel.h"

namespace {

// A run that lasts until it is cancelled (or ten seconds), as a long one
// would; it reports the treatment it was given.
tidy::RunResult RunUntilCancelled(const tidy::RunRequest& request) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (request.cancel && request.cancel->load()) {
            tidy::RunResult r;
            r.status = tidy::RunStatus::Cancelled;
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {};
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
                    .endsWith(QString::fromUtf8("已跳过：\n") + f.Path("none.txt") + QString::fromUtf8("：No such file or directory")));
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
        QCOMPARE(lines[2], f.Path("kepe.txt") + QString::fromUtf8("：No such file or directory."));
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
};

QUILLON_APP_TEST_MAIN(TWindowRunTest)
#include "window_run_test.moc"
