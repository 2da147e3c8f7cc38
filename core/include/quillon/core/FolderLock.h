#pragma once
// An exclusive lock on a folder, held for the object's life (flock on the
// folder's descriptor; advisory: it binds the runs of this program). Runs
// that replace a set of files in one folder take it around their renames,
// so that two runs never mix their sets.
#include <string>

#include "quillon/core/FileDescriptor.h"

class TFolderLock {
public:
    // Waits while another run holds the lock. An empty path is the current
    // folder. Throws EFCreateError when the folder cannot be opened or
    // locked, with the system's reason.
    explicit TFolderLock(const std::string& folder);
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    TFd fd_;  // closing it ends the lock
};
