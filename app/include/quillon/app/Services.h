#pragma once
// What the window asks of the desktop: file names from the user, the
// system's web browser, and message boxes. Each is an interface so that
// tests can answer in place of the user.
#include <QMessageBox>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "quillon/core/Pub.h"

class QFileDialog;
class QWidget;

// The three file choosers of the tidying page.
class TFileChooser {
public:
    enum class Kind {
        OpenSources,    // OpenDialog1: title "打开", several files
        SaveOutput,     // SaveDialog2: default title, one name, no overwrite prompt
        OpenExclusion,  // OpenDialog2: default title, several files
    };
    virtual ~TFileChooser() = default;
    // The chosen names in the order the dialog reports them; nullopt when
    // the user cancelled.
    virtual std::optional<QStringList> Choose(QWidget* parent, Kind kind) = 0;
};

// The Qt file dialog. Qt's dialog cannot both take several files and accept
// the name of a file that does not exist: the two open dialogs take several
// existing files, the save dialog any name.
class TQtFileChooser : public TFileChooser {
public:
    std::optional<QStringList> Choose(QWidget* parent, Kind kind) override;
    // Sets title, mode and options of a dialog for `kind`.
    static void Configure(QFileDialog& dialog, Kind kind);
};

// Opens an address in the system's web browser.
class TUrlOpener {
public:
    virtual ~TUrlOpener() = default;
    // A failure stays silent.
    virtual void Open(const QUrl& url) = 0;
};

class TDesktopUrlOpener : public TUrlOpener {
public:
    void Open(const QUrl& url) override;
};

// Pub's boxes as Qt message boxes: application-modal, captioned with the
// application title, plain text.
class TQtMessagePresenter : public TMessagePresenter {
public:
    void ShowInfo(const std::string& text) override;
    void ShowWarning(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    void ShowError(const std::string& text) override;

    // The box that ShowInfo, Confirm and ShowError show; exec() it.
    static void Prepare(QMessageBox& box, QMessageBox::Icon icon, const std::string& text);
};
