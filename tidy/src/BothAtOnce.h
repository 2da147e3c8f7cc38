#pragma once
// Two pieces of work on the two processors: `beside` on a thread of its
// own, `here` on the calling one. What either throws is rethrown here once
// both have ended (both work on the caller's data). Without a thread to be
// had, both run here, `beside` first.
#include <exception>
#include <system_error>
#include <thread>

namespace tidy::detail {

template <class Beside, class Here>
void BothAtOnce(Beside beside, Here here) {
    std::exception_ptr failed;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                beside();
            } catch (...) {
                failed = std::current_exception();  // handed on below
            }
        });
    } catch (const std::system_error&) {
        beside();
    }
    try {
        here();
    } catch (...) {
        if (helper.joinable()) helper.join();
        throw;
    }
    if (helper.joinable()) helper.join();
    if (failed) std::rethrow_exception(failed);
}

}  // namespace tidy::detail
