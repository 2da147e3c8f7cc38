/*
 * Builds the program's window with its file chooser, URL opener, message presenter and run
 * function answered by the test. The fixture's constructor installs the shared presenter and
 * executable folder, Env gathers what is passed to each window, and Create and Open build the
 * window from it. The free functions imitate a long run, answer modal dialogs and wait for a run
 * to end.
 */
#include "WindowFixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <thread>

#include "quillon/app/SourceMemo.h"
#include "quillon/core/MessageBoxes.h"

std::optional<QStringList> TScriptedChooser::Choose(QWidget*, Kind kind) {
    asked.push_back(kind);
    // A queued nullopt is used up as one cancelled choice, while an empty queue cancels every
    // time.
    if (answers.empty() || !answers.front()) {
        if (!answers.empty()) answers.pop_front();
        return std::nullopt;
    }
    // The files leave the queue as a list, not as the optional: GCC wrongly
    // warns that a copied optional list may be used uninitialized.
    QStringList files = std::move(*answers.front());
    answers.pop_front();
    return files;
}

// `config` must be declared before configHome_, because its path is read while configHome_ is
// initialized.
TWindowFixture::TWindowFixture() : configHome_("XDG_CONFIG_HOME", config.Path()) {
    SetExeDirOverride(dir.Path());
    TPub::SetPresenter(&presenter);
}

TWindowFixture::~TWindowFixture() {
    // The window goes first, while the presenter and folder it may use are still in place.
    frm.reset();
    TPub::SetPresenter(nullptr);
    SetExeDirOverride("");
}

TToolsEnv TWindowFixture::Env(std::optional<TBrowserMode> mode, RunFn run, QUrl updatePage) {
    TToolsEnv env;
    env.chooser = &chooser;
    env.opener = &opener;
    env.browser = mode;
    env.run = std::move(run);
    env.updatePage = updatePage.isEmpty() ? QUrl(QStringLiteral("about:blank")) : updatePage;
    return env;
}

TToolsFrm& TWindowFixture::Create(TToolsEnv env) {
    // Without this reset, the assignment below would build the new window before destroying the
    // old one.
    frm.reset();  // one window at a time, as in the program
    frm = std::make_unique<TToolsFrm>(std::move(env));
    return *frm;
}

TToolsFrm& TWindowFixture::Create(TBrowserMode mode, RunFn run, QUrl updatePage) {
    return Create(Env(mode, std::move(run), updatePage));
}

TToolsFrm& TWindowFixture::Open(TBrowserMode mode, RunFn run) {
    Create(mode, std::move(run));
    frm->show();
    return *frm;
}

void TWindowFixture::WriteSources() {
    WriteFile(Path("a.txt"), "carol@Y.com\r\nalice@x.com\r\nbob@w.net\r\n");
    WriteFile(Path("b.txt"), "dave@z.org\nalice@x.com\n");
}

void TWindowFixture::FillPaths(TToolsFrm& window) const {
    window.edtSourceAddr->SetLines({Path("a.txt"), Path("b.txt")});
    window.edtOutAddr->setText(Path("out.txt"));
}

tidy::RunResult RunUntilCancelled(const tidy::RunRequest& request) {
    // The limit keeps a test from hanging when no cancel arrives; after ten seconds it gets a
    // default result.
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

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    // The marker keeps a file that cannot be opened distinct from an empty one in comparisons.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

void OnNextModal(std::function<void(QWidget*)> answer) {
    // Call this before the action that opens the dialog: exec() blocks its caller, so the answer
    // has to run from the dialog's own event loop.
    QTimer::singleShot(0, qApp, [answer = std::move(answer)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            // Shown a moment later: look again.
            OnNextModal(answer);
            return;
        }
        answer(modal);
    });
}

// Processes events while waiting, as a plain sleep would stall the window's thread; the time limit
// turns an endless run into a test failure.
void WaitForRun(TToolsFrm& frm) {
    QElapsedTimer clock;
    clock.start();
    while (frm.Running() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QVERIFY2(!frm.Running(), "the run did not end within a minute");
}
