#pragma once
// The one test of whether two names reach the same file: the same device
// and inode, links followed.
#include <sys/stat.h>

#include <compare>
#include <optional>
#include <string>

bool SameFile(const struct stat& a, const struct stat& b) noexcept;
// True when `path` names the file that descriptor `fd` has open
// (/dev/stdout and /dev/fd/1 name standard output's).
bool NamesDescriptor(const std::string& path, int fd) noexcept;

// The file an output path would write: the file it reaches, links
// followed (also a hard link's other names reach it), or, for a file not
// there yet, the folder it would be made in and its name there.
struct TOutputIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;  // the name in the folder dev/ino; empty for a file that exists
    auto operator<=>(const TOutputIdentity&) const = default;
};
// nullopt when the path cannot be looked at; writing it then fails with
// the system's reason.
std::optional<TOutputIdentity> OutputIdentity(const std::string& path);
// True when two output paths would write one file: the same text, or the
// same identity.
bool NameSameOutput(const std::string& a, const std::string& b);
