// The window's design: its pages and the controls of the tidying, About and
// further treatments pages, each at its place, in its font and colour, and
// the order in which Tab walks them. The update page is built in
// ToolsFrmUpdatePage.cpp.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "quillon/app/AppSetup.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/app/Animate.h"
#include "quillon/app/ClickLabel.h"
#include "quillon/app/Label.h"
#include "quillon/app/RzPageControl.h"
#include "quillon/app/SourceMemo.h"
#include "quillon/app/SpinEdit.h"
#include "quillon/lang/Panel.h"

namespace {

// The trailing number is this same colour with blue in the high byte: 243 * 65536 + 238 * 256 +
// 235 = 15986411. Its hex digits F3 EE EB therefore run in the reverse order of the red, green,
// blue arguments here.
const QColor kPageColour(235, 238, 243);  // 15986411, 00F3EEEB
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// The size is in pixels, not points, because the controls have fixed pixel rectangles: a point
// size would grow with the screen's resolution and text would outgrow its place. Where the family
// is not installed Qt substitutes another, whose widths may differ.
QFont SongTi(int pixels) {
    QFont f(QString::fromUtf8("宋体"));
    f.setPixelSize(pixels);
    return f;
}

// Changes only the WindowText role, the one a QLabel draws its text with; a push button uses
// ButtonText and would not change. The palette is copied, altered and set again, so the widget's
// other colours stay.
void SetTextColour(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

// T has to be a QLabel type that can be built from a parent alone; the About page passes
// TClickLabel to get a clicked signal. Plain text is set explicitly so that Qt does not guess from
// the content whether a caption is rich text. The rectangle counts from the parent's top left
// corner, not the window's.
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

// An & in the caption makes the next letter the Alt shortcut, as in "打开(&O)" for Alt+O. Inside a
// QDialog push buttons are auto-default unless told otherwise, and Enter in a field could then
// click one and start a run; hence the setAutoDefault(false).
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, const QRect& place) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* caption, const QRect& place) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(place);
    return box;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QRect& place) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(place);
    return edit;
}

// The font set here is inherited by the controls put on the page, so they show 12 pixel text
// unless they set their own. A plain child QWidget does not paint its Window colour by itself;
// without autoFillBackground the page colour would not show. Tabs appear in the order of the
// calls.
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

}  // namespace

// Needs RzPageControl1, which the constructor makes first, and has to come before Wire, which
// connects the buttons made here. SetTabOrder goes last because it links controls that the page
// builders create.
void TToolsFrm::BuildPages() {
    TabSheet1 = MakePage(RzPageControl1, "TabSheet1", "整理");
    TabSheet8 = MakePage(RzPageControl1, "TabSheet8", "关于系统");
    TabSheet10 = MakePage(RzPageControl1, "TabSheet10", "官方更新");
    TabSheet11 = MakePage(RzPageControl1, "TabSheet11", "更多整理");
    BuildTidyPage();
    BuildAboutPage();
    BuildUpdatePage();
    BuildMorePage();
    SetTabOrder();
}

