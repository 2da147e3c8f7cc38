#include "quillon/tidy/BackgroundRun.h"

#include <pthread.h>
#include <sched.h>

#include <system_error>
#include <utility>

namespace tidy {

namespace {

// A run is work to finish, not to answer: as batch work it keeps its share
// of the processors but no longer delays a window's thread that wakes up
// (SCHED_BATCH needs no privilege). The threads it starts inherit it.
void AsBatchWork() noexcept {
    sched_param none{};
    (void)::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &none);
}

}  // namespace

TBackgroundRun::TBackgroundRun(RunRequest request, RunFn run, std::function<void()> ended)
    : request_(std::move(request)), run_(std::move(run)), ended_(std::move(ended)) {
    try {
        thread_ = std::thread([this] {
            AsBatchWork();
            Execute();
        });
    } catch (const std::system_error&) {
        Execute();  // no thread to be had: the run goes on here
    }
}

TBackgroundRun::~TBackgroundRun() {
    if (thread_.joinable()) thread_.join();
}

void TBackgroundRun::Execute() {
    RunResult result;
    std::exception_ptr error;
    try {
        result = run_(request_);
    } catch (...) {
        // Whatever the run threw is the taker's to handle, on its thread;
        // escaping this thread it would end the process.
        error = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        result_ = std::move(result);
        error_ = std::move(error);
        done_ = true;
    }
    endedSignal_.notify_all();
    if (ended_) ended_();
}

bool TBackgroundRun::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return endedSignal_.wait_for(lock, timeout, [this] { return done_; });
}

RunResult TBackgroundRun::Take() {
    std::unique_lock lock(mutex_);
    endedSignal_.wait(lock, [this] { return done_; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return std::move(result_);
}

}  // namespace tidy
