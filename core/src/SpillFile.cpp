#include "quillon/core/SpillFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "TempName.h"
#include "quillon/core/Errors.h"
#include "quillon/core/TempFiles.h"

namespace {

std::atomic<TSpillFile::WriteFault> gWriteFault{nullptr};
std::atomic<bool> gForceNamed{false};

}  // namespace

void TSpillFile::SetWriteFault(WriteFault fault) noexcept { gWriteFault = fault; }
void TSpillFile::ForceNamed(bool named) noexcept { gForceNamed = named; }

TSpillFile::TSpillFile(const std::string& folder, std::size_t bufferSize)
    : TLineWriter(folder.empty() ? std::string(".") : folder) {
    SetLineEnd(LineEnd::Lf);
    if (!gForceNamed) {
        fd_.Reset(::open(target_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        // Without support for unnamed files: EOPNOTSUPP, or EISDIR from a
        // kernel that does not know the flag.
        if (!fd_ && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw EFCreateError(target_, errno);
    }
    if (!fd_) CreateNamed();
    buf_.Allocate(bufferSize < 4096 ? 4096 : bufferSize);
}

// A hidden name in the folder, registered before the file exists and
// removed as soon as it does.
void TSpillFile::CreateNamed() {
    const std::string prefix = target_.back() == '/' ? target_ : target_ + "/";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = TempName(prefix, "quillon-spill");
        TTempFileEntry entry(path);
        fd_.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd_) {
            ::unlink(path.c_str());
            return;
        }
        if (errno != EEXIST) throw EFCreateError(target_, errno);
    }
    throw EFCreateError(target_, EEXIST);
}

void TSpillFile::Flush() {
    const char* p = buf_.data();
    std::size_t left = used_;
    while (left > 0) {
        const WriteFault fault = gWriteFault.load(std::memory_order_relaxed);
        const int injected = fault ? fault(left) : 0;
        ssize_t n;
        if (injected != 0) {
            errno = injected;
            n = -1;
        } else {
            n = ::write(fd_.Get(), p, left);
        }
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing means a full file system.
        if (n <= 0) throw EWriteError(target_, n < 0 ? errno : ENOSPC);
        p += n;
        left -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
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
