// How the window answers during a run: the real window (offscreen), each
// button that starts a run on a large list, a 10 ms timer on the window's
// thread noting the longest gap between its ticks and the longest time the
// progress bar stood still, and the time from a cancel to the idle
// window. Not part of ./test.sh; run by hand from the release build
// (cmake --build --preset release --target window_responsiveness) on the
// lists that bench/soak.sh generates in ${TMPDIR:-/tmp}/quillon-bench.
//
//   window_responsiveness INPUT EXCLUSION WORKDIR [RUN...]
//
// RUN names the runs to measure (group, sort, ..., domains); all by default.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "quillon/app/SourceMemo.h"
#include "quillon/app/SpinEdit.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/app/UrlOpener.h"
#include "quillon/core/DescriptorLimit.h"
#include "quillon/core/MessageBoxes.h"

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
    double longestStillMs = 0;  // of the progress bar, from the press to the end
    int stillAt = 0;            // the bar's value then
};

// Presses `button` and runs the event loop until the run ended; with
// `cancelAfterMs` >= 0 the cancel button is pressed that long after the
// start, and `seconds` is the time from the cancel to the idle window.
Measure Press(TToolsFrm& frm, QPushButton* button, int cancelAfterMs) {
    QElapsedTimer clock, tick, sinceCancel, still;
    double longest = 0, longestStill = 0;
    int barValue = -1, stillAt = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (tick.isValid()) longest = std::max(longest, static_cast<double>(tick.nsecsElapsed()) / 1e6);
        tick.restart();
        if (!frm.Running()) return;
        // A busy bar (no maximum) moves of itself.
        const int value = frm.ProgressBar1->maximum() == 0 ? -1 - barValue : frm.ProgressBar1->value();
        if (value != barValue || !still.isValid()) {
            barValue = value;
            still.restart();
        }
        if (static_cast<double>(still.nsecsElapsed()) / 1e6 > longestStill) {
            longestStill = static_cast<double>(still.nsecsElapsed()) / 1e6;
            stillAt = value;
        }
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
    // A run that ended before its cancel came has no cancel time (-1).
    if (cancelAfterMs >= 0 && !sinceCancel.isValid())
        m.seconds = -1;
    else
        m.seconds = static_cast<double>((cancelAfterMs >= 0 ? sinceCancel : clock).nsecsElapsed()) / 1e9;
    m.longestGapMs = longest;
    m.longestStillMs = longestStill;
    m.stillAt = stillAt;
    return m;
}

// The buttons that start a run, with the name of what they run.
struct RunButton {
    const char* name;
    QPushButton* button;
};
std::vector<RunButton> RunButtons(const TToolsFrm& frm) {
    return {{"group", frm.Button6},     {"sort", frm.Button7},        {"merge", frm.Button9},
            {"split", frm.Button8},     {"dedupe", frm.Button10},     {"exclude", frm.Button13},
            {"delete", frm.Button15},   {"clean", frm.Button16},      {"keep", frm.Button18},
            {"domains", frm.Button19}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: window_responsiveness INPUT EXCLUSION WORKDIR [RUN...]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    RaiseDescriptorLimit();  // as the program does at its start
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
    // Clean with every option, writing its report and removed lines.
    frm.CheckBox1->setChecked(true);
    frm.CheckBox2->setChecked(true);
    frm.CheckBox3->setChecked(true);
    frm.edtReportFile->setText(QString::fromStdString(work + "/report.tsv"));
    frm.edtRemovedFile->setText(QString::fromStdString(work + "/removed.txt"));

    std::printf("%-8s %10s %16s %16s %8s %16s %12s\n", "run", "seconds", "longest gap ms", "bar still ms", "at",
                "cancel gap ms",
                "cancel ms");
    const std::vector<std::string> only(argv + 4, argv + argc);
    for (const RunButton& run : RunButtons(frm)) {
        if (!only.empty() && std::find(only.begin(), only.end(), run.name) == only.end()) continue;
        const Measure full = Press(frm, run.button, -1);
        const std::string outcome = presenter.last;
        // Cancelled halfway through the run's time.
        const Measure cancelled = Press(frm, run.button, static_cast<int>(full.seconds * 500));
        std::printf("%-8s %10.2f %16.1f %16.1f %8d %16.1f %12.1f   %s / %s\n", run.name, full.seconds,
                    full.longestGapMs, full.longestStillMs, full.stillAt, cancelled.longestGapMs, cancelled.seconds * 1000, outcome.c_str(),
                    presenter.last.c_str());
        std::fflush(stdout);
    }
    TPub::SetPresenter(nullptr);
    return 0;
}
