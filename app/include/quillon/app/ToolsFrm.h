#pragma once
// TToolsFrm: the program's one window, with the tidying page, the About
// page, the update page and the page of further treatments (clean, dedupe
// in input order, split by domain), the treatments on its buttons, the file
// choosers and the settings file. Its members are implemented in the
// ToolsFrm*.cpp files of app/src, one a concern.
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quillon/app/FileChooser.h"
#include "quillon/app/UrlOpener.h"
#include "quillon/lang/BaseForm.h"
#include "quillon/tidy/Tidy.h"

class QCheckBox;
class QLabel;
class QShortcut;
class QProgressBar;
class QTimer;
class TRunWorker;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;
class TAnimate;
class TClickLabel;
class TPanel;
class TRzPageControl;
class TSourceMemo;
class TSpinEdit;

// How the update page shows the maker's update page.
enum class TBrowserMode {
    Embedded,  // WebBrowser2, Qt WebEngine's view
    Notice,    // a notice and the address as a link (root with the sandbox on, or no WebEngine)
    Absent,    // nothing: for tests that do not need the page
};

// What the window uses of the outside world. Empty members take the real
// thing; pointers are not owned and must outlive the window.
struct TToolsEnv {
    TFileChooser* chooser = nullptr;  // the Qt file dialogs
    TUrlOpener* opener = nullptr;     // the system's web browser
    QUrl updatePage;                  // UpdatePageUrl()
    std::optional<TBrowserMode> browser;  // Embedded where it can run, else Notice
    std::function<tidy::RunResult(const tidy::RunRequest&)> run;  // tidy::Run
    std::function<bool(const std::string& folder)> folderWritable;  // FolderWritable
};

class TToolsFrm : public TBaseFrm {
    Q_OBJECT
public:
    explicit TToolsFrm(TToolsEnv env = {}, QWidget* parent = nullptr);
    ~TToolsFrm() override;

    // Controls, named as the window's design names them.
    TRzPageControl* RzPageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet8 = nullptr;
    QWidget* TabSheet10 = nullptr;
    QWidget* TabSheet11 = nullptr;  // further treatments, after the three designed pages
    // Tidying page.
    QLabel *Label2 = nullptr, *Label18 = nullptr, *Label3 = nullptr, *Label24 = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr, *Label9 = nullptr, *Label7 = nullptr, *Label10 = nullptr;
    QLabel *Label8 = nullptr, *Label13 = nullptr, *Label14 = nullptr, *Label11 = nullptr, *Label12 = nullptr;
    QLabel *Label19 = nullptr, *Label20 = nullptr, *Label21 = nullptr, *Label23 = nullptr, *Label22 = nullptr;
    QLabel *Label16 = nullptr, *Label17 = nullptr;
    TSourceMemo* edtSourceAddr = nullptr;
    QLineEdit *edtOutAddr = nullptr, *edtExceptFile = nullptr, *Edit1 = nullptr;
    QPushButton *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr;
    QPushButton *Button11 = nullptr, *Button12 = nullptr, *Button13 = nullptr, *Button14 = nullptr,
                *Button15 = nullptr;
    TSpinEdit* SpinEdit1 = nullptr;
    TPanel* Panel1 = nullptr;
    TAnimate* Animate1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnCancel = nullptr;
    // About page.
    QLabel *lblCaption = nullptr, *Label44 = nullptr, *Label15 = nullptr;
    TClickLabel* eLabel3 = nullptr;
    // Update page.
    TPanel* Panel6 = nullptr;
    QToolButton* SpeedButton43 = nullptr;
    QWidget* WebBrowser2 = nullptr;      // QWebEngineView in Embedded mode
    QLabel* lblBrowserNotice = nullptr;  // Notice mode: why, a text of the language file
    QLabel* lblBrowserLink = nullptr;    // Notice mode: the update page's address, a link
    // Further treatments page: they take the tidying page's sources and
    // output.
    QLabel *Label25 = nullptr, *Label26 = nullptr, *Label27 = nullptr, *Label28 = nullptr, *Label29 = nullptr;
    QLabel *Label30 = nullptr, *Label31 = nullptr, *Label32 = nullptr, *Label33 = nullptr, *Label34 = nullptr;
    QPushButton *Button16 = nullptr, *Button17 = nullptr, *Button18 = nullptr, *Button19 = nullptr,
                *Button20 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr;
    QLineEdit *edtReportFile = nullptr, *edtRemovedFile = nullptr;

