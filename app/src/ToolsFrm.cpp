#include "quillon/app/ToolsFrm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#if QUILLON_HAVE_WEBENGINE
#include <QWebEngineView>
#endif

#include "quillon/app/AppSetup.h"
#include "quillon/app/LabelFit.h"
#include "quillon/app/QtTranslations.h"
#include "quillon/app/RunWorker.h"
#include "quillon/app/SettingsPlace.h"
#include "quillon/app/Widgets.h"
#include "quillon/core/Errors.h"
#include "quillon/core/PathUtil.h"
#include "quillon/core/Pub.h"
#include "quillon/core/StringList.h"
#include "quillon/core/TextUtil.h"
#include "quillon/lang/Language.h"
#include "quillon/lang/Panel.h"

TToolsFrm* ToolsFrm = nullptr;

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string U8(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// A single-line field's text as one line of the settings file: a pasted
// line break would start a line of its own there.
std::string SingleLine(const QString& s) {
    std::string r = U8(s);
    const std::size_t br = r.find_first_of("\r\n");
    if (br != std::string::npos) r.resize(br);
    return r;
}

const QColor kPageColour(235, 238, 243);  // 15986411, 00F3EEEB
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

QFont SongTi(int pixels) {
    QFont f(QString::fromUtf8("宋体"));
    f.setPixelSize(pixels);
    return f;
}

void SetTextColour(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

template <class T = TLabel>
T* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& place) {
    auto* label = new T(parent);
    label->setObjectName(QLatin1String(name));
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const QRect& place) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QRect& place) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(place);
    return edit;
}

QWidget* MakePage(TRzPageControl* pages, const char* name, const char* caption) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, kPageColour);
    page->setPalette(pal);
    page->setFont(SongTi(12));
    pages->addTab(page, QString::fromUtf8(caption));
    return page;
}

// Texts the window adds to the ten of the base design.
constexpr const char* kSkipSrc = "SkipSrc";
constexpr const char* kSkipMore = "SkipMore";
constexpr const char* kExceptErr = "ExceptErr";
constexpr const char* kReadErr = "ReadErr";
constexpr const char* kSettingsErr = "SettingsErr";
constexpr const char* kNoSrcErr = "NoSrcErr";
constexpr const char* kNulSrc = "NulSrc";
constexpr const char* kCancelMsg = "CancelMsg";
constexpr const char* kDoneCounts = "DoneCounts";
constexpr const char* kCancelCap = "btnCancel";
// Not a text but a setting of the language file: the locale of Qt's own
// texts (message box buttons, file dialogs), such as zh_TW.
constexpr const char* kQtLocale = "QtLocale";
// At most this many skipped sources are listed after "整理完成！".
constexpr std::size_t kSkippedListed = 20;

}  // namespace

// Marks a run as busy for its lifetime: the busy indicator shows and the
// buttons that start runs or change the fields' files are disabled; all
// comes back however the run ends.
class TToolsFrm::TRunGuard {
public:
    explicit TRunGuard(TToolsFrm& frm) : frm_(frm) {
        frm_.running_ = true;
        frm_.SetRunControlsEnabled(false);
        frm_.ShowBusy();
    }
    ~TRunGuard() {
        frm_.HideBusy();
        frm_.SetRunControlsEnabled(true);
        frm_.running_ = false;
    }
    TRunGuard(const TRunGuard&) = delete;
    TRunGuard& operator=(const TRunGuard&) = delete;

private:
    TToolsFrm& frm_;
};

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

    TabSheet1 = MakePage(RzPageControl1, "TabSheet1", "整理");
    TabSheet8 = MakePage(RzPageControl1, "TabSheet8", "关于系统");
    TabSheet10 = MakePage(RzPageControl1, "TabSheet10", "官方更新");
    BuildTidyPage();
    BuildAboutPage();
    BuildUpdatePage();
    SetTabOrder();
    worker_ = new TRunWorker(this);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(50);
    Wire();

    FormCreate();
}

