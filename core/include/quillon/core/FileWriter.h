#pragma once
// Writes a file safely: the bytes go to a temporary file in the target's
// folder, which replaces the target only on Commit(). An existing target
// keeps its content on any failure, and the new file takes its permission
// bits.
//
// The temporary file (TempFileMaker.h) has no name where the file system
// allows it (O_TMPFILE): it stays open until the commit and gets a name
// only for the instant of it, so a run killed at any moment leaves at most
// that one name behind, which says whose it is and which the next run into
// the folder removes (RemoveLeftoverTempFiles). Elsewhere it is a hidden
// name of the same kind beside the target, registered so that a process
// dying of a signal removes it (TempFiles.h).
//
// Links in the target's path are followed under the rules for shared
// folders (OutputPath.h): a link, FIFO or file that another user owns in
// a sticky folder writable by everyone is refused. A loop of links is an
// error.
//
// Replacing an existing file makes the new content durable before the
// rename and the rename after it, so that a power cut leaves the old file
// or the new one, never an empty one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "quillon/core/FileDescriptor.h"
#include "quillon/core/LineWriter.h"
#include "quillon/core/TempFiles.h"

// The descriptors a caller that holds many finished files (a split) leaves
// for the run's other files: sources, spill files, the lock.
inline constexpr std::size_t kDescriptorReserve = 16;

// How many more finished files writers into `folder` can hold open until
// their commit: the descriptors free now less kDescriptorReserve. Where
// the folder's file system has no unnamed files a finished file is closed
// and named: no bound then (SIZE_MAX).
std::size_t FinishedFilesRoom(const std::string& folder);
// Throws EFCreateError naming `path` when `count` finished files do not
// fit in `room` (FinishedFilesRoom): "Too many open files", and how many
// descriptors were free.
void RequireFinishedFilesRoom(const std::string& path, std::size_t count, std::size_t room);

class TFileWriter : public TLineWriter {
public:
    // Throws EFCreateError when the temporary file cannot be created or the
    // target cannot be replaced (a directory, a file without write
    // permission, a refused link, a folder that allows adding files only).
    explicit TFileWriter(const std::string& target, std::size_t bufferSize = 1 << 20);
    ~TFileWriter() override;  // discards an uncommitted file

    // Writes out the buffer and, when the target exists, makes the bytes
    // durable; the file then waits for Commit() without a buffer, holding
    // its descriptor when it has no name. Throws EWriteError.
    void Finish() override;
    // Finish() if not done, then replaces the target; throws EWriteError,
    // and then no temporary file is left.
    void Commit() override;
    // Removes the temporary file; the target stays as it was.
    void Discard() noexcept override;
    bool InPlace() const noexcept override { return false; }

private:
    void Flush() override;
    bool WriteDirect(const char* p, std::size_t n) override;
    void CheckWritable() const override;
    void GiveName();
    void PutInPlace();

    std::string realPath_;  // the file that is replaced
    std::string folder_;    // realPath_'s folder, "" for the current one
    TFd fd_;                // the temporary file while it is open
    bool unnamed_ = false;  // fd_ is a file without a name (O_TMPFILE)
    bool keptOpen_ = false;  // fd_ is held open after Finish() (counted)
    std::string tempPath_;  // the temporary file's name, when it has one
    TTempFileEntry tempEntry_;
    bool replaces_ = false;  // the target existed when the file was finished
    // A file that will replace one is made durable as it is written, so
    // that the flush before its commit finds little left.
    bool durableInSteps_ = false;
    std::uint64_t written_ = 0, durable_ = 0;  // bytes
    bool finished_ = false, committed_ = false;
};
