#pragma once
// One run's shared state: the request, the result being built, the pumps.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "quillon/core/Errors.h"
#include "quillon/core/LineWriter.h"
#include "quillon/core/SameFile.h"
#include "quillon/tidy/Tidy.h"

namespace tidy::detail {

// The message pumping rule: before the line at index k of a loop, when
// k mod 2000 = 0 (k = 0 included).
constexpr std::uint64_t kPumpEvery = 2000;

// Thrown when the caller's pump returns false or the cancel flag is set;
// Run turns it into RunStatus::Cancelled. Writers are RAII, so unwinding
// discards every uncommitted temporary file.
struct CancelRun {};

// Thrown when no listed source could be read; Run turns it into
// RunStatus::NothingRead.
struct NothingRead {};

// Loops without a pump look at the cancel flag once per this many lines
// (a few hundred microseconds of work).
constexpr std::uint64_t kCancelEvery = 4096;

class RunContext {
public:
    RunContext(const RunRequest& request, RunResult& result) : request_(request), result_(result) {}

    const RunRequest& Request() const noexcept { return request_; }
    RunResult& Result() noexcept { return result_; }

    // The pump of a loop: called before the line at `index`.
    void PumpAt(Phase phase, std::uint64_t index) {
        if (index % kPumpEvery == 0) Pump(phase, index);
    }
    // An unconditional pump (split's pump before each file save). The
    // pump hears the lines read so far: before the line for the reading
    // loop, with it for a streaming treatment's own loop.
    void Pump(Phase phase, std::uint64_t index) {
        CheckCancel();
        if (request_.pump && !request_.pump(phase, index, result_.linesRead)) throw CancelRun{};
    }

    // Throws CancelRun once the caller asked to stop.
    void CheckCancel() const {
        if (request_.cancel && request_.cancel->load(std::memory_order_relaxed)) throw CancelRun{};
    }
    const std::atomic<bool>* CancelFlag() const noexcept { return request_.cancel; }

    // Progress, when the caller watches it.
    void EnterPhase(Phase phase) {
        if (!request_.progress) return;
        request_.progress->phase.store(phase, std::memory_order_relaxed);
        request_.progress->lines.store(0, std::memory_order_relaxed);
    }
    void ReportLines(std::uint64_t lines) {
        if (request_.progress) request_.progress->lines.store(lines, std::memory_order_relaxed);
    }
    void ReportBytes(std::uint64_t bytes) {
        if (request_.progress) request_.progress->bytes.store(bytes, std::memory_order_relaxed);
    }
    void ReportTotalBytes(std::uint64_t bytes) {
        if (request_.progress) request_.progress->totalBytes.store(bytes, std::memory_order_relaxed);
    }
    // The pumps of a loop over `count` lines that does no work per line of
    // its own (its work is one bulk operation of the line list).
    void PumpLoop(Phase phase, std::uint64_t count) {
        for (std::uint64_t i = 0; i < count; i += kPumpEvery) Pump(phase, i);
    }

    void Skip(const std::string& path, std::string reason) {
        result_.skipped.push_back(SkippedSource{path, std::move(reason)});
    }
    // Throws EFCreateError when an earlier file of this run names the same
    // file as `path` (a split part that is a link to another, say): the
    // second would replace the first one's lines.
    void ClaimOutput(const std::string& path) {
        const std::optional<TOutputIdentity> id = OutputIdentity(path);
        if (id && !claimed_.insert(*id).second)
            throw EFCreateError(path, std::string("another output of this run names the same file"));
    }

    // Outputs written as they go: what they buffered goes out whenever a
    // stream source has no more input ready (ReadSources).
    void PushOutWhenIdle(TLineWriter* writer) { idleWriters_.push_back(writer); }
    void OnSourceIdle() {
        for (TLineWriter* w : idleWriters_) w->PushOut();
    }
    bool HasIdleWork() const noexcept { return !idleWriters_.empty(); }

    // Records a failure with its status; the caller returns.
    void Fail(RunStatus status, const EFileError& e) {
        result_.status = status;
        result_.failure = FileFailure{e.Path(), e.GivenPath(), e.Reason(), e.what()};
    }

private:
    const RunRequest& request_;
    RunResult& result_;
    std::set<TOutputIdentity> claimed_;
    std::vector<TLineWriter*> idleWriters_;  // alive while the sources are read
};

// Calls step(i) for every i of [first, last), a stretch of kCancelEvery
// at a time: the cancel flag is looked at before each stretch, and `done`,
// when given, counts its lines once they are through. Two threads may run
// it side by side on halves of one range.
template <class Step>
void ForEachIndex(const RunContext& ctx, std::size_t first, std::size_t last, std::atomic<std::uint64_t>* done,
                  Step step) {
    for (std::size_t from = first; from < last; from += kCancelEvery) {
        ctx.CheckCancel();
        const std::size_t to = std::min<std::size_t>(last, from + kCancelEvery);
        for (std::size_t i = from; i < to; ++i) step(i);
        if (done) done->fetch_add(to - from, std::memory_order_relaxed);
    }
}

}  // namespace tidy::detail
