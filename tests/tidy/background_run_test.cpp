// A run on a thread of its own: its result or what it threw comes back to
// the caller's thread, and the caller can poll for its end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <stdexcept>
#include <thread>

#include "TidyTestUtil.h"
#include "quillon/tidy/BackgroundRun.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// Long enough never to pass on a run that ends; it bounds a broken wait.
constexpr auto kEnough = std::chrono::minutes(1);

TEST(BackgroundRun, HandsOverTheResultOfTheRealRun) {
    TempDir d;
    const std::string source = d.Write("a.txt", Crlf({"b@y.com", "a@x.com", "b@Y.com"}));
    tidy::RunProgress progress;
    tidy::RunRequest request = Request(tidy::Treatment::Dedupe, {source}, d / "out.txt");
    request.progress = &progress;
    tidy::TBackgroundRun run(request);
    EXPECT_TRUE(run.WaitFor(kEnough));
    const tidy::RunResult r = run.Take();
    EXPECT_EQ(r.status, tidy::RunStatus::Done);
    EXPECT_EQ(r.linesRead, 3u);
    EXPECT_EQ(r.linesRemoved, 1u);
    EXPECT_EQ(ReadFile(d / "out.txt"), Crlf({"a@x.com", "b@y.com"}));
    EXPECT_TRUE(progress.holding.load());  // the run itself told the progress
}

// The run is held until the test lets it go: until then the caller's poll
// says it goes on and `ended` has not been called.
TEST(BackgroundRun, PollsUntilTheRunEnds) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> ended{false};
    tidy::TBackgroundRun run(
        tidy::RunRequest{},
        [released](const tidy::RunRequest&) {
            released.wait();
            tidy::RunResult r;
            r.linesRead = 42;
            return r;
        },
        [&] { ended.store(true); });
    EXPECT_FALSE(run.WaitFor(0ms));
    EXPECT_FALSE(run.WaitFor(20ms));
    EXPECT_FALSE(ended.load());
    release.set_value();
    EXPECT_TRUE(run.WaitFor(kEnough));
    EXPECT_TRUE(run.WaitFor(0ms));  // and stays ended
    EXPECT_EQ(run.Take().linesRead, 42u);
}

TEST(BackgroundRun, EndedIsCalledOnTheRunsThread) {
    std::thread::id endedOn;
    {
        tidy::TBackgroundRun run(
            tidy::RunRequest{}, [](const tidy::RunRequest&) { return tidy::RunResult{}; },
            [&] { endedOn = std::this_thread::get_id(); });
        run.Take();
    }  // joined here: `ended` is through
    EXPECT_NE(endedOn, std::thread::id{});
    EXPECT_NE(endedOn, std::this_thread::get_id());
}

// What the run throws comes back where the result is taken, its type kept.
TEST(BackgroundRun, ThrowsWhatTheRunThrewWhereTheResultIsTaken) {
    tidy::TBackgroundRun outOfMemory(tidy::RunRequest{},
                                     [](const tidy::RunRequest&) -> tidy::RunResult { throw std::bad_alloc(); });
    EXPECT_THROW(outOfMemory.Take(), std::bad_alloc);

    tidy::TBackgroundRun failing(tidy::RunRequest{}, [](const tidy::RunRequest&) -> tidy::RunResult {
        throw std::runtime_error("disk on fire");
    });
    EXPECT_TRUE(failing.WaitFor(kEnough));
    try {
        failing.Take();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk on fire");
    }
}

// The request's cancel flag reaches the run: a run stopped from the
// caller's thread ends as Cancelled and writes nothing.
TEST(BackgroundRun, CancelFlagStopsTheRun) {
    TempDir d;
    const std::string source = d.Write("a.txt", Numbered(50000));
    std::atomic<bool> cancel{true};
    tidy::RunRequest request = Request(tidy::Treatment::Sort, {source}, d / "out.txt");
    request.cancel = &cancel;
    tidy::TBackgroundRun run(request);
    EXPECT_EQ(run.Take().status, tidy::RunStatus::Cancelled);
    EXPECT_FALSE(Exists(d / "out.txt"));
}

}  // namespace
