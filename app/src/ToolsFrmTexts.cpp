// The texts TToolsFrm registers in its text table, in their designed
// wording, and how the window reads them back.
#include <utility>

#include "ToolsFrmTexts.h"
#include "Utf8Strings.h"
#include "quillon/app/QtTranslations.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/lang/Language.h"

using namespace texts;

void TToolsFrm::RegisterTexts() {
    TBaseFrm::RegisterTexts();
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
    };
    for (const auto& [name, text] : kTexts) FLanguage->AddText(name, text);
}

std::string TToolsFrm::Text(const char* name) const { return FLanguage ? FLanguage->GetText(name) : std::string(); }

QString TToolsFrm::QtLocale() const {
    const QString named = utf8::Q(Text(kQtLocale)).trimmed();
    return named.isEmpty() ? QString::fromLatin1(kDefaultQtLocale) : named;
}
