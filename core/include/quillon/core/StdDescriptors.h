#pragma once
// Standard input, output and error as descriptors 0, 1 and 2.

// Which of descriptors 0, 1 and 2 were closed when the program started.
struct TClosedStd {
    bool in = false, out = false, err = false;
    bool filled = true;  // false: a closed one could not be filled
};

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens later can take one of them (a temporary
// file on descriptor 2 would receive the error messages). Call it first
// thing in main, before any other file is opened. A run that needs a
// stream that was closed must fail rather than read or write the null
// device in its place.
TClosedStd EnsureStdDescriptors() noexcept;

#include <string>

// True when `path` stands for standard output, open as `standardOutput`:
// "-", or a name of its file (SameFile.h).
bool NamesStandardOutput(const std::string& path, int standardOutput) noexcept;
// True when descriptor `fd` is open on a pipe, a socket or a terminal.
bool IsPipeOrTerminal(int fd) noexcept;
