// The texts TToolsFrm registers in its text table, in their designed
// wording, and how the window reads them back.
#include <iterator>
#include <utility>

#include "ToolsFrmTexts.h"
#include "Utf8Strings.h"
#include "quillon/app/QtTranslations.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/lang/Language.h"
#include "quillon/tidy/CleanReason.h"

using namespace texts;

// Adds the base class's texts first, then the window's own, each under the name by which Text()
// looks it up again. The order of the rows does not matter for that lookup; the spelling of the
// name does, which is why names shared with other code come from the texts namespace.
void TToolsFrm::RegisterTexts() {
    TBaseFrm::RegisterTexts();
    // Placeholders are part of a wording: some rows hold %s or %d, others %1 to %4. A reworded
    // text must keep the kind its caller fills in.
    static constexpr std::pair<const char*, const char*> kTexts[] = {
        {"DisCap", "断开连接(&U)"},
        {"ConCap", "连接(&S)"},
        {"ConnErr", "连接失败！"},
        {"Unit", "个"},
        {"TextFile", "文本文件"},
        {kSaveErr, "保存时出错！"},
        {"FileExist", "文件[%s]已存在，确认要覆盖吗？"},
        {"BefDel", "确认要删除吗？"},
        {"BefDelAll", "确认要从邮件服务器上删除该账号的所有邮件(%d个)吗？"},
        {kBefExit, "确认要退出吗？"},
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
        {kBefExitRun, "正在整理。退出将停止整理，不写出任何文件。确认要退出吗？"},
        {kNulHead, "以下源地址文件只读到 NUL 字节为止："},
        {kCleanCounts, "改写 %1 行，丢弃 %2 行："},
        {kReasonCount, "%1：%2 行"},
        {kCleanReasonNames[0], "去掉空白、引号、mailto: 等外层"},
        {kCleanReasonNames[1], "去掉域名末尾的点"},
        {kCleanReasonNames[2], "域名改为小写"},
        {kCleanReasonNames[3], "域名改为 ASCII 形式"},
        {kCleanReasonNames[4], "纠正拼错的域名"},
        {kCleanReasonNames[5], "丢弃：不是 UTF-8 编码"},
        {kCleanReasonNames[6], "丢弃：没有 @"},
        {kCleanReasonNames[7], "丢弃：多于一个 @"},
        {kCleanReasonNames[8], "丢弃：@ 前的部分无效"},
        {kCleanReasonNames[9], "丢弃：域名无效"},
        {kCleanReasonNames[10], "丢弃：超过 254 字节"},
        {kCleanReasonNames[11], "丢弃：空行"},
        {kCleanReasonNames[12], "丢弃：角色邮箱"},
        {kCleanReasonNames[13], "丢弃：一次性邮箱域名"},
        {kErrNoEnt, "文件或文件夹不存在"},
        {kErrAccess, "没有访问权限"},
        {kErrIsDir, "这是一个文件夹"},
        {kErrNoSpace, "磁盘空间不足"},
        {kErrReadOnly, "文件系统只读"},
        {kErrNoMem, "内存不足"},
        {kErrIo, "输入/输出错误"},
        {kErrNameTooLong, "文件名太长"},
        {kErrTooManyFiles, "打开的文件太多"},
        {kErrNotFile, "不是普通文件"},
    };
    // The build stops when the number of names differs from tidy's count of reasons. Only the
    // counts are compared: the order of the names and the indexed rows above are kept in step by
    // hand, so a fifteenth reason needs a name and a row.
    static_assert(std::size(kCleanReasonNames) == tidy::kCleanReasonCount);
    // FLanguage is used unchecked here, so it must exist by now.
    for (const auto& [name, text] : kTexts) FLanguage->AddText(name, text);
}

// Without a language object the answer is an empty string, which QtLocale() turns into its
// default.
std::string TToolsFrm::Text(const char* name) const { return FLanguage ? FLanguage->GetText(name) : std::string(); }

// A name with blanks around it, such as " zh_TW ", is trimmed to zh_TW; an empty or blank one
// gives way to kDefaultQtLocale.
QString TToolsFrm::QtLocale() const {
    const QString named = utf8::Q(Text(kQtLocale)).trimmed();
    return named.isEmpty() ? QString::fromLatin1(kDefaultQtLocale) : named;
}