TToolsFrm::~TToolsFrm() {
    if (ToolsFrm == this) ToolsFrm = nullptr;
}

void TToolsFrm::BuildTidyPage() {
    QWidget* p = TabSheet1;
    Label2 = MakeLabel(p, "Label2", QString::fromUtf8("源地址"), {22, 14, 36, 12});
    Label18 = MakeLabel(p, "Label18",
                        QString::fromUtf8("注意：可以输入多个源地址，一行一个。    源地址格式如\"d:\\mail\\mail1.txt\""),
                        {106, 15, 355, 10});
    Label18->setFont(SongTi(10));
    SetTextColour(Label18, kGreen);
    edtSourceAddr = new TSourceMemo(p);
    edtSourceAddr->setObjectName(QStringLiteral("edtSourceAddr"));
    edtSourceAddr->setGeometry(22, 30, 540, 111);
    Button11 = MakeButton(p, "Button11", "打开(&O)", {492, 6, 70, 23});
    Label3 = MakeLabel(p, "Label3", QString::fromUtf8("输出地址"), {22, 145, 48, 12});
    Label24 = MakeLabel(p, "Label24", QString::fromUtf8("说明：最后生成的邮件地址文件！如 d:\\mail\\最后生成的邮件地址.txt"),
                        {96, 147, 378, 12});
    SetTextColour(Label24, kGreen);
    edtOutAddr = MakeEdit(p, "edtOutAddr", {22, 160, 468, 20});
    Button12 = MakeButton(p, "Button12", "选地址(&S)", {492, 156, 70, 23});

    Label4 = MakeLabel(p, "Label4", QStringLiteral("1."), {22, 185, 12, 12});
    Button6 = MakeButton(p, "Button6", "同一域名在一起输出", {37, 180, 135, 23});
    Label5 = MakeLabel(p, "Label5", QStringLiteral("2."), {22, 212, 12, 12});
    Button7 = MakeButton(p, "Button7", "打乱输出", {37, 207, 135, 23});
    Label9 = MakeLabel(p, "Label9", QString::fromUtf8("打乱原则是只按字符串排序！"), {177, 213, 156, 12});
    Label7 = MakeLabel(p, "Label7", QStringLiteral("3."), {22, 239, 12, 12});
    Button9 = MakeButton(p, "Button9", "合并输出", {37, 234, 135, 23});
    Label10 = MakeLabel(p, "Label10", QString::fromUtf8("只把多个文件合并在一起，不做任何其他的改变！"), {177, 240, 264, 12});
    Label8 = MakeLabel(p, "Label8", QStringLiteral("4."), {22, 267, 12, 12});
    Button8 = MakeButton(p, "Button8", "分割输出", {37, 260, 135, 23});
    Label13 = MakeLabel(p, "Label13", QString::fromUtf8("每"), {177, 266, 12, 12});
    SpinEdit1 = new TSpinEdit(p);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(194, 262, 112, 21);
    SpinEdit1->SetText(QStringLiteral("200000"));
    Label14 = MakeLabel(p, "Label14", QString::fromUtf8("一个文件！"), {310, 266, 60, 12});
    Label11 = MakeLabel(p, "Label11", QStringLiteral("5."), {22, 293, 12, 12});
    Button10 = MakeButton(p, "Button10", "过虑重复后输出", {37, 286, 135, 23});
    Label12 = MakeLabel(p, "Label12", QString::fromUtf8("跟2差不多，但同时过虑重复的，如果数量多，可能较慢！"),
                        {177, 293, 306, 12});
    Label19 = MakeLabel(p, "Label19", QStringLiteral("6."), {22, 318, 12, 12});
    Button13 = MakeButton(p, "Button13", "排除后输出", {37, 312, 135, 23});
    Button14 = MakeButton(p, "Button14", "选择排除的地址文件", {175, 312, 120, 23});
    edtExceptFile = MakeEdit(p, "edtExceptFile", {297, 315, 264, 20});
    Label20 = MakeLabel(p, "Label20", QStringLiteral("7."), {22, 344, 12, 12});
    Button15 = MakeButton(p, "Button15", "删除后输出", {37, 338, 135, 23});
    Label21 = MakeLabel(p, "Label21", QString::fromUtf8("包含"), {176, 344, 24, 12});
    Edit1 = MakeEdit(p, "Edit1", {202, 340, 122, 20});
    Label23 = MakeLabel(p, "Label23", QString::fromUtf8("将删除"), {327, 344, 36, 12});
    Label22 = MakeLabel(p, "Label22", QString::fromUtf8("说明：执行后将删除包含有这些关键词的地址！"), {375, 344, 252, 12});
    SetTextColour(Label22, kGreen);
    Label16 = MakeLabel(p, "Label16", QString::fromUtf8("注意：如果整理的地址较多，可能会较慢，请耐心等待！"),
                        {22, 395, 325, 13});
    Label16->setFont(SongTi(13));
    SetTextColour(Label16, kRed);

    Panel1 = new TPanel(p);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(362, 380, 218, 47);
    Panel1->hide();
    Label17 = MakeLabel(Panel1, "Label17", QString::fromUtf8("正在整理，请稍候..."), {3, 15, 125, 13});
    Label17->setFont(SongTi(13));
    SetTextColour(Label17, kBlue);
    Animate1 = new TAnimate(Panel1);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    Animate1->setGeometry(141, 0, 80, 50);
    // The run's progress and its cancel button, in the free room of the
    // panel above and below the label.
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(3, 1, 136, 8);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 0);
    btnCancel = new QPushButton(QString::fromUtf8("取消(&C)"), Panel1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(3, 31, 66, 16);

    // Screen readers and accessibility-based drivers find the fields by name.
    Label2->setBuddy(edtSourceAddr);
    Label3->setBuddy(edtOutAddr);
    Label21->setBuddy(Edit1);
    SpinEdit1->setAccessibleName(QString::fromUtf8("每个文件的地址数"));
    edtExceptFile->setAccessibleName(QString::fromUtf8("排除的地址文件"));
}

