// How the window answers during a run: the real window (offscreen), each
// treatment on a large list, a 10 ms timer on the window's thread noting
// the longest gap between its ticks, and the time from a cancel to the
// idle window. Not part of ./test.sh; run by hand from the release build
// (cmake --build --preset release --target window_responsiveness) on the
// lists that bench/soak.sh generates in ${TMPDIR:-/tmp}/quillon-bench.
//
//   window_responsiveness INPUT EXCLUSION WORKDIR
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>

#include "quillon/app/SourceMemo.h"
#include "quillon/app/SpinEdit.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/app/UrlOpener.h"
#include "quillon/core/MessageBoxes.h"
#include "quillon/tidy/TreatmentTable.h"

namespace {

// Every box is answered at once (OK, or Yes) and its first line kept.
class TQuietPresenter : public TMessagePresenter {
public:
    void ShowInfo(const std::string& text) override { last = text.substr(0, text.find('\n')); }
    void ShowWarning(const std::string& text) override { last = text.substr(0, text.find('\n')); }
    bool Confirm(const std::string&) override { return true; }
    void ShowError(const std::string& text) override { last = "error: " + text.substr(0, text.find('\n')); }
    std::string last;
};

class TNoBrowser : public TUrlOpener {
public:
    void Open(const QUrl&) override {}
};

struct Measure {
    double seconds = 0;
    double longestGapMs = 0;
};

// Presses `button` and runs the event loop until the run ended; with
// `cancelAfterMs` >= 0 the cancel button is pressed that long after the
// start, and `seconds` is the time from the cancel to the idle window.
Measure Press(TToolsFrm& frm, QPushButton* button, int cancelAfterMs) {
    QElapsedTimer clock, tick, sinceCancel;
    double longest = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (tick.isValid()) longest = std::max(longest, static_cast<double>(tick.nsecsElapsed()) / 1e6);
        tick.restart();
    });
    timer.start();
    clock.start();
    if (cancelAfterMs >= 0)
        QTimer::singleShot(cancelAfterMs, [&] {
            sinceCancel.start();
            frm.btnCancel->click();
        });
    button->click();
    while (frm.Running()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    Measure m;
    m.seconds = static_cast<double>((cancelAfterMs >= 0 ? sinceCancel : clock).nsecsElapsed()) / 1e9;
    m.longestGapMs = longest;
    return m;
}

// The window's button of a treatment, as the window's design names them;
// none for a treatment of the command line alone.
QPushButton* ButtonOf(const TToolsFrm& frm, tidy::Treatment treatment) {
    switch (treatment) {
        case tidy::Treatment::Group: return frm.Button6;
        case tidy::Treatment::Sort: return frm.Button7;
        case tidy::Treatment::Merge: return frm.Button9;
        case tidy::Treatment::Split: return frm.Button8;
        case tidy::Treatment::Dedupe: return frm.Button10;
        case tidy::Treatment::Exclude: return frm.Button13;
        case tidy::Treatment::Delete: return frm.Button15;
        default: return nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: window_responsiveness INPUT EXCLUSION WORKDIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString input = QString::fromLocal8Bit(argv[1]), exclusion = QString::fromLocal8Bit(argv[2]);
    const std::string work = argv[3];
    std::filesystem::create_directories(work);

    TQuietPresenter presenter;
    TPub::SetPresenter(&presenter);
    TNoBrowser browser;
    TToolsEnv env;
    env.opener = &browser;
    env.browser = TBrowserMode::Absent;
    env.folderWritable = [](const std::string&) { return false; };
    TToolsFrm frm(env);
    frm.show();
    frm.edtSourceAddr->SetLines({input});
    frm.edtOutAddr->setText(QString::fromStdString(work + "/out.txt"));
    frm.edtExceptFile->setText(exclusion);
    frm.Edit1->setText(QStringLiteral("qq.com"));
    frm.SpinEdit1->SetValue(1000000);

    std::printf("%-8s %10s %16s %16s %12s\n", "run", "seconds", "longest gap ms", "cancel gap ms", "cancel ms");
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) {
        QPushButton* button = ButtonOf(frm, row.treatment);
        if (!button) continue;
        const Measure full = Press(frm, button, -1);
        const std::string outcome = presenter.last;
        // Cancelled halfway through the run's time.
        const Measure cancelled = Press(frm, button, static_cast<int>(full.seconds * 500));
        std::printf("%-8s %10.2f %16.1f %16.1f %12.1f   %s / %s\n", std::string(row.name).c_str(), full.seconds,
                    full.longestGapMs, cancelled.longestGapMs, cancelled.seconds * 1000, outcome.c_str(),
                    presenter.last.c_str());
    }
    TPub::SetPresenter(nullptr);
    return 0;
}
