// Descriptors: the owning type, the standard three at start-up, opening a
// regular file for reading, and the folder lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "TempDirTest.h"
#include "quillon/core/Errors.h"
#include "quillon/core/FileDescriptor.h"
#include "quillon/core/FileOpen.h"
#include "quillon/core/FolderLock.h"
#include "quillon/core/StdDescriptors.h"

using namespace testsupport;

namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) >= 0; }

TEST(FileDescriptor, TheLastOwnerClosesIt) {
    const int raw = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(raw, 0);
    {
        TFd a(raw);
        TFd b(std::move(a));
        EXPECT_FALSE(a.Valid());
        TFd c;
        c = std::move(b);
        EXPECT_EQ(c.Get(), raw);
        EXPECT_TRUE(IsOpen(raw));
    }
    EXPECT_FALSE(IsOpen(raw));
    TFd d(::open("/dev/null", O_RDONLY));
    const int released = d.Release();
    EXPECT_FALSE(d.Valid());
    EXPECT_TRUE(IsOpen(released));
    ::close(released);
}

// Each case closes some of 0, 1 and 2 in a child, which then fills them
// and opens a file: the file must not land on a standard descriptor.
class StdDescriptors : public ::testing::TestWithParam<int> {};

TEST_P(StdDescriptors, ClosedOnesAreFilledWithTheNullDevice) {
    const int closedMask = GetParam();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (int fd = 0; fd <= 2; ++fd)
            if (closedMask & (1 << fd)) ::close(fd);
        const TClosedStd closed = EnsureStdDescriptors();
        if (!closed.filled) ::_exit(10);
        const bool said[] = {closed.in, closed.out, closed.err};
        for (int fd = 0; fd <= 2; ++fd)
            if (said[fd] != ((closedMask & (1 << fd)) != 0)) ::_exit(50 + fd);
        struct stat null, st;
        if (::stat("/dev/null", &null) != 0) ::_exit(11);
        for (int fd = 0; fd <= 2; ++fd) {
            if (::fstat(fd, &st) != 0) ::_exit(20 + fd);
            if ((closedMask & (1 << fd)) && st.st_rdev != null.st_rdev) ::_exit(30 + fd);
        }
        const int file = ::open("/dev/null", O_WRONLY);
        ::_exit(file > 2 ? 0 : 40 + file);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// 0b100: standard error alone; 0b111: all three; 0b010; none.
INSTANTIATE_TEST_SUITE_P(ClosedSets, StdDescriptors, ::testing::Values(0b100, 0b111, 0b010, 0b000));

class OpenForReading : public TempDirTest {};

TEST_F(OpenForReading, OnlyRegularFilesWithTheirSize) {
    const std::string file = Write("a.txt", "12345");
    long long size = 0;
    TFd fd = OpenRegularForReading(file, size);
    EXPECT_TRUE(fd.Valid());
    EXPECT_EQ(size, 5);
    char c = 0;
    EXPECT_EQ(::read(fd.Get(), &c, 1), 1);  // blocking again, and readable
    EXPECT_EQ(c, '1');

    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct {
        std::string path, reason;
    } refused[] = {{dir_, "Is a directory"}, {fifo, "Not a regular file"}, {Path("none"), "No such file or directory"}};
    for (const auto& r : refused) {
        try {
            (void)OpenRegularForReading(r.path);
            ADD_FAILURE() << r.path;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Reason(), r.reason);
        }
    }
}

class FolderLock : public TempDirTest {};

TEST_F(FolderLock, HeldUntilTheEndOfItsScope) {
    const int probe = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(probe, 0);
    {
        const TFolderLock lock(dir_);
        EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), -1);
        EXPECT_EQ(errno, EWOULDBLOCK);
    }
    EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::flock(probe, LOCK_UN);
    // Under the lock, the folder's flush waits for the release; for any
    // other folder, and once released, the writer flushes it itself.
    ASSERT_EQ(::mkdir(Path("other").c_str(), 0755), 0);
    {
        const TFolderLock lock(dir_ + "/");
        EXPECT_TRUE(TFolderLock::DeferFolderSync(dir_));
        EXPECT_FALSE(TFolderLock::DeferFolderSync(Path("other")));
    }
    EXPECT_FALSE(TFolderLock::DeferFolderSync(dir_));
    EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::flock(probe, LOCK_UN);
    ::close(probe);
    try {
        const TFolderLock missing(Path("missing"));
        ADD_FAILURE() << "locked a missing folder";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Code(), ENOENT);
    }
}

// A lock that another holds is waited for only until the abort flag is set.
TEST_F(FolderLock, TheWaitEndsAtTheAbortFlag) {
    const int other = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    const std::atomic<bool> abort{true};
    EXPECT_THROW((void)TFolderLock(dir_, &abort), EAbort);
    ::close(other);
    const TFolderLock taken(dir_, &abort);  // a free lock is taken whatever the flag
}

}  // namespace
