#pragma once
// An exclusive lock on a folder, held for the object's life (flock on the
// folder's descriptor; advisory: it binds the runs of this program). Runs
// that replace a set of files in one folder take it around their renames,
// so that two runs never mix their sets.
//
// While a thread holds the lock, the writers' commits into that folder
// leave the flush of the folder to the lock's release: one flush after the
// last rename, so that the renames of a set follow each other closely.
#include <sys/types.h>

#include <atomic>
#include <string>

#include "quillon/core/FileDescriptor.h"

class TFolderLock {
public:
    // Waits while another run holds the lock, looking at `abort` every
    // 10 ms: once it is true the wait ends with EAbort, so that a run that
    // waits here can be cancelled or interrupted like any other. An empty
    // path is the current folder. Throws EFCreateError when the folder
    // cannot be opened or locked, with the system's reason.
    explicit TFolderLock(const std::string& folder, const std::atomic<bool>* abort = nullptr);
    ~TFolderLock();  // flushes the folder when a commit asked for it
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    // True when this thread holds the lock of `folder`: its flush is then
    // done at the release. False otherwise: the caller flushes it.
    static bool DeferFolderSync(const std::string& folder) noexcept;

private:
    TFd fd_;  // closing it ends the lock
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool sync_ = false;
    TFolderLock* outer_ = nullptr;  // a lock this thread took before
};
