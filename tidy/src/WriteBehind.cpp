// Writing on a thread of its own (WriteBehind.h).
#include "WriteBehind.h"

#include <utility>

namespace tidy::detail {

WriteBehind::WriteBehind(TLineWriter& writer) : writer_(writer), thread_([this] { Loop(); }) {}

WriteBehind::~WriteBehind() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    // The thread uses the members of this object, so it must end before they are destroyed.
    thread_.join();
}

void WriteBehind::Hand(std::string_view bytes, std::shared_ptr<char> block) {
    // Called before the lock is taken, because Wait locks the same mutex. Once it returns, the
    // single pending slot is free to overwrite.
    Wait();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_ = bytes;
        pendingBlock_ = std::move(block);
        full_ = true;
        handed_ = true;
    }
    changed_.notify_all();
}

void WriteBehind::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // After a failed write full_ stays true, so without error_ in the test this would wait
    // forever.
    changed_.wait(lock, [this] { return !full_ || error_; });
    // error_ is not cleared and handed_ stays set, so a later Hand or Drain throws again.
    if (error_) std::rethrow_exception(error_);
    handed_ = false;
}

void WriteBehind::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return full_ || stop_; });
        if (stop_) return;
        const std::string_view bytes = pending_;
        // Unlocked while writing, so the destructor can set stop_ meanwhile; full_ stays true and
        // keeps Hand from replacing pending_.
        lock.unlock();
        std::exception_ptr failed;
        try {
            writer_.Write(bytes);
        } catch (...) {
            failed = std::current_exception();  // told to the run's thread at its next Hand or Drain
        }
        lock.lock();
        if (failed) {
            error_ = failed;
            changed_.notify_all();
            // Nothing more is written; the run's thread gives up.
            changed_.wait(lock, [this] { return stop_; });
            return;
        }
        full_ = false;
        pendingBlock_.reset();
        changed_.notify_all();
    }
}

}  // namespace tidy::detail