void TToolsFrm::BuildAboutPage() {
    QWidget* p = TabSheet8;
    lblCaption = MakeLabel(p, "lblCaption", QStringLiteral("lblCaption"), {22, 22, 525, 27});
    eLabel3 = MakeLabel<TClickLabel>(p, "eLabel3", QString::fromUtf8("点击进入论坛(") + SiteAddress() + QStringLiteral(")"),
                                     {377, 24, 204, 11});
    QFont link = SongTi(11);
    link.setUnderline(true);
    eLabel3->setFont(link);
    SetTextColour(eLabel3, kRed);
    eLabel3->setCursor(Qt::PointingHandCursor);
    Label44 = MakeLabel(p, "Label44",
                        QString::fromUtf8("使用条款\n\n"
                                          "1. 本软件完全免费，任何人都可以免费使用、复制和分发。\n"
                                          "2. 本软件按“原样”提供，不附带任何明示或暗示的担保。\n"
                                          "3. 因使用本软件造成的任何数据丢失或其他损失，作者不承担责任。\n"
                                          "4. 整理前请备份您的地址文件。"),
                        {22, 52, 543, 180});
    Label44->setWordWrap(true);
    Label15 = MakeLabel(p, "Label15", QString::fromUtf8("注意：如果整理的地址较多，可能会较慢，请耐心等待！"),
                        {22, 354, 325, 13});
    Label15->setFont(SongTi(13));
    SetTextColour(Label15, kRed);
}

