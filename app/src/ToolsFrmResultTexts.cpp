// How a run's end is told: the cancel box, the stop boxes that name the
// file and the system's reason, and "整理完成！" with the counts, the
// skipped sources and the sources cut short by a NUL byte.
#include <QLocale>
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
