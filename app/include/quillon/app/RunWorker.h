#pragma once
// One treatment run on a thread of its own (tidy::TBackgroundRun), so that
// the window's thread stays free: it starts the run, reads its progress and
// takes its result, which comes back to it as a queued call. No widget is
// touched from the run's thread.
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "quillon/tidy/BackgroundRun.h"
#include "quillon/tidy/Tidy.h"

class TRunWorker : public QObject {
public:
    using RunFn = tidy::TBackgroundRun::RunFn;
    // The result, or the text of an error the run threw (out of memory,
    // say) with an empty result.
    using DoneFn = std::function<void(const tidy::RunResult& result, const std::string& error)>;

    explicit TRunWorker(QObject* parent = nullptr);
    ~TRunWorker() override;  // cancels a run that goes on and waits for it

    // Starts a run; `done` is called on this object's thread once it ended,
    // unless Abandon() came first. The request's cancel flag and progress
    // are this worker's.
    void Start(tidy::RunRequest request, RunFn run, DoneFn done);
    // Asks the run to stop; it ends within milliseconds as Cancelled.
    void Cancel() noexcept { cancel_.store(true); }
    // Cancels, waits for the run's thread and drops its result.
    void Abandon();
    bool Busy() const noexcept { return run_ != nullptr; }
    const tidy::RunProgress& Progress() const noexcept { return *progress_; }

private:
    void Finished();

    std::atomic<bool> cancel_{false};
    std::unique_ptr<tidy::RunProgress> progress_;
    DoneFn done_;
    std::shared_ptr<std::atomic<bool>> abandoned_;
    std::unique_ptr<tidy::TBackgroundRun> run_;  // last: it ends first, while the flag and progress exist
};
