#pragma once
// A temporary file for bytes that this process writes once and reads back
// (the sorted parts of a list too long for memory). It has no name: it is
// made unnamed (O_TMPFILE), or, where the file system has no unnamed files,
// made under a hidden name that is removed at once and is registered for
// that instant (TempFiles.h). So it is gone with its descriptor, however
// the process ends.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "quillon/core/FileDescriptor.h"
#include "quillon/core/RawBuffer.h"

class TSpillFile {
public:
    // Throws EFCreateError naming the folder.
    TSpillFile(const std::string& folder, std::size_t bufferSize);
    TSpillFile(const TSpillFile&) = delete;
    TSpillFile& operator=(const TSpillFile&) = delete;

    // Appends bytes; throws EWriteError naming the folder.
    void Write(std::string_view bytes);
    // Appends the line and LF.
    void WriteLine(std::string_view line) {
        if (line.size() + 1 <= buf_.size() - used_) {
            if (!line.empty()) std::memcpy(buf_.data() + used_, line.data(), line.size());
            used_ += line.size();
            buf_[used_++] = '\n';
            return;
        }
        Write(line);
        Write("\n");
    }
    // Writes out what is buffered and lets the buffer go; Write() gets a
    // fresh one.
    void Finish();
    // The bytes written so far, the buffered ones included.
    std::uint64_t Size() const noexcept { return written_ + used_; }

    // Reads up to `n` bytes from `offset` of what Finish() wrote out; fewer
    // only at the end. Throws EReadError naming the folder.
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t n) const;

    const std::string& Folder() const noexcept { return folder_; }

    // Test seam: called with the byte count before every write(); returning
    // an errno value fails that write with it.
    using WriteFault = int (*)(std::size_t bytes);
    static void SetWriteFault(WriteFault fault) noexcept;
    // Test seam: true makes new files take the named way, as on a file
    // system without unnamed files.
    static void ForceNamed(bool named) noexcept;

private:
    void Flush();
    void CreateNamed();

    std::string folder_;
    std::size_t bufferSize_;
    TFd fd_;
    TRawBuffer buf_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
};
