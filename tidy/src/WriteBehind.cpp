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
    thread_.join();
}

void WriteBehind::Hand(std::string_view bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !full_[next_] || error_; });
    if (error_) std::rethrow_exception(error_);
    lock.unlock();
    // The buffer is this thread's until it is marked full.
    buffers_[next_].assign(bytes.data(), bytes.size());
    lock.lock();
    full_[next_] = true;
    next_ ^= 1;
    handed_ = true;
    lock.unlock();
    changed_.notify_all();
}

void WriteBehind::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return (!full_[0] && !full_[1]) || error_; });
    if (error_) std::rethrow_exception(error_);
    handed_ = false;
}

void WriteBehind::Loop() {
    std::size_t current = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return full_[current] || stop_; });
        if (stop_) return;
        lock.unlock();
        std::exception_ptr failed;
        try {
            writer_.Write(buffers_[current]);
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
        full_[current] = false;
        current ^= 1;
        changed_.notify_all();
    }
}

}  // namespace tidy::detail
