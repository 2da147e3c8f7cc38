/*
 * Collects lines in a buffer and writes them to an unnamed temporary file that can be read back by
 * offset. Flush moves the buffer out, Finish does so a last time and frees it, and ReadAt sees
 * just what was flushed.
 */
#include "quillon/core/SpillFile.h"

#include <unistd.h>

#include <cerrno>

#include "quillon/core/Errors.h"
#include "quillon/core/Seams.h"
#include "quillon/core/TempFileMaker.h"
#include "quillon/core/WriteAll.h"

TSpillFile::TSpillFile(const std::string& folder, std::size_t bufferSize)
    : TLineWriter(folder.empty() ? std::string(".") : folder) {
    SetLineEnd(LineEnd::Lf);
    if (const int e = MakeUnnamedTempFile(target_, TempAccess::ReadWrite, fd_); e != 0) throw EFCreateError(target_, e);
    buf_.Allocate(bufferSize < 4096 ? 4096 : bufferSize);
}

void TSpillFile::Flush() {
    const core::seams::WriteFault fault = core::seams::Get().spillWriteFault.load(std::memory_order_relaxed);
    const TWriteOutcome out = WriteAll(fd_.Get(), {buf_.data(), used_}, fault);
    // Counted before the throw, so that a partial write is included.
    written_ += out.written;
    if (out.error != 0) throw EWriteError(target_, out.error);
    used_ = 0;
}

void TSpillFile::CheckWritable() const {
    if (finished_) throw EWriteError(target_, std::string("the temporary file was already finished"), 0);
}

void TSpillFile::Finish() {
    if (finished_) return;
    Flush();
    buf_.Release();
    finished_ = true;
}

// pread takes its own offset, so reading does not move the place where the next Flush writes.
// Fewer than n bytes come back only at the file's end.
std::size_t TSpillFile::ReadAt(std::uint64_t offset, char* into, std::size_t n) const {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd_.Get(), into + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw EReadError(target_, errno);
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}
