#include "quillon/core/SourceFile.h"

#include <unistd.h>

#include <cerrno>

#include "quillon/core/Errors.h"
#include "quillon/core/FileOpen.h"

namespace {
TSourceFile::ReadFault gReadFault = nullptr;
}  // namespace

void TSourceFile::SetReadFault(ReadFault fault) noexcept { gReadFault = fault; }

TSourceFile::TSourceFile(const std::string& path) : path_(path) {
    long long size = 0;
    fd_ = OpenRegularForReading(path, size);
    size_ = static_cast<std::uint64_t>(size);
}

std::size_t TSourceFile::Read(char* p, std::size_t n) {
    // One read(2) moves at most about 2 GiB.
    constexpr std::size_t kMaxRead = std::size_t{1} << 30;
    for (;;) {
        if (gReadFault)
            if (const int fault = gReadFault(path_, read_)) throw EReadError(path_, fault);
        const ssize_t got = ::read(fd_.Get(), p, n < kMaxRead ? n : kMaxRead);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw EReadError(path_, errno);
        if (got == 0 && n > 0 && read_ < size_) throw EReadError(path_, std::string("changed while it was being read"));
        read_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
    }
}
