#pragma once
// The one test of whether two names reach the same file: the same device
// and inode, links followed.
#include <sys/stat.h>

#include <string>

bool SameFile(const struct stat& a, const struct stat& b) noexcept;
// True when `path` names the file that descriptor `fd` has open
// (/dev/stdout and /dev/fd/1 name standard output's).
bool NamesDescriptor(const std::string& path, int fd) noexcept;