void TToolsFrm::BuildUpdatePage() {
    QWidget* p = TabSheet10;
    auto* layout = new QVBoxLayout(p);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel6 = new TPanel(p);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->setFixedHeight(21);
    layout->addWidget(Panel6);
    SpeedButton43 = new QToolButton(Panel6);
    SpeedButton43->setObjectName(QStringLiteral("SpeedButton43"));
    SpeedButton43->setText(QString::fromUtf8("刷新(&R)"));
    SpeedButton43->setAutoRaise(true);
    SpeedButton43->setGeometry(7, 1, 56, 19);

    switch (browserMode_) {
    case TBrowserMode::Embedded: {
#if QUILLON_HAVE_WEBENGINE
        auto* view = new QWebEngineView(p);
        view->setObjectName(QStringLiteral("WebBrowser2"));
        WebBrowser2 = view;
        layout->addWidget(view, 1);
#endif
        break;
    }
    case TBrowserMode::Notice: {
#if QUILLON_HAVE_WEBENGINE
        const QString why = QString::fromUtf8("以 root 身份运行时不能显示内嵌的更新页面（Qt WebEngine 的沙箱不允许）。");
#else
        const QString why = QString::fromUtf8("此版本不含内嵌浏览器。");
#endif
        // The sentence is a text of the language file. The address below it
        // is not: its label is empty while the texts are collected and
        // applied, and gets the address afterwards (ShowNoticeAddress).
        lblBrowserNotice = new QLabel(p);
        lblBrowserNotice->setObjectName(QStringLiteral("lblBrowserNotice"));
        lblBrowserNotice->setTextFormat(Qt::PlainText);
        lblBrowserNotice->setText(why + QString::fromUtf8("请在浏览器中打开更新页面："));
        lblBrowserNotice->setWordWrap(true);
        lblBrowserNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lblBrowserNotice->setContentsMargins(22, 22, 22, 6);
        layout->addWidget(lblBrowserNotice);
        lblBrowserLink = new QLabel(p);
        lblBrowserLink->setObjectName(QStringLiteral("lblBrowserLink"));
        lblBrowserLink->setTextFormat(Qt::RichText);
        lblBrowserLink->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lblBrowserLink->setContentsMargins(22, 0, 22, 22);
        lblBrowserLink->setOpenExternalLinks(false);
        lblBrowserLink->setTextInteractionFlags(Qt::TextBrowserInteraction);
        connect(lblBrowserLink, &QLabel::linkActivated, this,
                [this](const QString& link) { Guarded([&] { env_.opener->Open(QUrl(link)); }); });
        layout->addWidget(lblBrowserLink);
        layout->addStretch(1);
        break;
    }
    case TBrowserMode::Absent:
        layout->addStretch(1);
        break;
    }
}

void TToolsFrm::SetTabOrder() {
    QWidget* order[] = {edtSourceAddr, edtOutAddr, Button6, Button7,       Button8,  Button9, Button10, SpinEdit1,
                        Button11,      Button12,   Button13, edtExceptFile, Button14, Button15, Edit1};
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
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
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelRun(); });
    connect(progressTimer_, &QTimer::timeout, this, [this] { ShowProgress(); });
    connect(SpeedButton43, &QToolButton::clicked, this, [this] { Guarded([this] { SpeedButton43Click(); }); });
    connect(eLabel3, &TClickLabel::clicked, this, [this] { Guarded([this] { eLabel3Click(); }); });
}

void TToolsFrm::FormCreate() {
    TBaseFrm::FormCreate();
    UseQtTranslations(QtLocale());
    ShowNoticeAddress();
    FitLabels(this);
    RzPageControl1->setCurrentWidget(TabSheet1);
    LoadSettings();
}

QString TToolsFrm::QtLocale() const {
    const QString named = Q(Text(kQtLocale)).trimmed();
    return named.isEmpty() ? QString::fromLatin1(kDefaultQtLocale) : named;
}

// The update page's address as a link under the notice, whatever the
// language file holds. Nothing can be reloaded meanwhile, so the refresh
// button is off.
void TToolsFrm::ShowNoticeAddress() {
    if (!lblBrowserLink) return;
    const QString address = env_.updatePage.toString().toHtmlEscaped();
    lblBrowserLink->setText(QStringLiteral("<a href=\"") + address + QStringLiteral("\">") + address +
                            QStringLiteral("</a>"));
    SpeedButton43->setEnabled(false);
}

