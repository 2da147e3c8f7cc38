// Qt's own texts follow the window's language: the buttons of the message
// boxes and the labels and titles of the file dialogs are Simplified
// Chinese by default, and in the Qt locale that a language file names.
#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include "WindowFixture.h"
#include "quillon/app/FileChooser.h"
#include "quillon/app/QtMessagePresenter.h"
#include "quillon/app/QtTranslations.h"

namespace {

// Checks that Qt's built-in texts take the language the window chooses while it is made. Each data
// row gives the content of a language file, or none, with the locale and the texts expected from
// it. The test writes the file, loads a catalogue of another language, creates the window and
// reads the texts back through the helpers below, which set up real boxes and dialogs without
// showing them. The loaded catalogue is shared by the whole process, so cleanup() puts the default
// one back after each row.
const QString kFixture = QStringLiteral(QUILLON_TEST_DATA "/lang/ToolsBig5.ini");

QByteArray Fixture() {
    QFile f(kFixture);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString YesText() {
    QMessageBox box;
    TQtMessagePresenter::Prepare(box, QMessageBox::Question, "?");
    return box.button(QMessageBox::Yes)->text();
}

QString OkText() {
    QMessageBox box;
    TQtMessagePresenter::Prepare(box, QMessageBox::Information, "!");
    return box.button(QMessageBox::Ok)->text();
}

// The texts of Qt's own save dialog, as the output chooser sets it up.
struct TDialogTexts {
    QString title, lookIn, fileName;
};

TDialogTexts SaveDialogTexts() {
    QFileDialog dialog;
    // This has to be Qt's own dialog, because a native one has no QLabel children to find. The
    // save kind does not ask for Qt's dialog by itself.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    TQtFileChooser::Configure(dialog, TFileChooser::Kind::SaveOutput);
    const auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    const auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    // A label that is not found gives a readable mismatch in QCOMPARE instead of a null
    // dereference.
    return {dialog.windowTitle(), lookIn ? lookIn->text() : QStringLiteral("<none>"),
            fileName ? fileName->text() : QStringLiteral("<none>")};
}

}  // namespace

class TQtTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { UseQtTranslations(QString::fromLatin1(kDefaultQtLocale)); }

    void followTheWindowsLanguage_data();
    void followTheWindowsLanguage();
};

void TQtTranslationsTest::followTheWindowsLanguage_data() {
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("saveTitle");
    QTest::addColumn<QString>("lookIn");
    QTest::addColumn<QString>("fileName");
    const auto u = [](const char* s) { return QString::fromUtf8(s); };
    QTest::newRow("no language file: Simplified Chinese")
        << false << QByteArray() << "zh_CN" << u("是(&Y)") << u("确定") << u("另存为") << u("查找范围：")
        << u("文件名称(&N)：");
    QTest::newRow("the fixture names zh_TW")
        << true << Fixture() << "zh_TW" << u("是(&Y)") << u("確定") << u("另存新檔") << u("尋找於：")
        << u("檔名(&N)：");
    QTest::newRow("a file without the key: Simplified Chinese")
        << true << QByteArray("[ToolsFrm]\nBefExit=?\n") << "zh_CN" << u("是(&Y)") << u("确定") << u("另存为")
        << u("查找范围：") << u("文件名称(&N)：");
    // Blanks around the equals sign do not count, and the bare language de is reported as the full
    // locale de_DE.
    QTest::newRow("another language") << true << QByteArray("[ToolsFrm]\nQtLocale = de\n") << "de_DE" << u("&Ja")
                                      << u("OK") << u("Speichern unter") << u("Suchen in:") << u("Datei&name:");
    // No catalogue is in use for xx_YY, so the reported locale is empty and the texts are the ones
    // in Qt's source.
    QTest::newRow("a locale Qt has no texts for: Qt's English")
        << true << QByteArray("[ToolsFrm]\nQtLocale=xx_YY\n") << "" << u("&Yes") << u("OK") << u("Save As")
        << u("Look in:") << u("File &name:");
}

void TQtTranslationsTest::followTheWindowsLanguage() {
    QFETCH(bool, withFile);
    QFETCH(QByteArray, file);
    QFETCH(QString, locale);
    QFETCH(QString, yes);
    QFETCH(QString, ok);
    QFETCH(QString, saveTitle);
    QFETCH(QString, lookIn);
    QFETCH(QString, fileName);

    TWindowFixture f;
    // The file goes in before Create(), since the window picks the language while it is made.
    if (withFile) WriteFile(f.Path(QStringLiteral("ToolsBig5.ini")), file);
    // A catalogue of another language loaded before must not stay.
    UseQtTranslations(QStringLiteral("ja"));
    f.Create(TBrowserMode::Notice);

    // The locale is compared first: QCOMPARE leaves the test at a mismatch, so a wrong choice is
    // reported as such and not as a wrong text.
    QCOMPARE(QtTranslationsLocale(), locale);
    QCOMPARE(YesText(), yes);
    QCOMPARE(OkText(), ok);
    const TDialogTexts dialog = SaveDialogTexts();
    QCOMPARE(dialog.title, saveTitle);
    QCOMPARE(dialog.lookIn, lookIn);
    QCOMPARE(dialog.fileName, fileName);
}

QUILLON_APP_TEST_MAIN(TQtTranslationsTest)
#include "qt_translations_test.moc"
