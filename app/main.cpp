// Quillon: tidies lists of e-mail addresses kept in plain text files.
#include "quillon/app/AppSetup.h"
#include "quillon/app/Services.h"
#include "quillon/app/ToolsFrm.h"

int main(int argc, char** argv) {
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
        window.show();
        result = QApplication::exec();
    }
    TPub::SetPresenter(nullptr);
    return result;
}
