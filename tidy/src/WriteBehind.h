#pragma once
// Writing whole chunks to a file on a thread of its own while the run's
// thread reads and checks the next ones: a merge of lines that need no
// change then costs little more than the copy into the file.
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "quillon/core/LineWriter.h"

namespace tidy::detail {

class WriteBehind {
public:
    // `writer` is used by this object's thread alone until Drain() returns.
    // Throws std::system_error when no thread can be had.
    explicit WriteBehind(TLineWriter& writer);
    // Waits for the write under way; what is still waiting is dropped (the
    // run is being given up).
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Copies the bytes into one of two buffers, waiting for one to be free,
    // for the thread to write. Throws what an earlier write threw.
    void Hand(std::string_view bytes);
    // Waits until every byte handed over is written, so that the writer
    // may be used here again. Throws what a write threw.
    void Drain() {
        if (handed_) Wait();
    }

private:
    void Wait();
    void Loop();

    TLineWriter& writer_;
    std::array<std::string, 2> buffers_;
    std::array<bool, 2> full_{};
    std::size_t next_ = 0;   // the buffer Hand fills next
    bool handed_ = false;    // since the last Drain; this thread's alone
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread thread_;  // last: it starts once the rest is set
};

}  // namespace tidy::detail
