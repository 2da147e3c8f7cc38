#pragma once
// What the window's tests share: a file chooser and a browser opener that
// answer for the user, TWindowFixture (a window whose message boxes are
// answered by a scripted presenter, whose executable folder and user
// configuration folder are temporary ones), the two small sources most
// runs read, and whole files as QByteArray.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "ScriptedPresenter.h"
#include "TempDir.h"
#include "quillon/app/AppSetup.h"
#include "quillon/app/FileChooser.h"
#include "quillon/app/UrlOpener.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/core/PathUtil.h"

// Answers the file choosers from a queue; an empty queue cancels.
class TScriptedChooser : public TFileChooser {
public:
    std::deque<std::optional<QStringList>> answers;
    std::vector<Kind> asked;

    std::optional<QStringList> Choose(QWidget*, Kind kind) override;
};

class TRecordingOpener : public TUrlOpener {
public:
    std::vector<QUrl> opened;
    void Open(const QUrl& url) override { opened.push_back(url); }
};

// A window with every seam answered by the test. Its executable folder is
// a temporary one, and so is the user's configuration folder
// (XDG_CONFIG_HOME), so that no settings or language file of the user's
// reaches it; both are put back when the fixture goes.
class TWindowFixture {
public:
    using RunFn = std::function<tidy::RunResult(const tidy::RunRequest&)>;

    testsupport::TempDir config;
    testsupport::TempDir dir;
    TScriptedPresenter presenter;
    TScriptedChooser chooser;
    TRecordingOpener opener;
    std::unique_ptr<TToolsFrm> frm;

    TWindowFixture();
    ~TWindowFixture();
    TWindowFixture(const TWindowFixture&) = delete;
    TWindowFixture& operator=(const TWindowFixture&) = delete;

    // The seams of this fixture for a window: the chooser, the opener, the
    // browser mode (nullopt: the window's own choice), the run (empty:
    // tidy::Run) and the update page (empty: about:blank).
    TToolsEnv Env(std::optional<TBrowserMode> mode = TBrowserMode::Absent, RunFn run = {},
                  QUrl updatePage = {});
    // Creates the window (not shown), in place of the one before.
    TToolsFrm& Create(TToolsEnv env);
    TToolsFrm& Create(TBrowserMode mode = TBrowserMode::Absent, RunFn run = {}, QUrl updatePage = {});
    // Creates the window and shows it.
    TToolsFrm& Open(TBrowserMode mode = TBrowserMode::Absent, RunFn run = {});

    // The executable folder, and a name inside it.
    QString Folder() const { return QString::fromStdString(dir.Path()); }
    QString Path(const QString& name) const { return QString::fromStdString(dir / name.toStdString()); }
    QString SettingsFile() const { return Path(QStringLiteral("tools-setting.ini")); }
    // The user's configuration folder, and a name inside it.
    QString ConfigFolder() const { return QString::fromStdString(config.Path()); }
    QString ConfigPath(const QString& name) const { return QString::fromStdString(config / name.toStdString()); }

    // Two small sources in the executable folder: a.txt with three lines
    // and CR LF ends, b.txt with two lines and LF ends, one line of a.txt
    // repeated.
    void WriteSources();
    // The window's source list names a.txt and b.txt, its output out.txt.
    void FillPaths(TToolsFrm& window) const;

private:
    testsupport::ScopedEnv configHome_;
};

// A run for the window's run seam that lasts until it is cancelled (or ten
// seconds), as a long one would.
tidy::RunResult RunUntilCancelled(const tidy::RunRequest& request);

// Lets the window's thread work until the window's run has ended and its
// end box was shown; fails the running test after a minute.
void WaitForRun(TToolsFrm& frm);

// Runs `answer` on the next modal box or dialog, from inside its exec().
void OnNextModal(std::function<void(QWidget*)> answer);

// Replaces the file with `bytes`; a failure fails the running test.
void WriteFile(const QString& path, const QByteArray& bytes);
// The file's bytes, "<missing>" when it cannot be opened.
QByteArray ReadFile(const QString& path);

inline std::string U8(const QString& s) { return s.toUtf8().toStdString(); }

// The lines of a box's text.
inline QStringList TextLines(const std::string& text) { return QString::fromStdString(text).split(QLatin1Char('\n')); }

// main() for a test of the window: the application as the program sets it
// up, Qt's own file dialogs, WebEngine's shared contexts.
#define QUILLON_APP_TEST_MAIN(TestClass)                                    \
    int main(int argc, char** argv) {                                     \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);        \
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);       \
        TQuillonApplication app(argc, argv);                               \
        SetupApplication();                                                \
        TestClass tc;                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                         \
        return QTest::qExec(&tc, argc, argv);                              \
    }
