#pragma once
// Test seams of core: switches that tests set to reach what real files
// reach only on a failing or full disk, on a file system without unnamed
// temporary files, or at a moment that another process's timing decides
// (a folder lock found taken). Every switch is off until a test sets it;
// Reset() sets them all off again. Each is read where the code it steers
// runs, from any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace core::seams {

// Called with the byte count before a write(2); an errno value returned
// fails that write with it.
using WriteFault = int (*)(std::size_t bytes);
// Called before the step that puts a written file in place of its target
// (rename or link); an errno value returned fails that step with it.
using ReplaceFault = int (*)();
// Called before every read(2) of a source with its path and the bytes read
// so far; an errno value returned fails that read with it.
using ReadFault = int (*)(const std::string& path, std::uint64_t offset);
// Called each time a folder lock (FolderLock.h) finds its folder locked by
// another run, before it waits.
using LockWait = void (*)();

struct Switches {
    std::atomic<WriteFault> fileWriteFault{nullptr};   // TFileWriter's temporary file
    std::atomic<WriteFault> spillWriteFault{nullptr};  // TSpillFile
    std::atomic<ReplaceFault> replaceFault{nullptr};   // TFileWriter's commit
    std::atomic<ReadFault> readFault{nullptr};         // TSourceFile
    std::atomic<LockWait> lockWait{nullptr};           // TFolderLock
    // New temporary files take the named way (TempFileMaker.h).
    std::atomic<bool> namedTempFiles{false};

    void Reset() noexcept {
        fileWriteFault = nullptr;
        spillWriteFault = nullptr;
        replaceFault = nullptr;
        readFault = nullptr;
        lockWait = nullptr;
        namedTempFiles = false;
    }
};

// The one set of switches of the process.
inline Switches& Get() noexcept {
    static Switches switches;
    return switches;
}

}  // namespace core::seams
