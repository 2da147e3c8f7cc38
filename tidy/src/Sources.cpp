// Which source lines are read.
#include "Sources.h"

#include <sys/stat.h>

#include <cerrno>

#include "quillon/core/TextUtil.h"

namespace tidy::detail {

SourceState ProbeSource(const std::string& line, std::string& reason) {
    // A blank line of the source field is passed over without a word.
    if (IsBlankText(line)) return SourceState::Blank;
    // The untrimmed line is the path. Only a regular file is a source: a
    // directory or any other kind of entry is skipped.
    struct stat st;
    if (::stat(line.c_str(), &st) != 0) {
        reason = SystemReason(errno);
        return SourceState::Skipped;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return SourceState::Skipped;
    }
    return SourceState::Readable;
}

bool SourceIsReadable(RunContext& ctx, const std::string& line) {
    std::string reason;
    switch (ProbeSource(line, reason)) {
        case SourceState::Blank: return false;
        case SourceState::Skipped: ctx.Skip(line, std::move(reason)); return false;
        case SourceState::Readable: break;
    }
    return true;
}

std::uint64_t SourceBytes(const std::vector<std::string>& sources) {
    std::uint64_t bytes = 0;
    for (const std::string& source : sources) {
        struct stat st;
        if (!IsBlankText(source) && ::stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            bytes += static_cast<std::uint64_t>(st.st_size);
    }
    return bytes;
}

}  // namespace tidy::detail
