#include "quillon/lang/BaseForm.h"

#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QScreen>
#include <QWindow>

#include "quillon/lang/ConfigPlaces.h"
#include "quillon/lang/Language.h"

namespace {

constexpr int kOuterWidth = 640;
constexpr int kOuterHeight = 480;

// Places the window at its first show: its size taken as the outer size,
// centred on its screen, and no smaller than the designed size. The frame is known only once the window system has
// mapped the window, so before that the client area takes the whole size.
class TFirstShowPlacer : public QObject {
public:
    explicit TFirstShowPlacer(QWidget* window) : QObject(window), window_(window) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            window_->removeEventFilter(this);
            Place();
        }
        return false;
    }

private:
    void Place() {
        if (!window_->isWindow()) return;
        QMargins frame;
        if (const QWindow* handle = window_->windowHandle()) frame = handle->frameMargins();
        // The controls have fixed places: the window is never smaller than
        // its design.
        window_->setMinimumSize(QSize(kOuterWidth, kOuterHeight).shrunkBy(frame).expandedTo(QSize(0, 0)));
        if (window_->testAttribute(Qt::WA_Moved)) return;
        const QSize outer = window_->size();
        window_->resize(outer.shrunkBy(frame).expandedTo(QSize(0, 0)));
        if (const QScreen* screen = window_->screen()) {
            const QRect desktop = screen->geometry();
            // For a window, move() places the frame's corner.
            window_->move(desktop.x() + (desktop.width() - outer.width()) / 2,
                          desktop.y() + (desktop.height() - outer.height()) / 2);
        }
    }

    QWidget* window_;
};

}  // namespace

TBaseFrm::TBaseFrm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BaseFrm"));
    setWindowTitle(QStringLiteral("BaseFrm"));
    resize(kOuterWidth, kOuterHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(235, 238, 243));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont font(QString::fromUtf8("宋体"));
    font.setPixelSize(12);
    setFont(font);
    new TFirstShowPlacer(this);
}

TBaseFrm::~TBaseFrm() { FormDestroy(); }

void TBaseFrm::FormCreate() {
    // The styling component of the original has no counterpart here: the
    // window keeps Qt's standard look.
    FLanguage = std::make_unique<TeLanguage>();
    try {
        FLanguage->WalkControls(this, true);
        FLanguage->AddText("FormCaption", windowTitle().toUtf8().toStdString());
        RegisterTexts();
        const std::string path = LanguageFilePath();
        if (path.empty()) return;
        FLanguage->LoadFromIni(path, objectName().toUtf8().toStdString());
        FLanguage->WalkControls(this, false);
        setWindowTitle(QString::fromStdString(FLanguage->GetText("FormCaption")));
    } catch (...) {
        // The window is shown all the same, with what was done so far.
    }
}

void TBaseFrm::FormDestroy() { FLanguage.reset(); }

void TBaseFrm::RegisterTexts() {}