void TToolsFrm::RegisterTexts() {
    TBaseFrm::RegisterTexts();
    static constexpr std::pair<const char*, const char*> kTexts[] = {
        {"DisCap", "断开连接(&U)"},
        {"ConCap", "连接(&S)"},
        {"ConnErr", "连接失败！"},
        {"Unit", "个"},
        {"TextFile", "文本文件"},
        {"SaveErr", "保存时出错！"},
        {"FileExist", "文件[%s]已存在，确认要覆盖吗？"},
        {"BefDel", "确认要删除吗？"},
        {"BefDelAll", "确认要从邮件服务器上删除该账号的所有邮件(%d个)吗？"},
        {"BefExit", "确认要退出吗？"},
        {kSkipSrc, "以下源地址文件未能读取，已跳过："},
        {kSkipMore, "……另有 %d 个未列出"},
        {kExceptErr, "无法读取排除地址文件！"},
        {kReadErr, "读取源地址文件时出错，没有写出文件。"},
        {kSettingsErr, "无法保存设置！"},
        {kQtLocale, kDefaultQtLocale},
        {kNoSrcErr, "没有读到任何源地址文件，没有写出文件。"},
        {kCancelMsg, "整理已取消，没有写出文件。"},
        {kDoneCounts, "读入 %1 行，写出 %2 行，去掉 %3 行，写出 %4 个文件。"},
        {kNulSrc, "%1：文本在第 %2 字节的 NUL 处结束，其后 %3 字节已忽略。"},
    };
    for (const auto& [name, text] : kTexts) FLanguage->AddText(name, text);
}

std::string TToolsFrm::Text(const char* name) const { return FLanguage ? FLanguage->GetText(name) : std::string(); }

// ------------------------------------------------------------------ run frame

// The window's words for a field left blank.
static std::string ProblemText(tidy::FieldProblem problem) {
    switch (problem) {
    case tidy::FieldProblem::SourceBlank: return "源地址地址为空！";
    case tidy::FieldProblem::OutputBlank: return "输出地址为空！";
    case tidy::FieldProblem::ExclusionBlank: return "排除地址文件为空，请输入！";
    }
    return std::string();
}

bool TToolsFrm::CheckPaths() {
    const std::vector<tidy::FieldProblem> problems =
        tidy::CheckPaths(U8(edtSourceAddr->toPlainText()), U8(edtOutAddr->text()));
    if (problems.empty()) return true;
    // One problem a line, CR between.
    std::string message;
    for (tidy::FieldProblem p : problems) message += (message.empty() ? "" : "\r") + ProblemText(p);
    Pub.ShowInfo(message);
    return false;
}

void TToolsFrm::ShowBusy() {
    Panel1->show();
    Animate1->Play();
}

void TToolsFrm::HideBusy() {
    Animate1->Stop();
    Panel1->hide();
}

void TToolsFrm::SetRunControlsEnabled(bool enabled) {
    for (QPushButton* b : {Button6, Button7, Button8, Button9, Button10, Button13, Button15, Button11, Button12,
                           Button14})
        b->setEnabled(enabled);
}

