#pragma once
// A file opened to read its text, read with read(2) and never mapped: a
// file that another program shortens while it is read gives an error, not
// a fault, and the kernel's virtual files (whose size reads 0) give their
// content.
//
// A file that starts with the magic bytes of gzip, bzip2, xz or zstd is
// read as the text it holds, decoded as it is read (Decompressor.h).
//
// Where the caller allows it, a source may also be a stream: a pipe (a
// FIFO, /dev/fd/N as made by <(...)) or standard input. A stream has no
// size (0) and is read to its end; while no bytes come, the reader waits
// and looks at its abort flag every 10 ms.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "quillon/core/FileDescriptor.h"

class TDecompressor;

class TSourceFile {
public:
    enum class Kinds {
        Regular,        // regular files only
        RegularOrPipe,  // also FIFOs and pipes, read as streams
    };
    struct FromDescriptor {};

    // Opens a file without ever waiting on a FIFO. Throws EFOpenError with
    // the system's reason, or "Not a regular file" ("Not a regular file or
    // a pipe" where pipes are allowed).
    explicit TSourceFile(const std::string& path, Kinds kinds = Kinds::Regular);
    // Reads the open descriptor `fd` (standard input) as a stream, through
    // a duplicate: its flags and the caller's descriptor stay as they are.
    // `name` stands for a path in messages. Throws EFOpenError.
    TSourceFile(FromDescriptor, int fd, const std::string& name);
    TSourceFile(const TSourceFile&) = delete;
    TSourceFile& operator=(const TSourceFile&) = delete;

    TSourceFile(TSourceFile&&) noexcept;
    ~TSourceFile();

    const std::string& Path() const noexcept { return path_; }
    // The size when the file was opened; 0 for a virtual file or a stream.
    std::uint64_t Size() const noexcept { return size_; }
    // The bytes taken from the file so far (compressed ones for a
    // compressed file: the share of Size() that was read).
    std::uint64_t BytesRead() const noexcept { return read_; }
    // The size of the text when it is known before reading: Size(), or 0
    // for a compressed file.
    std::uint64_t TextSize() const noexcept;
    // The bytes of text that Read() gave so far.
    std::uint64_t TextBytesRead() const noexcept { return textRead_; }
    bool IsStream() const noexcept { return stream_; }

    // A stream that waits for bytes throws EAbort once `abort` is true.
    void SetAbort(const std::atomic<bool>* abort) noexcept { abort_ = abort; }
    // Called when a stream has no bytes ready, before the wait for more:
    // what was written from it so far can go out meanwhile.
    void SetOnIdle(std::function<void()> onIdle) { onIdle_ = std::move(onIdle); }

    // Reads up to n bytes; 0 at the end. Throws EReadError with the
    // system's reason, or "changed while it was being read" when the file
    // ends before the size it had when it was opened; EAbort.
    std::size_t Read(char* p, std::size_t n);

private:
    std::size_t ReadRaw(char* p, std::size_t n);
    std::size_t ReadFile(char* p, std::size_t n);
    bool ShrankSinceOpened() const noexcept;
    void SniffCompression();
    void WaitReadable();
    [[noreturn]] void ReadFailed(int code) const;

    std::string path_;
    TFd fd_;
    std::uint64_t size_ = 0;
    std::uint64_t read_ = 0;
    bool stream_ = false;
    bool named_ = false;  // path_ is a stream's name, not a path
    const std::atomic<bool>* abort_ = nullptr;
    std::function<void()> onIdle_;
    // The first bytes, read to tell a compressed file, and handed out
    // first when it is none.
    char head_[8] = {};
    std::size_t headLen_ = 0, headPos_ = 0;
    bool sniffed_ = false;
    std::unique_ptr<TDecompressor> decoder_;
    std::uint64_t textRead_ = 0;
};
