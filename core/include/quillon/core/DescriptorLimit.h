#pragma once
// The process's open-file descriptors: how many it may have, how many are
// free. A split holds every finished part open, unnamed, until its commit,
// so that a killed run leaves no part behind.
#include <cstddef>

// Raises the soft limit of open files to the hard one (as servers do at
// their start); where the hard limit is unlimited, to the kernel's most
// (fs.nr_open). Called by each program's main before anything is opened.
// Nothing changes when the system refuses.
void RaiseDescriptorLimit() noexcept;

// The descriptors that can still be opened now: the soft limit less the
// descriptors open, inherited ones included (counted in /proc/self/fd, or
// probed one by one without /proc).
std::size_t FreeDescriptors() noexcept;
