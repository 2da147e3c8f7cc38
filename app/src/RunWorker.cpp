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
    thread_ = std::thread([this, request = std::move(request), run = std::move(run), abandoned = abandoned_] {
        tidy::RunResult result;
        std::string error;
        try {
            result = run(request);
        } catch (const std::bad_alloc&) {
            error = "Out of memory";
        } catch (const std::exception& e) {
            error = e.what();
        }
        // Back to the window's thread; an abandoned run is not reported.
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result), error = std::move(error), abandoned] {
                if (!abandoned->load()) Finished(result, error);
            },
            Qt::QueuedConnection);
    });
}

void TRunWorker::Finished(const tidy::RunResult& result, const std::string& error) {
    if (thread_.joinable()) thread_.join();
    DoneFn done = std::move(done_);
    done_ = nullptr;
    if (done) done(result, error);
}

void TRunWorker::Abandon() {
    if (!thread_.joinable()) return;
    abandoned_->store(true);
    cancel_.store(true);
    thread_.join();
    done_ = nullptr;
}
