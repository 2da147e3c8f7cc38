#include "quillon/app/FileChooser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

// Qt's file dialog, except that where it wants existing files it also takes
// typed names of files that do not exist, as the window's fields do: Qt
// answers them with "File not found" and keeps its Open button off. A
// missing source or exclusion file is dealt with when a treatment runs.
class TTypedNamesDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The names the user took: the typed ones when Qt would have refused
    // them, else Qt's own.
    QStringList Chosen() const { return typed_.isEmpty() ? selectedFiles() : typed_; }

    void accept() override {
        const QStringList typed = TakesMissingNames() ? TypedNames() : QStringList();
        const auto missing = [](const QString& name) { return !QFileInfo::exists(name); };
        const auto folder = [](const QString& name) { return QFileInfo(name).isDir(); };
        // Folders are entered and existing files taken by Qt, as usual.
        if (std::none_of(typed.begin(), typed.end(), missing) || std::any_of(typed.begin(), typed.end(), folder)) {
            QFileDialog::accept();
            return;
        }
        typed_ = typed;
        QDialog::accept();
    }

protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        if (hooked_ || !TakesMissingNames() || !NameEdit()) return;
        hooked_ = true;
        auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!buttons) return;
        // Runs after Qt's own update of the button, which turns it off for
        // a name of no existing file.
        connect(NameEdit(), &QLineEdit::textChanged, this, [buttons](const QString& text) {
            if (QPushButton* open = buttons->button(QDialogButtonBox::Open); open && !text.trimmed().isEmpty())
                open->setEnabled(true);
        });
    }

private:
    bool TakesMissingNames() const { return fileMode() == ExistingFiles || fileMode() == ExistingFile; }

    QLineEdit* NameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    // The names in the name field as Qt reads them: one name, or several
    // each in double quotes; relative to the folder shown, "~/" the home
    // folder.
    QStringList TypedNames() const {
        QLineEdit* edit = NameEdit();
        const QString text = edit ? edit->text() : QString();
        QStringList names;
        if (!text.contains(QLatin1Char('"'))) {
            if (!text.isEmpty()) names << text;
        } else {
            const QStringList parts = text.split(QLatin1Char('"'));
            for (qsizetype i = 1; i < parts.size(); i += 2) names << parts[i];  // between the quotes
        }
        QStringList paths;
        for (const QString& name : names) {
            const QString expanded =
                name.startsWith(QLatin1String("~/")) ? QDir::homePath() + name.mid(1) : name;
            paths << QDir::cleanPath(directory().absoluteFilePath(expanded));
        }
        return paths;
    }

    QStringList typed_;
    bool hooked_ = false;
};

}  // namespace

std::optional<QStringList> TQtFileChooser::Choose(QWidget* parent, Kind kind) {
    TTypedNamesDialog dialog(parent);
    Configure(dialog, kind);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Chosen();
}

void TQtFileChooser::Configure(QFileDialog& dialog, Kind kind) {
    switch (kind) {
    case Kind::OpenSources:
        dialog.setWindowTitle(QString::fromUtf8("打开"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        // A desktop's own dialog cannot be taught to take names of no file.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        break;
    case Kind::SaveOutput:
    case Kind::SaveReport:
    case Kind::SaveRemoved:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        break;
    case Kind::OpenExclusion:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        break;
    }
}
