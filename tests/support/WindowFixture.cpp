#include "WindowFixture.h"

#include <QElapsedTimer>

#include "quillon/core/MessageBoxes.h"

std::optional<QStringList> TScriptedChooser::Choose(QWidget*, Kind kind) {
    asked.push_back(kind);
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

TWindowFixture::TWindowFixture() {
    SetExeDirOverride(dir.Path());
    TPub::SetPresenter(&presenter);
}

TWindowFixture::~TWindowFixture() {
    frm.reset();
    TPub::SetPresenter(nullptr);
    SetExeDirOverride("");
}

TToolsFrm& TWindowFixture::Create(TBrowserMode mode, std::function<tidy::RunResult(const tidy::RunRequest&)> run,
                                  QUrl updatePage) {
    TToolsEnv env;
    env.chooser = &chooser;
    env.opener = &opener;
    env.browser = mode;
    env.run = std::move(run);
    env.updatePage = updatePage.isEmpty() ? QUrl(QStringLiteral("about:blank")) : updatePage;
    frm = std::make_unique<TToolsFrm>(env);
    return *frm;
}

TToolsFrm& TWindowFixture::Open(TBrowserMode mode, std::function<tidy::RunResult(const tidy::RunRequest&)> run) {
    Create(mode, std::move(run));
    frm->show();
    return *frm;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

void WaitForRun(TToolsFrm& frm) {
    QElapsedTimer clock;
    clock.start();
    while (frm.Running() && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QVERIFY2(!frm.Running(), "the run did not end within a minute");
}
