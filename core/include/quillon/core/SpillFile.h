#pragma once
// A temporary file for bytes that this process writes once and reads back
// (the sorted parts of a list too long for memory). It has no name
// (MakeUnnamedTempFile, TempFileMaker.h), so it is gone with its
// descriptor, however the process ends.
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

protected:
    void Flush() override;
    void CheckWritable() const override;

private:
    TFd fd_;
    std::uint64_t written_ = 0;
    bool finished_ = false;
};
