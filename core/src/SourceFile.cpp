#include "quillon/core/SourceFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Decompressor.h"
#include "quillon/core/Errors.h"
#include "quillon/core/FileOpen.h"
#include "quillon/core/Seams.h"

namespace {

// How long a stream waits for bytes between two looks at the abort flag.
constexpr int kWaitMs = 10;
}  // namespace

TSourceFile::TSourceFile(const std::string& path, Kinds kinds) : path_(path) {
    if (kinds == Kinds::Regular) {
        long long size = 0;
        fd_ = OpenRegularForReading(path, size);
        size_ = static_cast<std::uint64_t>(size);
        return;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer. A pipe's
    // description is this reader's own, so it stays non-blocking and the
    // reads wait in poll(), where the abort flag is seen.
    fd_.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd_) throw EFOpenError(path, errno);
    struct stat st;
    if (::fstat(fd_.Get(), &st) != 0) throw EFOpenError(path, errno);
    if (S_ISFIFO(st.st_mode)) {
        stream_ = true;
        return;
    }
    if (S_ISDIR(st.st_mode)) throw EFOpenError(path, EISDIR);
    if (!S_ISREG(st.st_mode)) throw EFOpenError(path, std::string("Not a regular file or a pipe"));
    const int flags = ::fcntl(fd_.Get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd_.Get(), F_SETFL, flags & ~O_NONBLOCK);
    size_ = static_cast<std::uint64_t>(st.st_size);
}

TSourceFile::TSourceFile(FromDescriptor, int fd, const std::string& name) : path_(name), stream_(true), named_(true) {
    fd_.Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
    if (!fd_) throw EFOpenError(name, errno);
}

void TSourceFile::ReadFailed(int code) const {
    if (named_) throw EReadError(StreamName{path_}, code);
    throw EReadError(path_, code);
}

// Waits until the stream has bytes or has ended.
void TSourceFile::WaitReadable() {
    pollfd p{fd_.Get(), POLLIN, 0};
    bool idleTold = !onIdle_;
    for (;;) {
        if (abort_ && abort_->load(std::memory_order_relaxed)) throw EAbort();
        const int r = ::poll(&p, 1, idleTold ? kWaitMs : 0);
        if (r == 0 && !idleTold) {
            idleTold = true;
            onIdle_();
            continue;
        }
        if (r > 0) return;  // bytes, the end (POLLHUP) or an error that read() reports
        if (r < 0 && errno != EINTR) ReadFailed(errno);
    }
}

TSourceFile::TSourceFile(TSourceFile&&) noexcept = default;
TSourceFile::~TSourceFile() = default;

std::uint64_t TSourceFile::TextSize() const noexcept { return decoder_ ? 0 : size_; }

std::size_t TSourceFile::Read(char* p, std::size_t n) {
    if (!sniffed_) SniffCompression();
    const std::size_t got = decoder_ ? decoder_->Read(p, n) : ReadRaw(p, n);
    textRead_ += got;
    return got;
}

// Reads the first bytes until they tell whether the file is compressed:
// one byte is enough for most text, so a stream that sends a short line
// and waits is not kept waiting here.
void TSourceFile::SniffCompression() {
    sniffed_ = true;
    Compression found = Compression::None;
    while (headLen_ < kMagicBytes) {
        const std::size_t got = ReadFile(head_ + headLen_, kMagicBytes - headLen_);
        if (got == 0) break;
        headLen_ += got;
        if (Sniff(std::string_view(head_, headLen_), found) != SniffResult::NeedMore) break;
    }
    if (found == Compression::None) return;
    headPos_ = 0;
    decoder_ = std::make_unique<TDecompressor>(found, [this](char* q, std::size_t m) { return ReadRaw(q, m); },
                                               path_, named_);
}

// The file's bytes: the first ones kept by SniffCompression, then the rest.
std::size_t TSourceFile::ReadRaw(char* p, std::size_t n) {
    if (headPos_ < headLen_) {
        const std::size_t take = std::min(n, headLen_ - headPos_);
        std::memcpy(p, head_ + headPos_, take);
        headPos_ += take;
        return take;
    }
    return ReadFile(p, n);
}

// A file shortened after its last bytes were read but before its end was
// seen (a reader that reads ahead may have its bytes early) was changed
// while it was read all the same.
bool TSourceFile::ShrankSinceOpened() const noexcept {
    struct stat st;
    return size_ > 0 && ::fstat(fd_.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<std::uint64_t>(st.st_size) < size_;
}

std::size_t TSourceFile::ReadFile(char* p, std::size_t n) {
    // One read(2) moves at most about 2 GiB.
    constexpr std::size_t kMaxRead = std::size_t{1} << 30;
    if (stream_) WaitReadable();
    for (;;) {
        if (const core::seams::ReadFault fault = core::seams::Get().readFault.load(std::memory_order_relaxed))
            if (const int injected = fault(path_, read_)) ReadFailed(injected);
        const ssize_t got = ::read(fd_.Get(), p, n < kMaxRead ? n : kMaxRead);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && stream_ && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitReadable();
            continue;
        }
        if (got < 0) ReadFailed(errno);
        if (got == 0 && n > 0 && (read_ < size_ || ShrankSinceOpened()))
            throw EReadError(path_, std::string("changed while it was being read"));
        read_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
    }
}
