#pragma once
// Program-wide pieces: the application object, its title, fonts and icon,
// the guard that reports errors leaving an event handler, and the
// addresses of the maker's web site.
#include <QApplication>
#include <QIcon>
#include <QUrl>
#include <exception>
#include <new>
#include <string>
#include <utility>

// The application title; it captions every message box.
inline constexpr const char* kApplicationTitle = "Quillon";

// Reports an error that left an event handler the class library's way: a
// box with the application title, the stop icon and OK; the program goes on.
void ReportHandlerError(const std::string& message) noexcept;

// Runs an event handler; an error that leaves it is reported and stops
// there.
template <class F>
void Guarded(F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
    } catch (const std::bad_alloc&) {
        ReportHandlerError("Out of memory");
    } catch (const std::exception& e) {
        ReportHandlerError(e.what());
    } catch (...) {
        ReportHandlerError("Unknown error");
    }
}

// The application object: reports errors that escape the handling of any
// event, as Guarded does.
class TQuillonApplication : public QApplication {
    Q_OBJECT
public:
    TQuillonApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Sets the application title "Quillon", the window icon, the font
// substitutions and the application font. Call once the application exists.
void SetupApplication();

// "宋体" and "SimSun" are drawn with Noto Serif CJK SC, "MS Sans Serif"
// with an installed sans family; the family names themselves stay.
void InstallFontSubstitutions();

// The program's icon, drawn here.
QIcon AppIcon();

// The maker's web site (a build setting), its home page and update page.
QString SiteAddress();
QUrl HomePageUrl();
QUrl UpdatePageUrl();

// Qt WebEngine ends the whole process when it runs as root with its sandbox
// on. True when it may be started: not root, or the sandbox switched off
// from outside (QTWEBENGINE_DISABLE_SANDBOX set, or --no-sandbox among
// QTWEBENGINE_CHROMIUM_FLAGS).
bool EmbeddedBrowserAllowed(bool isRoot, bool disableSandboxSet, const QByteArray& chromiumFlags);
bool EmbeddedBrowserAllowed();  // for this process
