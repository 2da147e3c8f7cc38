#pragma once
// Writing whole chunks to a file on a thread of its own while the run's
// thread reads and checks the next ones: a merge of lines that need no
// change then costs little more than the copy into the file. The chunks
// are written from where they were read (the reader's alternate blocks),
// never copied.
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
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

    // Waits until the bytes handed before are written, then hands these to
    // the thread. They must stay as they are until the next Hand or Drain
    // returns; `block`, which holds them, is kept alive until they are
    // written. Throws what an earlier write threw.
    void Hand(std::string_view bytes, std::shared_ptr<char> block);
    // Waits until every byte handed over is written, so that the writer
    // may be used here again. Throws what a write threw.
    void Drain() {
        if (handed_) Wait();
    }

private:
    void Wait();
    void Loop();

    TLineWriter& writer_;
    std::string_view pending_;
    std::shared_ptr<char> pendingBlock_;
    bool full_ = false;      // pending_ waits for the thread, or is being written
    bool handed_ = false;    // since the last Drain; the run's thread's alone
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread thread_;  // last: it starts once the rest is set
};

}  // namespace tidy::detail
