#include "quillon/core/FileWriter.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "quillon/core/DescriptorLimit.h"
#include "quillon/core/Errors.h"
#include "quillon/core/FolderLock.h"
#include "quillon/core/OutputPath.h"
#include "quillon/core/PathUtil.h"
#include "quillon/core/Seams.h"
#include "quillon/core/TempFileMaker.h"
#include "quillon/core/WriteAll.h"
#include "TempName.h"

namespace {

// The umask as the process started, read before any thread exists; only
// used where /proc cannot be read.
const mode_t gStartUmask = [] {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}();

// The umask, read without changing it: setting it for a moment would give
// a file that another thread creates meanwhile the wrong mode.
mode_t CurrentUmask() {
    TFd fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (fd) {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd.Get(), buf, sizeof buf - 1)) < 0 && errno == EINTR) {
        }
        if (n > 0) {
            buf[n] = '\0';
            static constexpr char kKey[] = "\nUmask:";
            if (const char* at = std::strstr(buf, kKey)) {
                char* end = nullptr;
                const unsigned long m = std::strtoul(at + sizeof kKey - 1, &end, 8);
                if (end != at + sizeof kKey - 1) return static_cast<mode_t>(m & 0777);
            }
        }
    }
    return gStartUmask;
}

std::string FolderOf(const std::string& path) { return ExtractFilePath(path, PathStyle::Posix()); }
const char* OrCurrent(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }

// A folder marked append-only takes new names but lets none be replaced or
// removed: a temporary file there could never be renamed nor cleaned up.
bool AppendOnly(const std::string& folder) {
    TFd fd(::open(OrCurrent(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int flags = 0;
    return fd && ::ioctl(fd.Get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL);
}

// Links the unnamed file `fd` under `path`; 0 or the errno value.
int LinkUnnamed(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int e = errno;
    if (e != ENOENT) return e;
    // No /proc: naming the descriptor itself needs CAP_DAC_READ_SEARCH.
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return e;
}

}  // namespace

TFileWriter::TFileWriter(const std::string& target, std::size_t bufferSize) : TLineWriter(target) {
    if (target.empty()) throw EFCreateError(target, ENOENT);
    realPath_ = ResolveOutputPath(target);
    folder_ = FolderOf(realPath_);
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
    } else if (errno != ENOENT) {
        throw EFCreateError(target, errno);
    }

    if (const int e = OpenUnnamedTempFile(folder_, TempAccess::WriteOnly, fd_); e != 0) throw EFCreateError(target, e);
    unnamed_ = fd_.Valid();
    // An unnamed file is linked straight in as a new target; anything
    // else needs a rename, which an append-only folder refuses. A named
    // file could not even be removed from there.
    if ((existed || !unnamed_) && AppendOnly(folder_)) {
        fd_.Reset();
        throw EFCreateError(target, SystemReason(EPERM) + ": the folder lets files be added but not replaced");
    }
    if (!unnamed_) {
        TTempFile named;
        if (const int e = CreateNamedTempFile(folder_, TempAccess::WriteOnly, named); e != 0)
            throw EFCreateError(target, e);
        fd_ = std::move(named.fd);
        tempPath_ = std::move(named.path);
        tempEntry_ = std::move(named.entry);
    }
    ::fchmod(fd_.Get(), mode);
    if (existed && ::geteuid() == 0) (void)!::fchown(fd_.Get(), st.st_uid, st.st_gid);
    buf_.Allocate(bufferSize < 4096 ? 4096 : bufferSize);
    durableInSteps_ = existed;
}

// Gives the unnamed file a hidden name beside the target, registered
// before the name exists.
void TFileWriter::GiveName() {
    const int e = UnderFreshName(folder_, "quillon", tempPath_, tempEntry_,
                                 [&](const std::string& name) { return LinkUnnamed(fd_.Get(), name); });
    if (e != 0) {
        Discard();
        throw EWriteError(target_, e);
    }
}

TFileWriter::~TFileWriter() {
    if (!committed_) Discard();
}

void TFileWriter::Flush() {
    if (used_ > 0) WriteDirect(buf_.data(), used_);
    used_ = 0;
}

bool TFileWriter::WriteDirect(const char* p, std::size_t n) {
    const core::seams::WriteFault fault = core::seams::Get().fileWriteFault.load(std::memory_order_relaxed);
    const TWriteOutcome out = WriteAll(fd_.Get(), {p, n}, fault);
    if (out.error != 0) {
        Discard();
        throw EWriteError(target_, out.error);
    }
    written_ += n;
    // A file that replaces one is made durable every 32 MiB: on a disk
    // that flushes slowly the flush before the commit would otherwise hold
    // the run for a quarter of a second and more (for 200 MB), showing no
    // progress and deaf to a cancel; in steps it costs about the same.
    constexpr std::uint64_t kDurableStep = std::uint64_t{32} << 20;
    if (durableInSteps_ && written_ - durable_ >= kDurableStep) {
        if (::fdatasync(fd_.Get()) != 0 && errno != EINVAL) {
            const int e = errno;
            Discard();
            throw EWriteError(target_, e);
        }
        durable_ = written_;
    }
    return true;
}

void TFileWriter::CheckWritable() const {
    if (!fd_ || finished_) throw EWriteError(target_, EBADF);
}

void TFileWriter::Finish() {
    if (finished_) return;
    if (!fd_) throw EWriteError(target_, EBADF);
    Flush();
    struct stat st;
    replaces_ = ::lstat(realPath_.c_str(), &st) == 0;
    // The data reach the disk before the rename can: a crash then leaves
    // the old file or the new one. A new file needs no such care.
    if (replaces_ && ::fdatasync(fd_.Get()) != 0 && errno != EINVAL) {
        const int e = errno;
        Discard();
        throw EWriteError(target_, e);
    }
    // An unnamed file stays open, and nameless, until its commit: a run
    // killed before leaves nothing behind.
    keptOpen_ = unnamed_;
    if (!keptOpen_) {
        if (const int e = fd_.Close(); e != 0) {
            Discard();
            throw EWriteError(target_, e);
        }
    }
    finished_ = true;
    // A finished file may wait long for its commit (a split holds every
    // chunk until the last is written): it keeps no buffer meanwhile.
    buf_.Release();
}

// The step that puts the finished file in place of the target.
void TFileWriter::PutInPlace() {
    const core::seams::ReplaceFault replaceFault = core::seams::Get().replaceFault.load(std::memory_order_relaxed);
    const int fault = replaceFault ? replaceFault() : 0;
    if (keptOpen_) {
        // A new target: the file is linked in under its name at once.
        if (!replaces_) {
            const int e = fault != 0 ? fault : LinkUnnamed(fd_.Get(), realPath_);
            if (e == 0) {
                if (const int c = fd_.Close(); c != 0) {
                    ::unlink(realPath_.c_str());  // the file just made, nobody else's
                    Discard();
                    throw EWriteError(target_, c);
                }
                return;
            }
            if (e != EEXIST) {
                Discard();
                throw EWriteError(target_, e);
            }
            // The target appeared meanwhile: it is replaced as any other.
        }
        GiveName();
        if (const int c = fd_.Close(); c != 0) {
            Discard();
            throw EWriteError(target_, c);
        }
    }
    if (fault != 0 || ::rename(tempPath_.c_str(), realPath_.c_str()) != 0) {
        const int e = fault != 0 ? fault : errno;
        Discard();
        throw EWriteError(target_, e);
    }
    tempEntry_.Reset();
    tempPath_.clear();
}

void TFileWriter::Commit() {
    if (committed_) return;
    Finish();
    if (!fd_ && tempPath_.empty()) throw EWriteError(target_, EBADF);  // discarded
    PutInPlace();
    keptOpen_ = false;
    committed_ = true;
    // The rename itself reaches the disk (under a folder lock, once for
    // the whole set). Its failure changes nothing now: the target is
    // replaced.
    if (replaces_ && !TFolderLock::DeferFolderSync(folder_)) {
        TFd folder(::open(OrCurrent(folder_), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder) ::fsync(folder.Get());
    }
}

void TFileWriter::Discard() noexcept {
    fd_.Reset();  // an unnamed file is gone with its descriptor
    keptOpen_ = false;
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    tempEntry_.Reset();
    used_ = 0;
}

std::size_t FinishedFilesRoom(const std::string& folder) {
    TFd probe;
    if (OpenUnnamedTempFile(folder, TempAccess::WriteOnly, probe) == 0 && !probe) return SIZE_MAX;
    probe.Reset();
    const std::size_t free = FreeDescriptors();
    return free > kDescriptorReserve ? free - kDescriptorReserve : 0;
}

void RequireFinishedFilesRoom(const std::string& path, std::size_t count, std::size_t room) {
    if (count <= room) return;
    throw EFCreateError(path, SystemReason(EMFILE) + ": each file is held open until the last is written, and " +
                                  std::to_string(count) + " files need more than the " +
                                  std::to_string(room + kDescriptorReserve) + " descriptors free (ulimit -n)");
}