void TToolsFrm::BuildTidyPage() {
    QWidget* p = TabSheet1;
    Label2 = MakeLabel(p, "Label2", QString::fromUtf8("源地址"), {22, 14, 36, 12});
    Label18 = MakeLabel(p, "Label18",
                        QString::fromUtf8("注意：可以输入多个源地址，一行一个。    源地址格式如\"d:\\mail\\mail1.txt\""),
                        {106, 15, 355, 10});
    Label18->setFont(SongTi(10));
    SetTextColour(Label18, kGreen);
    // StartRun takes each line of this field as one source. Button11Click replaces the whole
    // content with the chosen files; it does not append.
    edtSourceAddr = new TSourceMemo(p);
    edtSourceAddr->setObjectName(QStringLiteral("edtSourceAddr"));
    edtSourceAddr->setGeometry(22, 30, 540, 111);
    Button11 = MakeButton(p, "Button11", "打开(&O)", {492, 6, 70, 23});
    Label3 = MakeLabel(p, "Label3", QString::fromUtf8("输出地址"), {22, 145, 48, 12});
    Label24 = MakeLabel(p, "Label24", QString::fromUtf8("说明：最后生成的邮件地址文件！如 d:\\mail\\最后生成的邮件地址.txt"),
                        {96, 147, 378, 12});
    SetTextColour(Label24, kGreen);
    // Button12Click puts a chosen name here with its extension changed to ".txt"; a typed name
    // goes into the request as it stands. The field ends at 22 + 468 = 490, two pixels before its
    // button.
    edtOutAddr = MakeEdit(p, "edtOutAddr", {22, 160, 468, 20});
    Button12 = MakeButton(p, "Button12", "选地址(&S)", {492, 156, 70, 23});

    Label4 = MakeLabel(p, "Label4", QStringLiteral("1."), {22, 185, 12, 12});
    Button6 = MakeButton(p, "Button6", "同一域名在一起输出", {37, 180, 135, 23});
    Label5 = MakeLabel(p, "Label5", QStringLiteral("2."), {22, 212, 12, 12});
    Button7 = MakeButton(p, "Button7", "打乱输出", {37, 207, 135, 23});
    Label9 = MakeLabel(p, "Label9", QString::fromUtf8("打乱原则是只按字符串排序！"), {177, 213, 156, 12});
    Label7 = MakeLabel(p, "Label7", QStringLiteral("3."), {22, 239, 12, 12});
    // Names do not follow the numbering on the page: Button9 is item 3 and merges, Button8 is item
    // 4 and splits. Go by the handlers, not by the digits, when moving or rewiring them.
    Button9 = MakeButton(p, "Button9", "合并输出", {37, 234, 135, 23});
    Label10 = MakeLabel(p, "Label10", QString::fromUtf8("只把多个文件合并在一起，不做任何其他的改变！"), {177, 240, 264, 12});
    Label8 = MakeLabel(p, "Label8", QStringLiteral("4."), {22, 267, 12, 12});
    Button8 = MakeButton(p, "Button8", "分割输出", {37, 260, 135, 23});
    Label13 = MakeLabel(p, "Label13", QString::fromUtf8("每"), {177, 266, 12, 12});
    SpinEdit1 = new TSpinEdit(p);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(194, 262, 112, 21);
    // TSpinEdit starts at "0", and StartRun returns without a message for a split size of 0 or
    // less. Without this starting value, a click on Button8 with the field untouched would do
    // nothing visible.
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
    // Besides being read for the keyword, this field is written during such a run: StartRun's
    // keywordReady callback puts the keyword's normal form here, queued to the window's thread.
    Edit1 = MakeEdit(p, "Edit1", {202, 340, 122, 20});
    Label23 = MakeLabel(p, "Label23", QString::fromUtf8("将删除"), {327, 344, 36, 12});
    Label22 = MakeLabel(p, "Label22", QString::fromUtf8("说明：执行后将删除包含有这些关键词的地址！"), {375, 344, 252, 12});
    SetTextColour(Label22, kGreen);
    Label16 = MakeLabel(p, "Label16", QString::fromUtf8("注意：如果整理的地址较多，可能会较慢，请耐心等待！"),
                        {22, 395, 325, 13});
    Label16->setFont(SongTi(13));
    SetTextColour(Label16, kRed);

    // StartRun moves this panel to the page of the run and restores its position, since setParent
    // resets it. The controls below are its children, placed relative to it, so they move, show
    // and hide with it.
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
    // The panel is 47 pixels high and filled in three bands: the bar from 1 to 9, the label from
    // 15 to 28, the button from 31 to 47. The bar ends at 3 + 136 = 139, just before the animation
    // at 141.
    ProgressBar1->setGeometry(3, 1, 136, 8);
    ProgressBar1->setTextVisible(false);
    // A range of 0 to 0 makes Qt show a moving busy bar. ShowProgress changes it to 0 to 1000 once
    // the fraction is known, so 0.25 becomes 250, and back when it is not.
    ProgressBar1->setRange(0, 0);
    // Left out of the buttons that SetRunControlsEnabled disables, since it has to work during a
    // run. StartRun gives it the focus.
    btnCancel = new QPushButton(QString::fromUtf8("取消(&C)"), Panel1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(3, 31, 66, 16);

    // Screen readers and accessibility-based drivers find the fields by name.
    Label2->setBuddy(edtSourceAddr);
    Label3->setBuddy(edtOutAddr);
    Label21->setBuddy(Edit1);
    // No single label names these two fields: the number stands between "每" and "一个文件！", and the
    // exclusion file has only a button before it. They get a spoken name instead of a buddy.
    SpinEdit1->setAccessibleName(QString::fromUtf8("每个文件的地址数"));
    edtExceptFile->setAccessibleName(QString::fromUtf8("排除的地址文件"));
}

void TToolsFrm::BuildAboutPage() {
    QWidget* p = TabSheet8;
    lblCaption = MakeLabel(p, "lblCaption", QStringLiteral("lblCaption"), {22, 22, 525, 27});
    // Has to be a TClickLabel, because Wire connects its clicked signal to eLabel3Click. As plain
    // text the address is no link of Qt's own, so the underline, colour and hand cursor are set by
    // hand below.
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
    // Lets a line wider than the label's 543 pixels continue on the next one instead of being cut
    // off at the edge.
    Label44->setWordWrap(true);
    Label15 = MakeLabel(p, "Label15", QString::fromUtf8("注意：如果整理的地址较多，可能会较慢，请耐心等待！"),
                        {22, 354, 325, 13});
    Label15->setFont(SongTi(13));
    SetTextColour(Label15, kRed);
}

// The page of the treatments beyond the seven buttons. Its runs take the
// sources and the output of the tidying page; the busy indicator comes over
// to this page while one of them runs, to its place on the tidying page,
// which is kept free here.
void TToolsFrm::BuildMorePage() {
    QWidget* p = TabSheet11;
    Label25 = MakeLabel(p, "Label25", QString::fromUtf8("说明：本页使用“整理”页的源地址和输出地址。"), {22, 14, 264, 12});
    SetTextColour(Label25, kGreen);

    Label26 = MakeLabel(p, "Label26", QStringLiteral("1."), {22, 45, 12, 12});
    Button16 = MakeButton(p, "Button16", "清理后输出", {37, 40, 135, 23});
    Label27 = MakeLabel(p, "Label27", QString::fromUtf8("整理每个地址的格式，域名改为规范形式，去掉不是地址的行"),
                        {177, 46, 324, 12});
    // The three boxes are read by Button16Click when it builds its request, and not by the other
    // runs of this page. They stay enabled during a run, but a change then counts only for the
    // next one.
    CheckBox1 = MakeCheckBox(p, "CheckBox1", "纠正拼错的域名（如 gmial.com）", {37, 68, 300, 19});
    CheckBox2 = MakeCheckBox(p, "CheckBox2", "去掉角色邮箱（如 info@、admin@）", {37, 89, 300, 19});
    CheckBox3 = MakeCheckBox(p, "CheckBox3", "去掉一次性邮箱的域名", {37, 110, 300, 19});
    Label28 = MakeLabel(p, "Label28", QString::fromUtf8("报告文件（留空则不写）"), {37, 141, 132, 12});
    edtReportFile = MakeEdit(p, "edtReportFile", {172, 137, 318, 20});
    Button17 = MakeButton(p, "Button17", "选报告(&P)", {492, 135, 70, 23});

    Label29 = MakeLabel(p, "Label29", QStringLiteral("2."), {22, 183, 12, 12});
    // Runs the same Dedupe treatment as Button10, but with keepOrder set and with the file of
    // removed lines from edtRemovedFile.
    Button18 = MakeButton(p, "Button18", "按原顺序去重输出", {37, 178, 135, 23});
    Label30 = MakeLabel(p, "Label30", QString::fromUtf8("每个地址只保留第一次出现的，按读入的顺序输出"), {177, 184, 264, 12});

    Label31 = MakeLabel(p, "Label31", QStringLiteral("3."), {22, 211, 12, 12});
    // Runs the Split treatment with byDomain set, so StartRun skips SpinEdit1 and its check for a
    // size above 0.
    Button19 = MakeButton(p, "Button19", "按域名分割输出", {37, 206, 135, 23});
    Label32 = MakeLabel(p, "Label32",
                        QString::fromUtf8("每个域名一个文件，放在输出地址旁边，如 out-example.com.txt"),
                        {177, 212, 348, 12});

    Label33 = MakeLabel(p, "Label33", QString::fromUtf8("去掉的地址写入"), {22, 246, 84, 12});
    // Shared by Button16 and Button18; Button19 does not read it. OptionalPath turns blank text
    // into an empty path, which stands for no file.
    edtRemovedFile = MakeEdit(p, "edtRemovedFile", {22, 261, 468, 20});
    Button20 = MakeButton(p, "Button20", "选文件(&F)", {492, 259, 70, 23});
    Label34 = MakeLabel(p, "Label34", QString::fromUtf8("说明：清理和按原顺序去重时写入，留空则不写。"), {22, 286, 264, 12});
    SetTextColour(Label34, kGreen);

    Label28->setBuddy(edtReportFile);
    Label33->setBuddy(edtRemovedFile);
}

// Each page has its own chain, and the two are not linked here. The order is not simply top to
// bottom: edtOutAddr follows the sources directly, and Button8 comes before Button9 although it
// stands a row lower. A new control has to be added to its page's list by hand.
void TToolsFrm::SetTabOrder() {
    QWidget* order[] = {edtSourceAddr, edtOutAddr, Button6, Button7,       Button8,  Button9, Button10, SpinEdit1,
                        Button11,      Button12,   Button13, edtExceptFile, Button14, Button15, Edit1};
    // Each call puts the second widget behind the first, so the pairs must run from front to back:
    // 0 and 1, then 1 and 2. Starting at 1 keeps order[i - 1] inside the array.
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    QWidget* more[] = {Button16, CheckBox1, CheckBox2,      CheckBox3, edtReportFile,
                       Button17, Button18,  Button19, edtRemovedFile, Button20};
    for (std::size_t i = 1; i < std::size(more); ++i) QWidget::setTabOrder(more[i - 1], more[i]);
}
