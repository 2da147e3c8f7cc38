#include "quillon/app/RunWorker.h"

#include <QMetaObject>

#include <exception>
#include <new>

TRunWorker::TRunWorker(QObject* parent) : QObject(parent), progress_(std::make_unique<tidy::RunProgress>()) {}

TRunWorker::~TRunWorker() { Abandon(); }

void TRunWorker::Start(tidy::RunRequest request, RunFn run, DoneFn done) {
    Abandon();  // one run at a time
    cancel_.store(false);
    progress_ = std::make_unique<tidy::RunProgress>();
    request.cancel = &cancel_;
    request.progress = progress_.get();
    done_ = std::move(done);
    abandoned_ = std::make_shared<std::atomic<bool>>(false);
    // Called on the run's thread at its end: back to the window's thread,
    // where an abandoned run is not reported.
    auto ended = [this, abandoned = abandoned_] {
        QMetaObject::invokeMethod(
            this, [this, abandoned] {
                if (!abandoned->load()) Finished();
            },
            Qt::QueuedConnection);
    };
    run_ = std::make_unique<tidy::TBackgroundRun>(std::move(request), std::move(run), std::move(ended));
}

void TRunWorker::Finished() {
    tidy::RunResult result;
    std::string error;
    try {
        result = run_->Take();
    } catch (const std::bad_alloc&) {
        error = "Out of memory";
    } catch (const std::exception& e) {
        error = e.what();
    }
    run_.reset();  // its thread is through
    DoneFn done = std::move(done_);
    done_ = nullptr;
    if (done) done(result, error);
}

void TRunWorker::Abandon() {
    if (!run_) return;
    abandoned_->store(true);
    cancel_.store(true);
    run_.reset();  // waits for the run's thread
    done_ = nullptr;
}
