#include "quillon/core/StreamWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quillon/core/Errors.h"
#include "quillon/core/LineScan.h"
#include "quillon/core/TempFileMaker.h"
#include "quillon/core/WriteAll.h"

namespace {

// The writers giving their bytes out now (WriteUnderway).
std::atomic<int> gWriting{0};
static_assert(std::atomic<int>::is_always_lock_free, "read by signal handlers");

class TWritingScope {
public:
    TWritingScope() noexcept { gWriting.fetch_add(1); }
    ~TWritingScope() { gWriting.fetch_sub(1); }
    TWritingScope(const TWritingScope&) = delete;
    TWritingScope& operator=(const TWritingScope&) = delete;
};

}  // namespace

bool TStreamWriter::WriteUnderway() noexcept { return gWriting.load() > 0; }

namespace {

// A pipe holds 64 KiB unless asked for more: the writer and its reader then
// take turns every 64 KiB, and those switches cost more than the copying.
// Asked for as much as the writer's buffer (the system may give less, or
// refuse: the pipe then stays as it was).
void WidenPipe(int fd, std::size_t bytes) noexcept {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    const int now = ::fcntl(fd, F_GETPIPE_SZ);
    if (now >= 0 && static_cast<std::size_t>(now) < bytes) (void)::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes));
}

}  // namespace

TStreamWriter::TStreamWriter(int fd, std::string name, std::size_t bufferSize, std::size_t holdInMemory,
                             std::string spillFolder, const std::atomic<bool>* abort)
    : TLineWriter(std::move(name)), fd_(fd), abort_(abort), bufferSize_(bufferSize < 4096 ? 4096 : bufferSize),
      holdInMemory_(holdInMemory), spillFolder_(spillFolder.empty() ? DefaultTempFolder() : std::move(spillFolder)) {
    WidenPipe(fd_, bufferSize_);
    buf_.Allocate(bufferSize_);
}

TStreamWriter::TStreamWriter(const std::string& path, const std::atomic<bool>* abort, std::size_t bufferSize,
                             std::size_t holdInMemory, std::string spillFolder)
    : TLineWriter(path), fd_(-1), abort_(abort), bufferSize_(bufferSize < 4096 ? 4096 : bufferSize),
      holdInMemory_(holdInMemory), spillFolder_(spillFolder.empty() ? DefaultTempFolder() : std::move(spillFolder)) {
    // O_NONBLOCK: a FIFO without a reader answers ENXIO at once instead of
    // blocking where no stop request could reach the wait. Only a FIFO gets
    // a reader by waiting: a terminal or device with that answer (/dev/tty
    // without a controlling terminal) fails now.
    for (;;) {
        owned_.Reset(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (owned_) break;
        if (errno == ENXIO) {
            struct stat st;
            if (::stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) throw EFCreateError(path, ENXIO);
        } else if (errno != EINTR) {
            throw EFCreateError(path, errno);
        }
        if (abort && abort->load(std::memory_order_relaxed)) throw EAbort();
        ::usleep(10000);
    }
    struct stat st;
    if (::fstat(owned_.Get(), &st) != 0) throw EFCreateError(path, errno);
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) throw EFCreateError(path, std::string("not a stream"));
    const int flags = ::fcntl(owned_.Get(), F_GETFL);
    if (flags >= 0) ::fcntl(owned_.Get(), F_SETFL, flags & ~O_NONBLOCK);
    fd_ = owned_.Get();
    buf_.Allocate(bufferSize_);
}

TStreamWriter::~TStreamWriter() = default;

void TStreamWriter::CheckWritable() const {
    if (finished_ || failed_) throw EWriteError(StreamName{target_}, EBADF);
}

void TStreamWriter::Fail(int code) {
    failed_ = true;
    Discard();
    throw EWriteError(StreamName{target_}, code);
}

void TStreamWriter::Out(const char* p, std::size_t n) {
    // Stopped before this write began: it does not begin, as it might wait
    // for a reader that never comes.
    if (abort_ && abort_->load()) Fail(EINTR);
    const TWriteOutcome out = WriteAll(fd_, {p, n});
    out_ += out.written;
    if (bytesInto_) *bytesInto_ += out.written;
    if (linesInto_) *linesInto_ += CountLineFeeds(p, out.written);
    if (out.error != 0) Fail(out.error);
}

// A failure of the held bytes' file is the spill folder's, and says so.
void TStreamWriter::Spill(const char* p, std::size_t n) {
    auto fail = [this](int code) {
        failed_ = true;
        Discard();
        throw EWriteError(spillFolder_, SystemReason(code) + " (the temporary folder, holding the lines of " + target_ + ")",
                          code);
    };
    if (!spill_)
        if (const int e = MakeUnnamedTempFile(spillFolder_, TempAccess::ReadWrite, spill_); e != 0) fail(e);
    const TWriteOutcome out = WriteAll(spill_.Get(), {p, n});
    spilled_ += out.written;
    if (out.error != 0) fail(out.error);
}

// The full buffer is kept as it is and a fresh one takes its place; past
// the memory allowance everything held moves to the spill file.
void TStreamWriter::Hold() {
    if (heldBytes_ + used_ <= holdInMemory_ && !spill_) {
        heldBytes_ += used_;
        held_.push_back(Held{std::move(buf_), used_});
        buf_.Allocate(bufferSize_);
        used_ = 0;
        return;
    }
    for (Held& h : held_) Spill(h.bytes.data(), h.used);
    held_.clear();
    heldBytes_ = 0;
    Spill(buf_.data(), used_);
    used_ = 0;
}

void TStreamWriter::Flush() {
    if (used_ == 0) return;
    if (holding_) {
        Hold();
        return;
    }
    const TWritingScope writing;
    Out(buf_.data(), used_);
    used_ = 0;
}

bool TStreamWriter::WriteDirect(const char* p, std::size_t n) {
    if (holding_) return false;
    const TWritingScope writing;
    Out(p, n);
    return true;
}

void TStreamWriter::PushOut() {
    if (holding_ || finished_ || failed_) return;
    Flush();
}

void TStreamWriter::Release() {
    if (!holding_ || failed_) return;
    const TWritingScope writing;
    if (spill_) {
        TRawBuffer copy;
        copy.Allocate(bufferSize_);
        for (std::uint64_t at = 0; at < spilled_;) {
            const ssize_t r = ::pread(spill_.Get(), copy.data(), copy.size(), static_cast<off_t>(at));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) Fail(r < 0 ? errno : EIO);
            Out(copy.data(), static_cast<std::size_t>(r));
            at += static_cast<std::uint64_t>(r);
        }
        spill_.Reset();
        spilled_ = 0;
    }
    for (Held& h : held_) Out(h.bytes.data(), h.used);
    held_.clear();
    heldBytes_ = 0;
    holding_ = false;
}

void TStreamWriter::Finish() {
    if (finished_) return;
    CheckWritable();
    const TWritingScope writing;
    Release();
    Flush();
    finished_ = true;
    buf_.Release();
}

void TStreamWriter::Commit() { Finish(); }

void TStreamWriter::Discard() noexcept {
    held_.clear();
    heldBytes_ = 0;
    spill_.Reset();
    spilled_ = 0;
    used_ = 0;
}
