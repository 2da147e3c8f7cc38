/*
 * Sorts the pieces on two threads that draw piece numbers from one shared counter, each with its
 * own key buffer. Without an output both threads just sort until the counter runs out. With one, a
 * helper only sorts, while the other thread writes the finished pieces at the front of the list
 * and sorts a piece itself when none is ready to write. The flags under the mutex tell the writer
 * which pieces are finished.
 */
#include "SortedPieces.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "BothAtOnce.h"
#include "quillon/core/MemoryBlock.h"

namespace tidy::detail {

void SortPieces(const std::vector<std::size_t>& ends, std::size_t keyRoom, const PieceSorter& sortPiece,
                SortedOutput* output) {
    const std::size_t total = ends.size();
    // fetch_add gives each piece to one thread; it may run past `total`, which just ends the
    // taking.
    std::atomic<std::size_t> next{0};
    const auto keysOf = [](const std::shared_ptr<char>& block) { return reinterpret_cast<std::uint64_t*>(block.get()); };
    if (!output) {
        const auto sortPieces = [&] {
            const std::shared_ptr<char> keys = AllocateBlock(keyRoom * sizeof(std::uint64_t));
            for (std::size_t i; (i = next.fetch_add(1)) < total;) sortPiece(i, keysOf(keys));
        };
        BothAtOnce(sortPieces, sortPieces);
        return;
    }

    std::mutex m;
    std::condition_variable sorted;
    std::vector<char> done(total, 0);  // under m
    std::size_t doneCount = 0;         // under m
    bool helperFailed = false;         // under m
    std::atomic<bool> stop{false};     // this thread failed: the helper stops after its piece
    // Setting the flag under m also makes the sorted piece visible to the thread that writes it.
    const auto markDone = [&](std::size_t i) {
        {
            const std::lock_guard<std::mutex> lock(m);
            done[i] = 1;
            ++doneCount;
        }
        sorted.notify_one();
    };
    const auto helper = [&] {
        try {
            const std::shared_ptr<char> keys = AllocateBlock(keyRoom * sizeof(std::uint64_t));
            for (std::size_t i; !stop.load() && (i = next.fetch_add(1)) < total;) {
                sortPiece(i, keysOf(keys));
                markDone(i);
            }
        } catch (...) {
            {
                const std::lock_guard<std::mutex> lock(m);
                helperFailed = true;
            }
            sorted.notify_one();
            throw;
        }
    };
    const auto sortAndWrite = [&] {
        try {
            const std::shared_ptr<char> keys = AllocateBlock(keyRoom * sizeof(std::uint64_t));
            for (std::size_t written = 0; written < total;) {  // pieces written
                std::size_t ready = written;
                bool all = false;
                {
                    const std::lock_guard<std::mutex> lock(m);
                    if (helperFailed) return;  // its failure is rethrown
                    while (ready < total && done[ready]) ++ready;
                    // When this holds, `ready` has reached `total` too, so the write below is the
                    // last and EnterWriting is called once.
                    all = doneCount == total;
                }
                if (all) output->EnterWriting();
                if (ready > written) {
                    // Outside the lock, so the helper can go on marking pieces. With ends 10, 25,
                    // 40 and the first two pieces done, one call WriteTo(25) covers both.
                    output->WriteTo(ends[ready - 1]);
                    written = ready;
                    continue;
                }
                if (const std::size_t i = next.fetch_add(1); i < total) {
                    sortPiece(i, keysOf(keys));
                    markDone(i);
                    continue;
                }
                std::unique_lock<std::mutex> lock(m);  // the helper sorts the next piece to write
                // No piece is left to take and this thread's own are done, so piece `written` is
                // with the helper. Testing the flags under m means a notice sent before the wait
                // is not lost.
                sorted.wait(lock, [&] { return done[written] || helperFailed; });
            }
        } catch (...) {
            stop.store(true);
            throw;
        }
    };
    BothAtOnce(helper, sortAndWrite);
}

}  // namespace tidy::detail
