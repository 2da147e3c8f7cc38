#pragma once
// Names for temporary files: hidden, random, in a given folder, and
// saying whose they are, so that a later run can remove what a killed one
// left behind (RemoveLeftoverTempFiles, TempFileMaker.h).
#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "quillon/core/TempFiles.h"

// folder + "." + stem + "-" + the owner + "-" + six random letters and
// digits; `folder` is empty or ends with a slash. The owner is the boot id's
// first 8 hex digits, the pid namespace's inode, the process id and the
// process's start time in clock ticks since the boot, each in lower-case
// hex and joined by "-" (an "x" for what cannot be read).
std::string TempName(const std::string& folder, std::string_view stem = "quillon");

// Runs make(name) on fresh names until it answers other than EEXIST, at
// most 100 times. Each name is registered in `entry` before make() can
// create it, and stays registered, in `path`, only when make() answered 0.
// 0, or the errno value make() answered last.
template <class Make>
int UnderFreshName(const std::string& folder, std::string_view stem, std::string& path, TTempFileEntry& entry,
                   Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = TempName(folder, stem);
        entry = TTempFileEntry(name);
        const int e = make(name);
        if (e == 0) {
            path = std::move(name);
            return 0;
        }
        entry.Reset();
        if (e != EEXIST) return e;
    }
    return EEXIST;
}
