#include "quillon/app/AppSetup.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <unistd.h>

#include "quillon/core/MessageBoxes.h"

#ifndef QUILLON_SITE_URL
#define QUILLON_SITE_URL "https://quillon.example"
#endif

// Being noexcept, this would end the program if an exception left it, so whatever ShowError throws
// stops here.
void ReportHandlerError(const std::string& message) noexcept {
    try {
        Pub.ShowError(message);
    } catch (...) {
        // Nothing more can be done when the box itself fails.
    }
}

TQuillonApplication::TQuillonApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// The result is set only once the base call returns: a handler that throws leaves it false. Qt
// does not support exceptions passing through its event loop, hence the wrapper.
bool TQuillonApplication::notify(QObject* receiver, QEvent* event) {
    bool result = false;
    Guarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}

void InstallFontSubstitutions() {
    const QStringList installed = QFontDatabase::families();
    // Keeps the order of the names given, which is the order of preference. With only FreeSans and
    // DejaVu Sans installed, the sans list below becomes DejaVu Sans, FreeSans.
    auto present = [&](std::initializer_list<const char*> names) {
        QStringList out;
        for (const char* n : names)
            if (installed.contains(QLatin1String(n), Qt::CaseInsensitive)) out << QLatin1String(n);
        return out;
    };
    const QStringList serif = present({"Noto Serif CJK SC", "Noto Sans CJK SC"});
    if (!serif.isEmpty()) {
        // The same font goes by a Chinese and an English name, and substitutions are looked up by
        // the name asked for, so both are registered.
        QFont::insertSubstitutions(QString::fromUtf8("宋体"), serif);
        QFont::insertSubstitutions(QStringLiteral("SimSun"), serif);
    }
    const QStringList sans =
        present({"Noto Sans CJK TC", "Noto Sans CJK SC", "DejaVu Sans", "Liberation Sans", "FreeSans"});
    if (!sans.isEmpty()) QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), sans);
}

QIcon AppIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        // All coordinates below are on a 64 by 64 grid. At size 16 the factor is 0.25, so the 60
        // unit tile comes out 15 pixels wide.
        p.scale(size / 64.0, size / 64.0);
        // The same drawing as icons/quillon.svg: a blue tile, an envelope
        // and three list lines.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2d, 0x6c, 0xb5));
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(10, 14, 44, 28));
        p.setPen(QPen(QColor(0x2d, 0x6c, 0xb5), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath flap;
        flap.moveTo(12, 16);
        flap.lineTo(32, 31);
        flap.lineTo(52, 16);
        p.setBrush(Qt::NoBrush);
        p.drawPath(flap);
        p.setPen(QPen(QColor(0xf3, 0xee, 0xeb), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 49), QPointF(52, 49));
        p.drawLine(QPointF(12, 56), QPointF(40, 56));
        // The painter must let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

void SetupApplication() {
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QApplication::setWindowIcon(AppIcon());
    InstallFontSubstitutions();
    // Message boxes and dialogs show Chinese text too.
    QFont font(QString::fromUtf8("宋体"));
    // A size in pixels, unlike one in points, does not change with the screen's resolution.
    font.setPixelSize(12);
    QApplication::setFont(font);
}

QString SiteAddress() {
    // Trailing slashes are dropped so that a path starting with "/" can be appended without
    // doubling it.
    QString site = QString::fromUtf8(QUILLON_SITE_URL);
    while (site.endsWith(QLatin1Char('/'))) site.chop(1);
    return site;
}

QUrl HomePageUrl() { return QUrl(SiteAddress()); }

QUrl UpdatePageUrl() { return QUrl(SiteAddress() + QStringLiteral("/update/main5.htm")); }

// Chromium refuses to run as root with its sandbox on, so root needs the sandbox turned off by the
// variable or by a flag. The flag has to match a whole word between spaces: "--no-sandbox=1" does
// not count.
bool EmbeddedBrowserAllowed(bool isRoot, bool disableSandboxSet, const QByteArray& chromiumFlags) {
    if (!isRoot || disableSandboxSet) return true;
    for (const QByteArray& flag : chromiumFlags.split(' '))
        if (flag == "--no-sandbox") return true;
    return false;
}

bool EmbeddedBrowserAllowed() {
    // For the first variable its mere presence counts, whatever its value.
    return EmbeddedBrowserAllowed(::geteuid() == 0, qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                                  qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
}
