// The registry of named temporary files that signal handlers clean up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "TempDirTest.h"
#include "quillon/core/TempFiles.h"

using namespace testsupport;

using V = std::vector<std::string>;

namespace {

class TempFilesTest : public TempDirTest {};

TEST_F(TempFilesTest, RemovesWhatIsRegisteredAndNothingElse) {
    // More entries than one block of slots holds.
    std::vector<TTempFileEntry> entries;
    for (int i = 0; i < 100; ++i) entries.emplace_back(Write(".tmp" + std::to_string(i), "x"));
    const std::string kept = Write("kept.txt", "x");
    const std::string released = Write("released.txt", "x");
    {
        TTempFileEntry gone(released);
        TTempFileEntry moved = std::move(gone);
    }  // unregistered, not removed
    RemoveTempFiles();
    EXPECT_EQ(Entries(), (V{"kept.txt", "released.txt"}));
    entries.clear();
    Write(".tmp0", "made again after its entry ended");
    RemoveTempFiles();
    EXPECT_EQ(Entries(), (V{".tmp0", "kept.txt", "released.txt"}));
}

// Slots given back are taken again, in any order and from several threads
// at once, and the registry still knows exactly the files registered.
TEST_F(TempFilesTest, SlotsGivenBackAreReusedAndNeverShared) {
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<TTempFileEntry>> held(kThreads);
    auto name = [](int t, int i, int round) {
        return ".t" + std::to_string(t) + "-" + std::to_string(i) + "-" + std::to_string(round);
    };
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Every other file of the last round is let go, the rest
                // stay; each thread then registers a new set.
                std::vector<TTempFileEntry>& mine = held[static_cast<std::size_t>(t)];
                for (std::size_t i = 0; i < mine.size(); i += 2) mine[i].Reset();
                for (int i = 0; i < kEach; ++i) mine.emplace_back(Path(name(t, i, round)));
            });
        for (auto& th : threads) th.join();
    }
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < kEach; ++i) Write(name(t, i, round), "x");
    // Round r let go every even index of the list as it stood before it;
    // the files of the entries let go stay.
    V kept;
    for (int t = 0; t < kThreads; ++t) {
        std::vector<bool> alive(3 * kEach, true);
        std::size_t size = 0;
        for (int round = 0; round < 3; ++round) {
            for (std::size_t i = 0; i < size; i += 2) alive[i] = false;
            size += kEach;
        }
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < kEach; ++i)
                if (!alive[static_cast<std::size_t>(round * kEach + i)]) kept.push_back(name(t, i, round));
    }
    RemoveTempFiles();
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Entries(), kept);
}

// A process that dies of a signal removes its files and dies of that signal.
TEST_F(TempFilesTest, DyingOfASignalRemovesTheFilesFirst) {
    const std::string temp = Write(".quillon-abcdef", "partial");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        TTempFileEntry entry(temp);
        DieOfSignal(SIGTERM);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(Entries().empty());
}

}  // namespace