void TToolsFrm::RunTreatment(tidy::Treatment treatment) {
    if (running_) return;  // the buttons are disabled meanwhile; a stray call waits for nothing
    if (!CheckPaths()) return;

    tidy::RunRequest request;
    request.treatment = treatment;
    runTreatment_ = treatment;
    for (const QString& line : edtSourceAddr->Lines()) request.sources.push_back(U8(line));
    request.output = U8(edtOutAddr->text());
    switch (treatment) {
    case tidy::Treatment::Split:
        request.splitSize = SpinEdit1->Value();
        if (request.splitSize <= 0) return;  // silently, as designed
        break;
    case tidy::Treatment::Exclude: {
        request.exclusionPath = U8(edtExceptFile->text());
        if (const auto problem = tidy::CheckExclusion(request.exclusionPath)) {
            Pub.ShowInfo(ProblemText(*problem));
            return;
        }
        break;
    }
    case tidy::Treatment::Delete:
        request.keyword = U8(Edit1->text());
        request.keywordReady = [this](const std::string& keyword) { Edit1->setText(Q(keyword)); };
        break;
    default:
        break;
    }
    // The keyword's normal form goes into its field once reading begins;
    // the call comes from the run's thread, the field is set on this one.
    if (treatment == tidy::Treatment::Delete)
        request.keywordReady = [this](const std::string& keyword) {
            QMetaObject::invokeMethod(this, [this, k = Q(keyword)] { Edit1->setText(k); }, Qt::QueuedConnection);
        };

    focusBeforeRun_ = QApplication::focusWidget();
    runGuard_ = std::make_unique<TRunGuard>(*this);
    ProgressBar1->setRange(0, 0);
    progressTimer_->start();
    worker_->Start(std::move(request), env_.run ? env_.run : TRunWorker::RunFn(&tidy::Run),
                   [this, treatment](const tidy::RunResult& result, const std::string& error) {
                       FinishRun(treatment, result, error);
                   });
}

void TToolsFrm::CancelRun() {
    if (running_) worker_->Cancel();
}

void TToolsFrm::ShowProgress() {
    if (!running_) return;
    const double fraction = worker_->Progress().Fraction();
    if (fraction < 0) {
        ProgressBar1->setRange(0, 0);  // busy: the total is not known
        return;
    }
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(static_cast<int>(fraction * 1000));
}

void TToolsFrm::FinishRun(tidy::Treatment treatment, const tidy::RunResult& result, const std::string& error) {
    if (askingToClose_) {  // told once the exit question is answered
        pendingFinish_ = [this, treatment, result, error] { FinishRun(treatment, result, error); };
        return;
    }
    progressTimer_->stop();
    runGuard_.reset();
    if (closing_) return;  // the window has gone; nobody to tell
    Guarded([&] {
        if (!error.empty()) throw std::runtime_error(error);
        ShowRunResult(result);
    });
    // Back where the user was, not in whatever field took the focus when
    // the buttons were disabled.
    if (focusBeforeRun_) focusBeforeRun_->setFocus(Qt::OtherFocusReason);
    focusBeforeRun_ = nullptr;
}

void TToolsFrm::ShowRunResult(const tidy::RunResult& result) {
    switch (result.status) {
    case tidy::RunStatus::Cancelled:
        Pub.ShowInfo(Text(kCancelMsg));
        return;
    case tidy::RunStatus::NothingRead:
        Pub.ShowError(Text(kNoSrcErr) + SkippedList(result));
        return;
    case tidy::RunStatus::WriteFailed:
    case tidy::RunStatus::ReadFailed:
    case tidy::RunStatus::ExclusionUnreadable: {
        std::string message = Text(result.status == tidy::RunStatus::WriteFailed  ? "SaveErr"
                                   : result.status == tidy::RunStatus::ReadFailed ? kReadErr
                                                                                   : kExceptErr);
        if (result.failure) message += "\n" + result.failure->path + "\n" + result.failure->reason;
        Pub.ShowError(message);
        return;
    }
    case tidy::RunStatus::Done:
        break;
    }
    std::string message = "整理完成！\n" + DoneCounts(result) + SkippedList(result);
    for (const tidy::NulSource& n : result.nulSources)
        message += "\n" + U8(Q(Text(kNulSrc)).arg(Q(n.path), QLocale().toString(static_cast<qulonglong>(n.offset)),
                                                  QLocale().toString(static_cast<qulonglong>(n.ignored))));
    if (result.skipped.empty() && result.nulSources.empty())
        Pub.ShowInfo(message);
    else
        Pub.ShowWarning(message);
}

