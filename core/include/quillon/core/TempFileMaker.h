#pragma once
// The one maker of temporary files. A temporary file has no name where the
// file system allows it (O_TMPFILE), so it is gone with its descriptor
// however the process ends. Elsewhere it gets a hidden name in the same
// folder, registered (TempFiles.h) from before the file exists, so that a
// process dying of a signal removes it.
//
// Every function takes the folder: "" is the current one. Errors are the
// errno values the system gave; the caller names the file in its message.
#include <cstddef>
#include <string>

#include "quillon/core/FileDescriptor.h"
#include "quillon/core/TempFiles.h"

// The folder for temporary files when none is chosen: $TMPDIR when it is
// set and not empty, else /tmp.
std::string DefaultTempFolder();

enum class TempAccess { WriteOnly, ReadWrite };

// A temporary file that keeps a name.
struct TTempFile {
    TFd fd;
    std::string path;      // its name: the folder's prefix, ".quillon-", its owner, six random characters
    TTempFileEntry entry;  // the name's registration
};

// A file without a name that never gets one: unnamed, or where the file
// system has none, made under a hidden name that is removed at once
// (".quillon-spill-", its owner and six random characters). 0 or the errno
// value.
int MakeUnnamedTempFile(const std::string& folder, TempAccess access, TFd& into);

// The two steps of a file that may need a name later (a writer's file,
// renamed over its target), for a caller that must look at the folder in
// between: first an unnamed file, which stays invalid where the file system
// has none; then, where it has none, a file under a hidden, registered name.
// 0 or the errno value.
int OpenUnnamedTempFile(const std::string& folder, TempAccess access, TFd& into);
int CreateNamedTempFile(const std::string& folder, TempAccess access, TTempFile& into);

// A hidden name says whose file it is: ".quillon-" (or ".quillon-spill-"),
// the boot id's first 8 hex digits, the pid namespace, the process id and
// the process's start time, "-" between them, then six random characters.
// A process killed by SIGKILL cannot remove its named files; a later run
// removes them from a folder it writes into with this. Only regular files
// named exactly so are removed, and only when their process is certainly
// gone: on this boot and in this pid namespace, no process has the pid or
// the one that has it started at another moment; from another boot, when
// the file is older than this boot. Returns the number removed; never
// fails (what cannot be removed stays).
std::size_t RemoveLeftoverTempFiles(const std::string& folder) noexcept;
