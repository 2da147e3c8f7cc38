#pragma once
// The file choosers of the window's pages, as an interface so that tests
// can answer in place of the user, and the Qt file dialog behind it.
#include <QStringList>
#include <optional>

class QFileDialog;
class QWidget;

class TFileChooser {
public:
    enum class Kind {
        OpenSources,    // OpenDialog1: title "打开", several files
        SaveOutput,     // SaveDialog2: default title, one name, no overwrite prompt
        OpenExclusion,  // OpenDialog2: default title, several files
        SaveReport,     // clean's report: default title, one name, no overwrite prompt
        SaveRemoved,    // the file of removed lines: as SaveReport
    };
    virtual ~TFileChooser() = default;
    // The chosen names in the order the dialog reports them; nullopt when
    // the user cancelled.
    virtual std::optional<QStringList> Choose(QWidget* parent, Kind kind) = 0;
};

// The Qt file dialog. The two open dialogs take several files, and also
// names typed into them of files that do not exist, which Qt's own dialog
// refuses; the save dialog takes any one name.
class TQtFileChooser : public TFileChooser {
public:
    std::optional<QStringList> Choose(QWidget* parent, Kind kind) override;
    // Sets title, mode and options of a dialog for `kind`.
    static void Configure(QFileDialog& dialog, Kind kind);
};
