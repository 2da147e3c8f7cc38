#pragma once
// Writes a file safely: the bytes go to a temporary file in the target's
// folder, which replaces the target only on Commit(). An existing target
// keeps its content on any failure, and the new file takes its permission
// bits. A link as target is followed: the file it names is replaced.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "quillon/core/RawBuffer.h"

class TFileWriter {
public:
    // Throws EFCreateError when the temporary file cannot be created or the
    // target cannot be replaced (a directory, a file without write permission).
    explicit TFileWriter(const std::string& target, std::size_t bufferSize = 1 << 20);
    ~TFileWriter();  // discards an uncommitted file
    TFileWriter(const TFileWriter&) = delete;
    TFileWriter& operator=(const TFileWriter&) = delete;

    void Write(std::string_view bytes);  // throws EWriteError
    void WriteLine(std::string_view line) {  // line, then CR LF
        if (line.size() + 2 <= buf_.size() - used_) {
            if (!line.empty()) std::memcpy(buf_.data() + used_, line.data(), line.size());
            used_ += line.size();
            buf_[used_++] = '\r';
            buf_[used_++] = '\n';
            ++lines_;
            return;
        }
        WriteLineSlow(line);
    }
    // Flushes and closes the temporary file; throws EWriteError.
    void Finish();
    // Finish() if not done, then replaces the target; throws EWriteError.
    void Commit();
    // Removes the temporary file; the target stays as it was.
    void Discard() noexcept;

    const std::string& Target() const noexcept { return target_; }
    std::uint64_t Lines() const noexcept { return lines_; }

    // Test seam: called with the byte count before every write() of the
    // temporary file; returning an errno value fails that write with it.
    using WriteFault = int (*)(std::size_t bytes);
    static void SetWriteFault(WriteFault fault) noexcept;

private:
    void Flush();
    void WriteLineSlow(std::string_view line);

    std::string target_;    // as given, for messages
    std::string realPath_;  // the file that is replaced
    std::string tempPath_;
    int fd_ = -1;
    TRawBuffer buf_;
    std::size_t used_ = 0;
    std::uint64_t lines_ = 0;
    bool finished_ = false, committed_ = false;
};