    TBrowserMode BrowserMode() const noexcept { return browserMode_; }
    bool Running() const noexcept { return running_; }

    // Treatments (run frame: CheckPaths, pre-check, ShowBusy, run, HideBusy, message).
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button13Click();
    void Button15Click();
    void Button16Click();  // clean
    void Button18Click();  // dedupe, the first of each line kept in input order
    void Button19Click();  // split by domain
    // Choosers.
    void Button11Click();
    void Button12Click();
    void Button14Click();
    void Button17Click();  // clean's report file
    void Button20Click();  // the file of removed lines
    // Update page and links.
    void FormShow();
    void SpeedButton43Click();
    void eLabel3Click();

    bool CheckPaths();
    void ShowBusy();
    void HideBusy();
    void LoadSettings();
    void SaveSettings();
    void FormCloseQuery(bool& canClose);
    void FormClose();

    // tools-setting.ini: beside the executable when that folder may be
    // written, else in the user's configuration folder.
    std::string SettingsPath() const;
    // The locale of Qt's own texts: the language file's `QtLocale`, else
    // Simplified Chinese.
    QString QtLocale() const;

signals:
    // The window has closed for good: the program ends (main() quits on
    // it). After Yes to the exit question with a run going on, that is once
    // the run has ended behind the hidden window, not when it was hidden.
    void Closed();

protected:
    void FormCreate();
    void RegisterTexts() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class TRunGuard;

    // The pages (ToolsFrmPages.cpp, ToolsFrmUpdatePage.cpp).
    void BuildPages();
    void BuildTidyPage();
    void BuildAboutPage();
    void BuildUpdatePage();
    void BuildMorePage();
    void SetTabOrder();
    void Wire();
    // The run (ToolsFrmRun.cpp) and how its end is told (ToolsFrmResultTexts.cpp).
    void RunTreatment(tidy::Treatment treatment);
    // Runs a request whose treatment and options are set; the sources and
    // output come from the tidying page. `page` shows the busy indicator.
    void StartRun(tidy::RunRequest request, QWidget* page);
    void CancelRun();
    void ShowProgress();
    void FinishRun(const tidy::RunResult& result, const std::string& error);
    void ShowRunResult(const tidy::RunResult& result);
    std::string DoneCounts(const tidy::RunResult& result) const;
    std::string SkippedList(const tidy::RunResult& result) const;
    std::string NulList(const tidy::RunResult& result) const;
    std::string CleanCounts(const tidy::RunResult& result) const;
    // The system's reason in the window's words where it has them.
    std::string ReasonText(const std::string& reason) const;
    void SetRunControlsEnabled(bool enabled);
    void OpenHomePage();
    void ShowNoticeAddress();
    void SettingsNotSaved(const std::string& path, const std::string& reason);
    // A text of the window's text table (ToolsFrmTexts.cpp).
    std::string Text(const char* name) const;

    TToolsEnv env_;
    std::unique_ptr<TFileChooser> ownChooser_;
    std::unique_ptr<TUrlOpener> ownOpener_;
    TBrowserMode browserMode_ = TBrowserMode::Absent;
    bool shown_ = false;
    bool running_ = false;
    TRunWorker* worker_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    QShortcut* escapeShortcut_ = nullptr;  // cancels a run, wherever the focus is
    std::unique_ptr<TRunGuard> runGuard_;
    QPointer<QWidget> focusBeforeRun_;
    bool askingToClose_ = false;
    std::function<void()> pendingFinish_;  // a run that ended while the exit question was open
    bool closing_ = false;           // Yes to the exit question was given
    bool closeWhenRunEnds_ = false;  // hidden, the window closes when its run has ended
};

// The one main window, set while it exists.
extern TToolsFrm* ToolsFrm;
