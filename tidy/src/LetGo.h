#pragma once
// Letting go of what a run held on a thread of its own: millions of small
// allocations (the files of a split by domain) take a quarter of a second
// and more to free, which a cancel or the end of a run need not wait for.
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

namespace tidy::detail {

// Frees `held` (moved from) on a detached thread; here, when no thread can
// be had. What it holds must not refer to anything that may go first.
template <class T>
void LetGo(T&& held) {
    auto box = std::make_unique<std::decay_t<T>>(std::forward<T>(held));
    try {
        std::thread([box = std::move(box)]() mutable { box.reset(); }).detach();
    } catch (const std::system_error&) {
        // The thread's state, the box in it, went with the failure.
    }
}

}  // namespace tidy::detail
