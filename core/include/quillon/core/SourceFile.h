#pragma once
// A file opened to read its text, read with read(2) and never mapped: a
// file that another program shortens while it is read gives an error, not
// a fault, and the kernel's virtual files (whose size reads 0) give their
// content.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quillon/core/FileDescriptor.h"

class TSourceFile {
public:
    // Opens a regular file without ever waiting on a FIFO. Throws
    // EFOpenError with the system's reason, or "Not a regular file".
    explicit TSourceFile(const std::string& path);
    TSourceFile(const TSourceFile&) = delete;
    TSourceFile& operator=(const TSourceFile&) = delete;

    const std::string& Path() const noexcept { return path_; }
    // The size when the file was opened; 0 for a virtual file.
    std::uint64_t Size() const noexcept { return size_; }
    std::uint64_t BytesRead() const noexcept { return read_; }

    // Reads up to n bytes; 0 at the end. Throws EReadError with the
    // system's reason, or "changed while it was being read" when the file
    // ends before the size it had when it was opened.
    std::size_t Read(char* p, std::size_t n);

    // Test seam: called before every read(2) with the path and the bytes
    // read so far; returning an errno value fails that read with it.
    using ReadFault = int (*)(const std::string& path, std::uint64_t offset);
    static void SetReadFault(ReadFault fault) noexcept;

private:
    std::string path_;
    TFd fd_;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
};
