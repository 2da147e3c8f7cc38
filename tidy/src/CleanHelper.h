#pragma once
// A second thread for clean: it runs one job at a time (cleaning a stretch
// of a batch of lines) while the run's thread cleans and writes the rest.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace tidy::detail {

class CleanHelper {
public:
    // `job(begin, end)` is what Start runs on the helper's thread.
    explicit CleanHelper(std::function<void(std::size_t, std::size_t)> job);
    // Waits for a job still running, then ends the thread.
    ~CleanHelper();
    CleanHelper(const CleanHelper&) = delete;
    CleanHelper& operator=(const CleanHelper&) = delete;

    void Start(std::size_t begin, std::size_t end);
    // Whether the job started last has ended.
    bool Done();
    // Waits for the job started last; throws what it threw.
    void Wait();
    // Waits without throwing (while the run's thread unwinds).
    void WaitQuietly() noexcept;

private:
    void Loop();

    std::function<void(std::size_t, std::size_t)> job_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t begin_ = 0, end_ = 0;
    bool pending_ = false;
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread thread_;  // last: it starts once the rest is set
};

}  // namespace tidy::detail
