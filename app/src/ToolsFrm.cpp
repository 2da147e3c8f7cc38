// TToolsFrm itself: its seams, its page control, the wiring of its events
// to their handlers, and FormCreate. The pages are built in
// ToolsFrmPages.cpp and ToolsFrmUpdatePage.cpp, the handlers live in the
// files of their concerns (ToolsFrmRun, ToolsFrmChoosers, ToolsFrmSettings,
// ToolsFrmClose).
#include "quillon/app/ToolsFrm.h"

#include <QEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "RunGuard.h"
#include "quillon/app/AppSetup.h"
#include "quillon/app/LabelFit.h"
#include "quillon/app/QtTranslations.h"
#include "quillon/app/RunWorker.h"
#include "quillon/app/ClickLabel.h"
#include "quillon/app/RzPageControl.h"

TToolsFrm* ToolsFrm = nullptr;

TToolsFrm::TToolsFrm(TToolsEnv env, QWidget* parent) : TBaseFrm(parent), env_(std::move(env)) {
    if (!env_.chooser) {
        ownChooser_ = std::make_unique<TQtFileChooser>();
        env_.chooser = ownChooser_.get();
    }
    if (!env_.opener) {
        ownOpener_ = std::make_unique<TDesktopUrlOpener>();
        env_.opener = ownOpener_.get();
    }
    if (env_.updatePage.isEmpty()) env_.updatePage = UpdatePageUrl();
#if QUILLON_HAVE_WEBENGINE
    browserMode_ = env_.browser.value_or(EmbeddedBrowserAllowed() ? TBrowserMode::Embedded : TBrowserMode::Notice);
#else
    browserMode_ = env_.browser.value_or(TBrowserMode::Notice);
    if (browserMode_ == TBrowserMode::Embedded) browserMode_ = TBrowserMode::Notice;
#endif

    setObjectName(QStringLiteral("ToolsFrm"));
    setWindowTitle(QString::fromUtf8("Quillon工具（完全免费） V1.03.026"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    RzPageControl1 = new TRzPageControl(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RzPageControl1);

    BuildPages();
    worker_ = new TRunWorker(this);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(50);
    Wire();

    FormCreate();
}

TToolsFrm::~TToolsFrm() {
    if (ToolsFrm == this) ToolsFrm = nullptr;
}

void TToolsFrm::Wire() {
    auto bind = [this](QPushButton* button, void (TToolsFrm::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    bind(Button6, &TToolsFrm::Button6Click);
    bind(Button7, &TToolsFrm::Button7Click);
    bind(Button9, &TToolsFrm::Button9Click);
    bind(Button8, &TToolsFrm::Button8Click);
    bind(Button10, &TToolsFrm::Button10Click);
    bind(Button13, &TToolsFrm::Button13Click);
    bind(Button15, &TToolsFrm::Button15Click);
    bind(Button11, &TToolsFrm::Button11Click);
    bind(Button12, &TToolsFrm::Button12Click);
    bind(Button14, &TToolsFrm::Button14Click);
    bind(Button16, &TToolsFrm::Button16Click);
    bind(Button17, &TToolsFrm::Button17Click);
    bind(Button18, &TToolsFrm::Button18Click);
    bind(Button19, &TToolsFrm::Button19Click);
    bind(Button20, &TToolsFrm::Button20Click);
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelRun(); });
    // Escape reaches the window only when the focused control leaves it
    // alone; the web view takes every key. As a shortcut of the whole
    // window, on during a run only, it comes first.
    escapeShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escapeShortcut_->setContext(Qt::WindowShortcut);
    escapeShortcut_->setEnabled(false);
    connect(escapeShortcut_, &QShortcut::activated, this, [this] { CancelRun(); });
    connect(progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(); });
    connect(SpeedButton43, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton43Click(); }); });
    connect(eLabel3, &TClickLabel::clicked, this, [this] { Guarded([this] { eLabel3Click(); }); });
}

// The window has no maximise button; a window manager that offers one all
// the same (openbox) is undone, and so is full screen.
void TToolsFrm::changeEvent(QEvent* event) {
    TBaseFrm::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    constexpr Qt::WindowStates kTooLarge = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (windowState() & kTooLarge)
        QTimer::singleShot(0, this, [this, kTooLarge] { setWindowState(windowState() & ~kTooLarge); });
}

void TToolsFrm::FormCreate() {
    TBaseFrm::FormCreate();
    UseQtTranslations(QtLocale());
    ShowNoticeAddress();
    FitLabels(this);
    // A longer caption of the refresh button (a language file's) takes
    // room to its right, where its tool strip is empty.
    if (const int wanted = SpeedButton43->sizeHint().width(); wanted > SpeedButton43->width())
        SpeedButton43->resize(wanted, SpeedButton43->height());
    RzPageControl1->setCurrentWidget(TabSheet1);
    LoadSettings();
}
