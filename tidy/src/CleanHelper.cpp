// Clean's second thread (CleanHelper.h).
#include "CleanHelper.h"

#include <utility>

namespace tidy::detail {

// Runs one job at a time on a thread kept for the object's life: Start posts a range, Loop runs it
// with the mutex released, and Wait blocks until pending_ falls, then rethrows what the job threw.
CleanHelper::CleanHelper(std::function<void(std::size_t, std::size_t)> job)
    : job_(std::move(job)), thread_([this] { Loop(); }) {}

CleanHelper::~CleanHelper() {
    WaitQuietly();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void CleanHelper::Start(std::size_t begin, std::size_t end) {
    {
        // Call only once the last job has ended: Loop reads begin_ and end_ without the lock.
        const std::lock_guard<std::mutex> lock(mutex_);
        begin_ = begin;
        end_ = end;
        pending_ = true;
    }
    changed_.notify_all();
}

bool CleanHelper::Done() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return !pending_;
}

void CleanHelper::Wait() {
    WaitQuietly();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void CleanHelper::WaitQuietly() noexcept {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
}

void CleanHelper::Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stop_; });
        // Tested before the job, so a range still pending would be skipped; the destructor
        // therefore waits first.
        if (stop_) return;
        lock.unlock();
        try {
            job_(begin_, end_);
        } catch (...) {
            // Memory ran out: the run's thread rethrows it from Wait.
            error_ = std::current_exception();
        }
        lock.lock();
        // Cleared after error_ is set, so a waiter that sees false also sees the exception.
        pending_ = false;
        changed_.notify_all();
    }
}

}  // namespace tidy::detail
