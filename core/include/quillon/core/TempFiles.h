#pragma once
// The named temporary files of the writers, known to signal handlers: a
// process that dies of a signal it can catch removes them first.
#include <csignal>
#include <span>
#include <string>

// One named temporary file, registered from construction until Reset() or
// destruction; neither removes the file itself.
class TTempFileEntry {
public:
    TTempFileEntry() noexcept = default;
    // Throws std::bad_alloc; a path too long for the system is never a
    // file and is not registered.
    explicit TTempFileEntry(const std::string& path);
    ~TTempFileEntry() { Reset(); }
    TTempFileEntry(TTempFileEntry&& other) noexcept;
    TTempFileEntry& operator=(TTempFileEntry&& other) noexcept;
    TTempFileEntry(const TTempFileEntry&) = delete;
    TTempFileEntry& operator=(const TTempFileEntry&) = delete;

    void Reset() noexcept;

    struct Slot;

private:
    Slot* slot_ = nullptr;
};

// Removes every registered file. Async-signal-safe.
void RemoveTempFiles() noexcept;

// Removes the registered files, then ends the process by `sig` under its
// default action, so that the parent sees the signal. Async-signal-safe.
[[noreturn]] void DieOfSignal(int sig) noexcept;

// The signals apart from SIGINT, SIGTERM, SIGHUP and SIGPIPE whose default
// action ends the process and that a handler can catch. SIGPIPE is the
// program's choice: one that writes to sockets ignores it.
inline constexpr int kFatalSignals[] = {SIGBUS,  SIGSEGV, SIGILL,  SIGFPE,  SIGABRT, SIGSYS,
                                        SIGQUIT, SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2};

// For each of `which` whose action is still the default: a handler that
// calls DieOfSignal. An ignored signal stays ignored, a handler installed
// by someone else (a sanitizer's) stays in place.
void DieCleanlyOn(std::span<const int> which);
