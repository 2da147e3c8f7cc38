// How a run's end is told: the cancel box, the stop boxes that name the
// file and the system's reason, and "整理完成！" with the counts (clean's
// by reason), the skipped sources and the sources cut short by a NUL byte.
#include <QLocale>
#include <cerrno>
#include <cstring>
#include <set>

#include "ToolsFrmTexts.h"
#include "Utf8Strings.h"
#include "quillon/app/ToolsFrm.h"
#include "quillon/core/MessageBoxes.h"
#include "quillon/core/TextUtil.h"

using namespace texts;
using utf8::Q;
using utf8::U8;

namespace {

// At most this many skipped sources are listed after "整理完成！".
constexpr std::size_t kSkippedListed = 20;

// The system's reasons that the window says in its own words: the text
// the C library gives for the code (what core's errors carry), and the
// name of the window's text.
struct TReasonName {
    int code;
    const char* name;
};
constexpr TReasonName kReasonNames[] = {
    {ENOENT, kErrNoEnt},     {EACCES, kErrAccess},      {EISDIR, kErrIsDir},
    {ENOSPC, kErrNoSpace},   {EROFS, kErrReadOnly},     {ENOMEM, kErrNoMem},
    {EIO, kErrIo},           {ENAMETOOLONG, kErrNameTooLong}, {EMFILE, kErrTooManyFiles},
};

std::string Grouped(std::uint64_t v) { return U8(QLocale().toString(static_cast<qulonglong>(v))); }

}  // namespace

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
        std::string message = Text(result.status == tidy::RunStatus::WriteFailed  ? kSaveErr
                                   : result.status == tidy::RunStatus::ReadFailed ? kReadErr
                                                                                   : kExceptErr);
        if (result.failure) message += "\n" + result.failure->path + "\n" + ReasonText(result.failure->reason);
        Pub.ShowError(message);
        return;
    }
    case tidy::RunStatus::Done:
        break;
    }
    std::string message = "整理完成！\n" + DoneCounts(result) + CleanCounts(result) + SkippedList(result) +
                          NulList(result);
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
        message += "\n" + s.path + "：" + ReasonText(s.reason);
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

// The sources read only up to a NUL byte, under a heading of their own:
// they were read, unlike the skipped ones.
std::string TToolsFrm::NulList(const tidy::RunResult& result) const {
    if (result.nulSources.empty()) return std::string();
    std::string message = "\n" + Text(kNulHead);
    for (const tidy::NulSource& n : result.nulSources)
        message += "\n" + U8(Q(Text(kNulSrc)).arg(Q(n.path), Q(Grouped(n.offset)), Q(Grouped(n.ignored))));
    return message;
}

// Clean: the lines changed and dropped, then each reason that applied,
// one a line, in the order a line meets them.
std::string TToolsFrm::CleanCounts(const tidy::RunResult& result) const {
    if (result.status != tidy::RunStatus::Done) return std::string();
    bool any = false;
    for (std::uint64_t n : result.cleanReasons) any = any || n > 0;
    if (!any && result.linesChanged == 0) return std::string();
    std::string message =
        "\n" + U8(Q(Text(kCleanCounts)).arg(Q(Grouped(result.linesChanged)), Q(Grouped(result.linesRemoved))));
    for (std::size_t i = 0; i < result.cleanReasons.size(); ++i) {
        if (result.cleanReasons[i] == 0) continue;
        message += "\n" + U8(Q(Text(kReasonCount))
                                 .arg(Q(Text(kCleanReasonNames[i])), Q(Grouped(result.cleanReasons[i]))));
    }
    return message;
}

std::string TToolsFrm::ReasonText(const std::string& reason) const {
    for (const TReasonName& r : kReasonNames)
        if (reason == std::strerror(r.code)) return Text(r.name);
    // The engine's own words for a folder or device among the sources, and
    // those of a run that ran out of memory.
    if (reason == "not a regular file") return Text(kErrNotFile);
    if (reason == "Out of memory") return Text(kErrNoMem);
    return reason;
}