// "读入 %1 行，写出 %2 行，去掉 %3 行，写出 %4 个文件。" with the numbers
// grouped as the locale groups digits.
std::string TToolsFrm::DoneCounts(const tidy::RunResult& result) const {
    const QLocale locale;
    auto n = [&locale](std::uint64_t v) { return locale.toString(static_cast<qulonglong>(v)); };
    return U8(Q(Text(kDoneCounts))
                  .arg(n(result.linesRead), n(result.linesWritten), n(result.linesRemoved), n(result.filesWritten)));
}

// The skipped sources, one a line after the heading, each named once; a
// long list stops after twenty and says how many more there are.
std::string TToolsFrm::SkippedList(const tidy::RunResult& result) const {
    if (result.skipped.empty()) return std::string();
    std::string message = "\n" + Text(kSkipSrc);
    std::set<std::string> seen;
    std::size_t listed = 0, unlisted = 0;
    for (const tidy::SkippedSource& s : result.skipped) {
        if (!seen.insert(s.path).second) continue;  // a source listed twice is named once
        if (listed == kSkippedListed) {
            ++unlisted;
            continue;
        }
        message += "\n" + s.path + "：" + s.reason;
        ++listed;
    }
    if (unlisted > 0) {
        std::string more = Text(kSkipMore);
        const std::size_t at = more.find("%d");
        if (at != std::string::npos) more.replace(at, 2, IntToStr(static_cast<std::int64_t>(unlisted)));
        message += "\n" + more;
    }
    return message;
}

void TToolsFrm::Button6Click() { RunTreatment(tidy::Treatment::Group); }
void TToolsFrm::Button7Click() { RunTreatment(tidy::Treatment::Sort); }
void TToolsFrm::Button9Click() { RunTreatment(tidy::Treatment::Merge); }
void TToolsFrm::Button8Click() { RunTreatment(tidy::Treatment::Split); }
void TToolsFrm::Button10Click() { RunTreatment(tidy::Treatment::Dedupe); }
void TToolsFrm::Button13Click() { RunTreatment(tidy::Treatment::Exclude); }
void TToolsFrm::Button15Click() { RunTreatment(tidy::Treatment::Delete); }

// ------------------------------------------------------------------- choosers

void TToolsFrm::Button11Click() {
    const auto files = env_.chooser->Choose(this, TFileChooser::Kind::OpenSources);
    if (!files) return;
    QStringList lines;
    for (const QString& f : *files) lines << QFileInfo(f).absoluteFilePath();
    edtSourceAddr->SetLines(lines);
}

void TToolsFrm::Button12Click() {
    const auto files = env_.chooser->Choose(this, TFileChooser::Kind::SaveOutput);
    if (!files || files->isEmpty()) return;
    edtOutAddr->setText(Q(ChangeFileExt(U8(files->front()), ".txt")));
}

void TToolsFrm::Button14Click() {
    const auto files = env_.chooser->Choose(this, TFileChooser::Kind::OpenExclusion);
    if (!files || files->isEmpty()) return;
    edtExceptFile->setText(QFileInfo(files->front()).absoluteFilePath());
}

// ------------------------------------------------------------------- settings

std::string TToolsFrm::SettingsPath() const {
    return env_.folderWritable ? SettingsFilePath(env_.folderWritable) : SettingsFilePath();
}

void TToolsFrm::SaveSettings() {
    const std::string path = SettingsPath();
    if (path.empty()) {
        SettingsNotSaved("tools-setting.ini", "程序所在的文件夹不可写入，也找不到用户的主文件夹");
        return;
    }
    try {
        TStringList sources;
        for (const QString& line : edtSourceAddr->Lines()) sources.Add(U8(line));
        TStringList list;
        list.SetValue("sourceaddrlist", sources.CommaText());
        list.SetValue("soutaddr", SingleLine(edtOutAddr->text()));
        list.SetValue("exceptfile", SingleLine(edtExceptFile->text()));
        list.SetValue("count", SingleLine(SpinEdit1->Text()));
        list.SetValue("Edit1", SingleLine(Edit1->text()));
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        list.SaveToFile(path);
    } catch (const EFileError& e) {
        SettingsNotSaved(e.Path(), e.Reason());
    } catch (const std::filesystem::filesystem_error& e) {
        SettingsNotSaved(e.path1().string(), e.code().message());
    } catch (const std::exception& e) {
        SettingsNotSaved(path, e.what());
    }
}

