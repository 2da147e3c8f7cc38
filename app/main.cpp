// Quillon: tidies lists of e-mail addresses kept in plain text files.
#include <csignal>

#include "quillon/app/AppSetup.h"
#include "quillon/app/QtMessagePresenter.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/core/DescriptorLimit.h"
#include "quillon/core/StdDescriptors.h"
#include "quillon/core/TempFiles.h"

namespace {
// The window has no way to stop a run from outside: these end the program,
// its named temporary files removed first.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
}  // namespace

int main(int argc, char** argv) {
    // First of all: a closed standard descriptor would be taken by the
    // next file opened, an output's temporary file among them.
    if (!EnsureStdDescriptors().filled) return 1;
    // A split holds each of its files open until the last is written.
    RaiseDescriptorLimit();
    DieCleanlyOn(kStopSignals);
    DieCleanlyOn(kFatalSignals);
    // Qt WebEngine shares its OpenGL contexts with the window's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TQuillonApplication app(argc, argv);
    SetupApplication();
    TQtMessagePresenter presenter;
    TPub::SetPresenter(&presenter);
    int result = 0;
    {
        TToolsFrm window;
        ToolsFrm = &window;
        presenter.SetMainWindow(&window);
        // The program ends when the window has closed for good: after Yes
        // with a run going on, it is first hidden while the run ends, and a
        // hidden window's close would not count as the last one's.
        QApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(&window, &TToolsFrm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        window.show();
        result = QApplication::exec();
    }
    TPub::SetPresenter(nullptr);
    return result;
}
