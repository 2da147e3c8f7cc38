/*
 * Holds an exclusive flock on a folder for the lifetime of a TFolderLock and lets code further
 * down the same thread leave the folder's fsync to that lock. The locks of a thread form a chain
 * from gHeld through outer_, so they must end in the reverse order of their construction, on the
 * thread that made them. DeferFolderSync() marks the matching lock, whose destructor then syncs
 * once for however many requests came in.
 */
#include "quillon/core/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "quillon/core/Errors.h"
#include "quillon/core/Seams.h"

namespace {
thread_local TFolderLock* gHeld = nullptr;  // the innermost lock of this thread
}  // namespace

TFolderLock::TFolderLock(const std::string& folder, const std::atomic<bool>* abort) {
    const std::string path = folder.empty() ? std::string(".") : folder;
    fd_.Reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd_) throw EFCreateError(path, errno);
    struct stat st;
    if (::fstat(fd_.Get(), &st) != 0) throw EFCreateError(path, errno);
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    // Never a blocking flock: no cancel and no signal could reach that wait.
    while (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) throw EFCreateError(path, errno);
        if (const core::seams::LockWait seen = core::seams::Get().lockWait.load(std::memory_order_relaxed)) seen();
        if (abort && abort->load(std::memory_order_relaxed)) throw EAbort();
        ::usleep(10000);
    }
    // Linked in only once the flock is held: a constructor that throws leaves the chain as it was.
    outer_ = gHeld;
    gHeld = this;
}

TFolderLock::~TFolderLock() {
    gHeld = outer_;
    // The renames reach the disk; nothing to undo if that fails.
    if (sync_) ::fsync(fd_.Get());
}

bool TFolderLock::DeferFolderSync(const std::string& folder) noexcept {
    struct stat st;
    if (!gHeld || ::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
    for (TFolderLock* lock = gHeld; lock; lock = lock->outer_) {
        // Device and inode are compared, not names, so "out" and "./out" find the same lock.
        if (lock->dev_ == st.st_dev && lock->ino_ == st.st_ino) {
            lock->sync_ = true;
            return true;
        }
    }
    return false;
}
