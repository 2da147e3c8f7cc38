#include "quillon/core/FileWriter.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "quillon/core/Errors.h"
#include "quillon/core/PathUtil.h"

namespace {

TFileWriter::WriteFault gWriteFault = nullptr;

mode_t CurrentUmask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

// The file a path finally names: links followed, also a dangling one.
std::string ResolveTarget(const std::string& target) {
    std::string path = target;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
        if (n < 0) return path;
        std::string link(buf, static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : ExtractFilePath(path, PathStyle::Posix()) + link;
    }
    return path;
}

}  // namespace

void TFileWriter::SetWriteFault(WriteFault fault) noexcept { gWriteFault = fault; }

TFileWriter::TFileWriter(const std::string& target, std::size_t bufferSize)
    : target_(target), realPath_(ResolveTarget(target)) {
    if (target.empty()) throw EFCreateError(target, ENOENT);
    mode_t mode = 0666 & ~CurrentUmask();
    struct stat st;
    bool existed = false;
    if (::stat(realPath_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw EFCreateError(target, EISDIR);
        // A device, FIFO or socket is never replaced by a plain file.
        if (!S_ISREG(st.st_mode)) throw EFCreateError(target, std::string("Not a regular file"));
        // A file nobody may write is not replaced, also not by root; the
        // system's reason otherwise (a read-only file system, for one).
        if ((st.st_mode & 0222) == 0) throw EFCreateError(target, EACCES);
        if (::access(realPath_.c_str(), W_OK) != 0) throw EFCreateError(target, errno);
        mode = st.st_mode & 07777;
        existed = true;
    }
    std::string dir = ExtractFilePath(realPath_, PathStyle::Posix());
    tempPath_ = dir + ".quillon-XXXXXX";
    fd_ = ::mkostemp(tempPath_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int e = errno;
        tempPath_.clear();
        throw EFCreateError(target, e);
    }
    ::fchmod(fd_, mode);
    if (existed && ::geteuid() == 0) (void)!::fchown(fd_, st.st_uid, st.st_gid);
    buf_.Allocate(bufferSize < 4096 ? 4096 : bufferSize);
}

TFileWriter::~TFileWriter() {
    if (!committed_) Discard();
}

void TFileWriter::Flush() {
    const char* p = buf_.data();
    std::size_t left = used_;
    while (left > 0) {
        int fault = gWriteFault ? gWriteFault(left) : 0;
        ssize_t n;
        if (fault != 0) {
            errno = fault;
            n = -1;
        } else {
            n = ::write(fd_, p, left);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC;
            Discard();
            throw EWriteError(target_, e);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    used_ = 0;
}

void TFileWriter::Write(std::string_view bytes) {
    if (fd_ < 0) throw EWriteError(target_, EBADF);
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

void TFileWriter::WriteLineSlow(std::string_view line) {
    Write(line);
    Write("\r\n");
    ++lines_;
}

void TFileWriter::Finish() {
    if (finished_) return;
    if (fd_ < 0) throw EWriteError(target_, EBADF);
    Flush();
    if (::close(fd_) != 0) {
        const int e = errno;
        fd_ = -1;
        Discard();
        throw EWriteError(target_, e);
    }
    fd_ = -1;
    finished_ = true;
    // A finished file may wait long for its commit (a split holds every
    // chunk until the last is written): it keeps no buffer meanwhile.
    buf_.Release();
}

void TFileWriter::Commit() {
    Finish();
    if (::rename(tempPath_.c_str(), realPath_.c_str()) != 0) {
        const int e = errno;
        Discard();
        throw EWriteError(target_, e);
    }
    tempPath_.clear();
    committed_ = true;
}

void TFileWriter::Discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    used_ = 0;
}
