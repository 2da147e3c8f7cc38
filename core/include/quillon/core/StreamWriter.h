#pragma once
// Writes a stream in place: standard output, a pipe, a terminal or a
// character device. Nothing is replaced and nothing renamed, so output
// appended to a log (>> app.log) stays appended.
//
// The bytes are held until Release(): in memory up to kHoldInMemory, past
// that in an unnamed temporary file (TempFileMaker.h) in the spill folder
// given, else in DefaultTempFolder(). A run that reads its sources while
// it writes thus writes nothing until every source was read, and nothing
// at all when it fails or stops before. After Release() the bytes go
// straight out: a run that releases first writes as it goes.
//
// A write to a stream may wait as long as its reader lags. Once `abort` is
// true no write to the stream begins (EWriteError, EINTR); a write that
// waits already is for the program's signal handler to end:
// WriteUnderway() tells it that one may be waiting.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quillon/core/FileDescriptor.h"
#include "quillon/core/LineWriter.h"

class TStreamWriter : public TLineWriter {
public:
    static constexpr std::size_t kHoldInMemory = std::size_t{64} << 20;

    // Writes to `fd`, which stays open and the caller's; `name` is the
    // stream's name in messages ("standard output"). `holdInMemory` bytes
    // are held in memory before the spill file in `spillFolder` ("" for
    // DefaultTempFolder()) is used.
    TStreamWriter(int fd, std::string name, std::size_t bufferSize = std::size_t{1} << 20,
                  std::size_t holdInMemory = kHoldInMemory, std::string spillFolder = {},
                  const std::atomic<bool>* abort = nullptr);
    // Opens `path`, a FIFO, terminal or character device, for writing. A
    // FIFO without a reader is waited for, looking at `abort` every 10 ms
    // (EAbort). Throws EFCreateError with the system's reason, also at once
    // for a terminal or device that answers "No such device or address"
    // (/dev/tty without a controlling terminal): that never changes by
    // waiting.
    TStreamWriter(const std::string& path, const std::atomic<bool>* abort,
                  std::size_t bufferSize = std::size_t{1} << 20, std::size_t holdInMemory = kHoldInMemory,
                  std::string spillFolder = {});
    ~TStreamWriter() override;

    // What was held goes out, and from now on every full buffer. Throws
    // EWriteError. Called first, it makes a writer that holds nothing.
    void Release();
    void PushOut() override;
    void Finish() override;  // Release(), then the buffer goes out
    void Commit() override;  // Finish()
    // Drops what is held; what went out stays out.
    void Discard() noexcept override;
    bool InPlace() const noexcept override { return true; }

    // Bytes that reached the stream.
    std::uint64_t BytesOut() const noexcept { return out_; }
    // Also adds the bytes and line ends that reach the stream to `bytes`
    // and `lines` (a run's result, which outlives the writer).
    void CountOutInto(std::uint64_t* bytes, std::uint64_t* lines) noexcept {
        bytesInto_ = bytes;
        linesInto_ = lines;
    }

    // True while some stream writer of the process gives its bytes out
    // (Release, Finish): a write that may wait for its reader.
    // Async-signal-safe.
    static bool WriteUnderway() noexcept;

private:
    void Flush() override;
    bool WriteDirect(const char* p, std::size_t n) override;
    void CheckWritable() const override;
    void Hold();
    void Spill(const char* p, std::size_t n);
    void Out(const char* p, std::size_t n);
    [[noreturn]] void Fail(int code);

    TFd owned_;  // the descriptor opened from a path
    int fd_;
    const std::atomic<bool>* abort_ = nullptr;
    std::size_t bufferSize_;
    std::size_t holdInMemory_ = kHoldInMemory;
    std::string spillFolder_;
    bool holding_ = true, finished_ = false, failed_ = false;
    struct Held {
        TRawBuffer bytes;
        std::size_t used;
    };
    std::vector<Held> held_;  // full buffers kept in memory, in order
    std::size_t heldBytes_ = 0;
    TFd spill_;               // held bytes past kHoldInMemory
    std::uint64_t spilled_ = 0;
    std::uint64_t out_ = 0;
    std::uint64_t* bytesInto_ = nullptr;
    std::uint64_t* linesInto_ = nullptr;
};
