// The registry of named temporary files that signal handlers clean up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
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