// The fields are the only copy of the settings: the user hears that they
// are lost, where and why, before the window goes.
void TToolsFrm::SettingsNotSaved(const std::string& path, const std::string& reason) {
    Pub.ShowError(Text(kSettingsErr) + "\n" + path + "\n" + reason);
}

void TToolsFrm::LoadSettings() {
    try {
        TStringList list;
        list.LoadFromFile(SettingsPath());  // an empty path is no file
        TStringList sources;
        sources.SetCommaText(list.Value("sourceaddrlist"));
        QStringList lines;
        for (std::size_t i = 0; i < sources.Count(); ++i) lines << Q(sources[i]);
        edtSourceAddr->SetLines(lines);
        edtOutAddr->setText(Q(list.Value("soutaddr")));
        edtExceptFile->setText(Q(list.Value("exceptfile")));
        Edit1->setText(Q(list.Value("Edit1")));
        const std::string count = list.Value("count");
        if (!IsBlankText(count)) SpinEdit1->SetText(Q(count));
    } catch (const std::exception&) {
        // No file, or one that cannot be read: the fields keep what they hold.
    }
}

// ---------------------------------------------------------------- show, close

void TToolsFrm::showEvent(QShowEvent* event) {
    TBaseFrm::showEvent(event);
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    Guarded([this] { FormShow(); });
}

void TToolsFrm::FormShow() {
    try {
#if QUILLON_HAVE_WEBENGINE
        if (auto* view = qobject_cast<QWebEngineView*>(WebBrowser2)) view->setUrl(env_.updatePage);
#endif
        lblCaption->setText(windowTitle());
        FitLabel(lblCaption);
    } catch (...) {
        OpenHomePage();
        throw;
    }
    OpenHomePage();
}

void TToolsFrm::OpenHomePage() {
    try {
        env_.opener->Open(HomePageUrl());
    } catch (...) {
        // A browser that cannot be started is not reported.
    }
}

void TToolsFrm::SpeedButton43Click() {
#if QUILLON_HAVE_WEBENGINE
    if (auto* view = qobject_cast<QWebEngineView*>(WebBrowser2)) view->reload();
#endif
}

void TToolsFrm::eLabel3Click() { OpenHomePage(); }

void TToolsFrm::FormCloseQuery(bool& canClose) { canClose = Pub.Confirm(Text("BefExit")); }

void TToolsFrm::FormClose() { SaveSettings(); }

void TToolsFrm::closeEvent(QCloseEvent* event) {
    if (closing_) {  // already confirmed and saved
        event->accept();
        return;
    }
    event->ignore();
    Guarded([&] {
        bool canClose = true;
        askingToClose_ = true;
        try {
            FormCloseQuery(canClose);
        } catch (...) {
            askingToClose_ = false;  // the question failed; the error is reported as any other
            throw;
        }
        askingToClose_ = false;
        if (!canClose) {
            // No: a run goes on; one that ended meanwhile is reported now.
            if (pendingFinish_) std::exchange(pendingFinish_, nullptr)();
            return;
        }
        // Yes: a run in progress is cancelled and waited for (it stops
        // within milliseconds), nothing of it is written.
        closing_ = true;
        pendingFinish_ = nullptr;
        worker_->Abandon();
        progressTimer_->stop();
        runGuard_.reset();
        FormClose();
        event->accept();
    });
}

void TToolsFrm::keyPressEvent(QKeyEvent* event) {
    if (running_ && event->key() == Qt::Key_Escape) {
        CancelRun();
        return;
    }
    TBaseFrm::keyPressEvent(event);
}
