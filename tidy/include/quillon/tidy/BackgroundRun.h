#pragma once
// One run on a thread of its own, so that the caller's thread stays free to
// show the run's progress or to answer a window. What the run throws (out
// of memory, say) is kept and thrown again where the result is taken.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "quillon/tidy/Tidy.h"

namespace tidy {

class TBackgroundRun {
public:
    using RunFn = std::function<RunResult(const RunRequest&)>;

    // Starts `run` (tidy::Run, or a stand-in of a test) on `request`; its
    // cancel flag and progress, when set, must outlive this object.
    // `ended`, when given, is called on the run's thread as soon as the run
    // has ended and Take() no longer waits. When no thread can be had, the
    // run goes on here and the constructor returns once it has ended.
    explicit TBackgroundRun(RunRequest request, RunFn run = &Run, std::function<void()> ended = {});
    // Waits for the run's end: cancel it first through the request's flag
    // when its result is not wanted.
    ~TBackgroundRun();
    TBackgroundRun(const TBackgroundRun&) = delete;
    TBackgroundRun& operator=(const TBackgroundRun&) = delete;

    // Whether the run has ended, waiting for it at most `timeout`.
    bool WaitFor(std::chrono::milliseconds timeout);
    // Waits for the run's end and hands over its result, or throws what the
    // run threw. Once only: the result is moved out.
    RunResult Take();

private:
    void Execute();

    const RunRequest request_;
    const RunFn run_;
    const std::function<void()> ended_;
    std::mutex mutex_;
    std::condition_variable endedSignal_;
    bool done_ = false;
    RunResult result_;
    std::exception_ptr error_;
    std::thread thread_;  // last: it starts once the members above exist
};

}  // namespace tidy
