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
    : folder_(folder.empty() ? std::string(".") : folder), bufferSize_(bufferSize < 4096 ? 4096 : bufferSize) {
    if (!gForceNamed) {
        fd_.Reset(::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        // Without support for unnamed files: EOPNOTSUPP, or EISDIR from a
        // kernel that does not know the flag.
        if (!fd_ && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw EFCreateError(folder_, errno);
    }
    if (!fd_) CreateNamed();
    buf_.Allocate(bufferSize_);
}

// A hidden name in the folder, registered before the file exists and
// removed as soon as it does.
void TSpillFile::CreateNamed() {
    const std::string prefix = folder_.back() == '/' ? folder_ : folder_ + "/";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = TempName(prefix, "quillon-spill");
        TTempFileEntry entry(path);
        fd_.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd_) {
            ::unlink(path.c_str());
            return;
        }
        if (errno != EEXIST) throw EFCreateError(folder_, errno);
    }
    throw EFCreateError(folder_, EEXIST);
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
        if (n <= 0) throw EWriteError(folder_, n < 0 ? errno : ENOSPC);
        p += n;
        left -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
    used_ = 0;
}

void TSpillFile::Write(std::string_view bytes) {
    if (buf_.size() == 0) buf_.Allocate(bufferSize_);
    while (!bytes.empty()) {
        const std::size_t room = buf_.size() - used_;
        if (room == 0) {
            Flush();
            continue;
        }
        const std::size_t n = bytes.size() < room ? bytes.size() : room;
        std::memcpy(buf_.data() + used_, bytes.data(), n);
        used_ += n;
        bytes.remove_prefix(n);
    }
}

void TSpillFile::Finish() {
    Flush();
    buf_.Release();
}

std::size_t TSpillFile::ReadAt(std::uint64_t offset, char* into, std::size_t n) const {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd_.Get(), into + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw EReadError(folder_, errno);
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}
