// Shows the window with example fields and saves a picture of it:
//   quillon-screenshot OUTPUT.png [PAGE]
// PAGE is 0 for the tidying page (the default), 1 for About, 2 for update,
// 3 for the further treatments page.
// Nothing is read from or written to the program's own folder or the
// user's configuration folder, and no browser is started.
#include <QCheckBox>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "quillon/app/AppSetup.h"
#include "quillon/app/RzPageControl.h"
#include "quillon/app/SourceMemo.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/core/MessageBoxes.h"
#include "quillon/core/PathUtil.h"

namespace {

class TNoBrowser : public TUrlOpener {
public:
    void Open(const QUrl&) override {}
};

class TQuietPresenter : public TMessagePresenter {
public:
    void ShowInfo(const std::string&) override {}
    void ShowWarning(const std::string&) override {}
    bool Confirm(const std::string&) override { return true; }
    void ShowError(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: quillon-screenshot OUTPUT.png [PAGE]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const int page = argc == 3 ? std::atoi(argv[2]) : 0;
    TQuillonApplication app(argc, argv);
    SetupApplication();
    TQuietPresenter presenter;
    TPub::SetPresenter(&presenter);
    QTemporaryDir dir;
    // No settings or language file, neither beside the program nor in the
    // user's configuration folder.
    SetExeDirOverride(dir.path().toStdString());
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());

    TNoBrowser opener;
    TToolsEnv env;
    env.opener = &opener;
    env.browser = page == 2 ? TBrowserMode::Notice : TBrowserMode::Absent;
    TToolsFrm window(env);
    window.edtSourceAddr->SetLines({QStringLiteral("/home/mail/customers.txt"),
                                    QStringLiteral("/home/mail/newsletter.txt"),
                                    QStringLiteral("/home/mail/2024 fair.txt")});
    window.edtOutAddr->setText(QStringLiteral("/home/mail/all.txt"));
    window.edtExceptFile->setText(QStringLiteral("/home/mail/unsubscribed.txt"));
    window.Edit1->setText(QStringLiteral("noreply"));
    window.CheckBox1->setChecked(true);
    window.CheckBox2->setChecked(true);
    window.edtReportFile->setText(QStringLiteral("/home/mail/changes.tsv"));
    window.edtRemovedFile->setText(QStringLiteral("/home/mail/removed.txt"));
    window.show();
    window.RzPageControl1->setCurrentIndex(page);

    int rc = 1;
    QTimer::singleShot(500, &window, [&] {
        const QPixmap shot = window.grab();
        rc = shot.save(output, "PNG") ? 0 : 1;
        if (rc != 0) std::fprintf(stderr, "cannot write %s\n", argv[1]);
        window.hide();
        QApplication::quit();
    });
    QApplication::exec();
    TPub::SetPresenter(nullptr);
    return rc;
}
