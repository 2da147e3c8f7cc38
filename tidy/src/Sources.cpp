// Which source lines are read.
#include "Sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "quillon/core/SameFile.h"
#include "quillon/core/StdDescriptors.h"
#include "quillon/core/TextUtil.h"

namespace tidy::detail {

SourceState ProbeSource(const RunRequest& request, const std::string& line, std::string& reason) {
    // A blank line of the source field is passed over without a word.
    if (IsBlankText(line)) return SourceState::Blank;
    if (request.allowStreams) {
        if (line == "-") return SourceState::StandardInput;
        // /dev/stdin, /dev/fd/0: a pipe or a terminal on descriptor 0 is read
        // there. A regular file is opened anew, so it may be listed twice,
        // and a device stays what it is (/dev/null is no source).
        if (IsPipeOrTerminal(request.standardInput) && NamesDescriptor(line, request.standardInput))
            return SourceState::StandardInput;
    }
    // The untrimmed line is the path. A regular file is a source, and a
    // pipe where streams are allowed: a directory or any other kind of
    // entry (a device such as /dev/zero) is skipped.
    struct stat st;
    if (::stat(line.c_str(), &st) != 0) {
        reason = SystemReason(errno);
        return SourceState::Skipped;
    }
    if (S_ISREG(st.st_mode) || (request.allowStreams && S_ISFIFO(st.st_mode))) return SourceState::Readable;
    reason = request.allowStreams ? "not a regular file or a pipe" : "not a regular file";
    return SourceState::Skipped;
}

SourceState CheckSource(RunContext& ctx, const std::string& line) {
    std::string reason;
    const SourceState state = ProbeSource(ctx.Request(), line, reason);
    if (state == SourceState::Skipped) {
        if (ctx.Request().strictSources) throw EReadError(line, reason);
        ctx.Skip(line, std::move(reason));
    }
    return state;
}

void CheckStrictSources(RunContext& ctx) {
    if (!ctx.Request().strictSources) return;
    std::uint64_t i = 0;
    for (const std::string& source : ctx.Request().sources) {
        if (++i % kCancelEvery == 0) ctx.CheckCancel();
        std::string reason;
        const SourceState state = ProbeSource(ctx.Request(), source, reason);
        if (state == SourceState::Skipped) throw EReadError(source, reason);
        // Permission is looked at without opening: opening a FIFO and
        // closing it again would cut its writer off.
        if (state == SourceState::Readable && ::faccessat(AT_FDCWD, source.c_str(), R_OK, AT_EACCESS) != 0)
            throw EReadError(source, errno);
    }
}

void OpenSource(RunContext& ctx, const std::string& source, SourceState state, std::optional<TSourceFile>& file) {
    const RunRequest& request = ctx.Request();
    try {
        if (state == SourceState::StandardInput)
            file.emplace(TSourceFile::FromDescriptor{}, request.standardInput, std::string(kStandardInput));
        else
            file.emplace(source, request.allowStreams ? TSourceFile::Kinds::RegularOrPipe : TSourceFile::Kinds::Regular);
    } catch (const EFOpenError& e) {
        if (request.strictSources) throw EReadError(source, e.Reason());
        ctx.Skip(state == SourceState::StandardInput ? std::string(kStandardInput) : source, e.Reason());
        file.reset();
    }
}

std::uint64_t BytesAfter(TSourceFile& file, std::uint64_t at) {
    if (file.TextSize() == 0) {
        char buf[64 * 1024];
        while (file.Read(buf, sizeof buf) > 0) {
        }
    }
    const std::uint64_t total = file.TextSize() > file.TextBytesRead() ? file.TextSize() : file.TextBytesRead();
    return total > at ? total - at - 1 : 0;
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
