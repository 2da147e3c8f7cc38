#pragma once
// A temporary file for bytes that this process writes once and reads back
// (the sorted parts of a list too long for memory). It has no name: it is
// made unnamed (O_TMPFILE), or, where the file system has no unnamed files,
// made under a hidden name that is removed at once and is registered for
// that instant (TempFiles.h). So it is gone with its descriptor, however
// the process ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quillon/core/FileDescriptor.h"
#include "quillon/core/LineWriter.h"

class TSpillFile : public TLineWriter {
public:
    // Throws EFCreateError naming the folder. Lines end with LF.
    TSpillFile(const std::string& folder, std::size_t bufferSize);

    // Write() and WriteLine() append and throw EWriteError naming the
    // folder. Finish() writes out what is buffered and lets the buffer go;
    // the file then takes no more bytes, only reads.
    void Finish() override;
    void Commit() override { Finish(); }
    void Discard() noexcept override {}  // the file goes with its descriptor
    bool InPlace() const noexcept override { return false; }

    // The bytes written so far, the buffered ones included.
    std::uint64_t Size() const noexcept { return written_ + used_; }

    // Reads up to `n` bytes from `offset` of what Finish() wrote out; fewer
    // only at the end. Throws EReadError naming the folder.
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t n) const;

    const std::string& Folder() const noexcept { return Target(); }

    // Test seam: called with the byte count before every write(); returning
    // an errno value fails that write with it.
    using WriteFault = int (*)(std::size_t bytes);
    static void SetWriteFault(WriteFault fault) noexcept;
    // Test seam: true makes new files take the named way, as on a file
    // system without unnamed files.
    static void ForceNamed(bool named) noexcept;

protected:
    void Flush() override;
    void CheckWritable() const override;

private:
    void CreateNamed();

    TFd fd_;
    std::uint64_t written_ = 0;
    bool finished_ = false;
};
