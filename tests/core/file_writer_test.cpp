// TFileWriter: buffered writing into a temporary file beside the target,
// which replaces the target only on Commit().
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TempDirTest.h"
#include "quillon/core/DescriptorLimit.h"
#include "quillon/core/Errors.h"
#include "quillon/core/FileDescriptor.h"
#include "quillon/core/FileWriter.h"
#include "quillon/core/Seams.h"

using namespace testsupport;

using V = std::vector<std::string>;

namespace {

// The seams are one global object, so a fault or switch set by one test would still act in the
// next. They are reset here, also after a failed assertion, before the base class tears down its
// own part.
class FileWriterTest : public TempDirTest {
protected:
    void TearDown() override {
        core::seams::Get().Reset();
        TempDirTest::TearDown();
    }
};

// The same behaviour with an unnamed temporary file (O_TMPFILE) and with a
// named one (file systems without unnamed files).
enum class Temp { Unnamed, Named };
// Runs each of its tests twice, once per way of making the temporary file. The switch goes through
// the seams, so a named file is used even where the file system could do without one; TearDown of
// the parent class takes the switch back.
class EveryTempFile : public FileWriterTest, public ::testing::WithParamInterface<Temp> {
protected:
    void SetUp() override {
        FileWriterTest::SetUp();
        core::seams::Get().namedTempFiles = GetParam() == Temp::Named;
    }
    // Names in the folder while a finished file waits for its commit.
    std::size_t WaitingEntries(std::size_t targets) const { return targets + (GetParam() == Temp::Named ? 1 : 0); }
};
// Becomes the last part of the test name in place of a bare index, so a failure tells which kind
// of temporary file was in use.
std::string TempName(const ::testing::TestParamInfo<Temp>& info) {
    return info.param == Temp::Named ? "Named" : "Unnamed";
}

TEST_F(FileWriterTest, LinesAndBlocksAcrossTheBufferLandInOrder) {
    const std::string path = Path("out.txt");
    std::string expected;
    {
        TFileWriter w(path, 4096);  // the smallest buffer
        for (int i = 0; i < 5000; ++i) {
            // Every 37th line is 9000 bytes, more than two whole buffers, and the rest run from 0
            // to 49. At i = 37 a long line follows short ones still in the buffer; at i = 50 the
            // line is empty and only its line end is written.
            const std::string line(static_cast<std::size_t>(i % 37 == 0 ? 9000 : i % 50), static_cast<char>('a' + i % 26));
            w.WriteLine(line);
            expected += line + "\r\n";
        }
        w.Write("raw bytes, no line end");
        expected += "raw bytes, no line end";
        // Write() adds neither a line end nor a line to the count, so the raw bytes before this
        // leave it at 5000.
        EXPECT_EQ(w.Lines(), 5000u);
        w.Commit();
    }
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(Entries(), (V{"out.txt"}));
}

TEST_P(EveryTempFile, NothingChangesWithoutCommit) {
    const std::string path = Write("out.txt", "old\r\n");
    {
        TFileWriter w(path);
        w.WriteLine("new");
        w.Finish();
        // The bytes wait in a temporary file in the same folder, without
        // a name where the file system allows it.
        EXPECT_EQ(Entries().size(), WaitingEntries(1));
    }
    // The writer went out of scope finished but not committed, so its destructor has to drop the
    // temporary file and leave the target alone.
    EXPECT_EQ(ReadFile(path), "old\r\n");
    EXPECT_EQ(Entries(), (V{"out.txt"}));

    TFileWriter w(Path("never.txt"));
    w.WriteLine("x");
    // The writer is still alive at the next check, so it is Discard() and not the destructor that
    // must clear the folder.
    w.Discard();
    EXPECT_EQ(Entries(), (V{"out.txt"}));
}

int gFailAfter = 0;  // writes that succeed before the injected failure
// With gFailAfter at 2 the calls give 0, 0, EIO. The counter then goes on below zero, so each
// later call fails too and a retry can't succeed by chance.
int FailLater(std::size_t) { return gFailAfter-- > 0 ? 0 : EIO; }

TEST_P(EveryTempFile, AFailedWriteMidwayDiscardsTheTemporaryFile) {
    const std::string path = Write("out.txt", "old\r\n");
    // An unusual mode, so that the check further down shows the old file kept its permissions as
    // well as its text.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    gFailAfter = 2;
    core::seams::Get().fileWriteFault = &FailLater;
    TFileWriter w(path, 4096);
    int code = 0;
    try {
        // Each line takes 33 bytes with its line end, 330000 in all, or about 80 buffers of 4096.
        // The third write therefore fails inside this loop, long before Commit() is reached.
        for (int i = 0; i < 10000; ++i) w.WriteLine("line that fills several buffers");
        w.Commit();
    } catch (const EWriteError& e) {
        code = e.Code();
        EXPECT_STREQ(e.what(), "Stream write error");
        EXPECT_EQ(e.Path(), path);
    }
    // Stays 0 if nothing was thrown, so this also catches a failure that was swallowed.
    EXPECT_EQ(code, EIO);
    EXPECT_EQ(ReadFile(path), "old\r\n");
    EXPECT_EQ(Mode(path), 0600u);
    // Read while the writer still exists: the failed write itself must remove the temporary file,
    // without waiting for the destructor.
    EXPECT_EQ(Entries(), (V{"out.txt"}));
    EXPECT_THROW(w.Commit(), EWriteError);  // a failed writer stays failed
    EXPECT_EQ(ReadFile(path), "old\r\n");
}

TEST_P(EveryTempFile, AReplaceThatFailsKeepsTheTarget) {
    const std::string path = Path("out.txt");
    TFileWriter w(path);
    w.WriteLine("x");
    // The target turns into a non-empty folder before the commit.
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    // The file inside keeps the folder from being empty, so no rename can put a file in its place.
    // It also shows afterwards that nothing in the folder was touched.
    Write("out.txt/inside", "kept");
    EXPECT_THROW(w.Commit(), EWriteError);
    EXPECT_EQ(ReadFile(Path("out.txt/inside")), "kept");
    EXPECT_EQ(Entries(), (V{"out.txt"}));
}

TEST_F(FileWriterTest, CreateErrorsComeBeforeAnyByteIsWritten) {
    struct {
        std::string target;
        std::string reason;
    } cases[] = {
        {Path("missing/out.txt"), "No such file or directory"},
        {dir_, "Is a directory"},
        {"", "No such file or directory"},
    };
    // The constructor alone has to throw. A caller thus learns of a bad target before producing
    // any output, and no temporary file is left over.
    for (const auto& c : cases) {
        try {
            TFileWriter w(c.target);
            ADD_FAILURE() << "no error for '" << c.target << "'";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Reason(), c.reason) << c.target;
        }
    }
    // A file without any write bit is not replaced, also not by root.
    const std::string ro = Write("ro.txt", "old");
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    // The braces matter: with round brackets the macro's statement would declare a variable named
    // ro instead of building a writer from the path.
    EXPECT_THROW(TFileWriter{ro}, EFCreateError);
    EXPECT_THROW(TFileWriter{"/dev/null"}, EFCreateError);  // a device is never replaced
    EXPECT_EQ(Entries(), (V{"ro.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Both, EveryTempFile, ::testing::Values(Temp::Unnamed, Temp::Named), TempName);

// ---- the mode of a new file ----

class UmaskGuard {
public:
    // umask() sets the new mask and returns the one before, so a single call does both. The
    // destructor puts the old mask back however the scope is left, since the mask belongs to the
    // whole process and would change the files of later tests.
    explicit UmaskGuard(mode_t m) : old_(::umask(m)) {}
    ~UmaskGuard() { ::umask(old_); }

private:
    mode_t old_;
};

TEST_P(EveryTempFile, ANewFileTakesTheModeTheUmaskLeavesAnExistingOneKeepsItsOwn) {
    // Starting from 0666, these masks give 0644, 0600, 0666 and 0640.
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}, mode_t{027}}) {
        const UmaskGuard guard(mask);
        // Each mask needs a file name of its own, because a file left by the round before would
        // keep its old mode. The number is in decimal: 022 gives new18.txt.
        const std::string path = Path("new" + std::to_string(mask) + ".txt");
        TFileWriter w(path);
        w.WriteLine("x");
        w.Commit();
        EXPECT_EQ(Mode(path), 0666u & ~mask) << std::oct << mask;
        // The mask can only be read by setting it. Passing the same value returns the current one
        // and changes nothing.
        EXPECT_EQ(::umask(mask), mask) << "the umask changed";
    }
    const std::string kept = Write("kept.txt", "old");
    ASSERT_EQ(::chmod(kept.c_str(), 0604), 0);
    TFileWriter w(kept);
    // A commit with nothing written still replaces the target, here with an empty file. It needs
    // no Finish() before it.
    w.Commit();
    EXPECT_EQ(Mode(kept), 0604u);
    EXPECT_EQ(ReadFile(kept), "");
}

// ---- a folder that refuses the rename ----

int gReplaceError = 0;
// Stands in for the error of the final step that puts the file in place. The test sets the error
// number first and then hooks the function in.
int RefuseReplace() { return gReplaceError; }

TEST_P(EveryTempFile, ARefusedRenameRemovesTheTemporaryFileAndNamesTheTarget) {
    for (const bool existing : {true, false}) {
        const std::string path = Path(existing ? "old.txt" : "new.txt");
        if (existing) Write("old.txt", "old\r\n");
        // Taken before the writer exists. In the second round it holds old.txt from the first, so
        // comparing whole lists also shows that new.txt did not appear.
        const auto before = Entries();
        gReplaceError = EPERM;
        core::seams::Get().replaceFault = &RefuseReplace;
        TFileWriter w(path);
        w.WriteLine("new");
        try {
            w.Commit();
            ADD_FAILURE() << "the refused rename went unnoticed";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Path(), path);
            EXPECT_EQ(e.Reason(), "Operation not permitted");
        }
        core::seams::Get().replaceFault = nullptr;
        EXPECT_EQ(Entries(), before) << (existing ? "replacing" : "creating");
        if (existing) {
            EXPECT_EQ(ReadFile(path), "old\r\n");
        }
    }
}

// Marks a folder append-only (new names only, none replaced or removed)
// for the life of the object; root on a file system with the flag.
class AppendOnlyFolder {
public:
    // Ok() is false where the flag can't be set, and the destructor then leaves the folder's flags
    // as they are. Otherwise the flag must be cleared before the test folder is deleted, as it
    // forbids removing names. A local object in the test body does this before TearDown.
    explicit AppendOnlyFolder(const std::string& dir) : dir_(dir) { ok_ = Set(true); }
    ~AppendOnlyFolder() {
        if (ok_) Set(false);
    }
    bool Ok() const { return ok_; }

private:
    bool Set(bool on) {
        const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        // The present flags are read first so that only the append bit changes and the others are
        // written back as they were. If reading fails, the second ioctl is not called, since flags
        // would then hold no real value.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    std::string dir_;
    bool ok_ = false;
};

TEST_P(EveryTempFile, AnAppendOnlyFolderIsRefusedBeforeAnythingIsWritten) {
    // Must come before the folder is marked, while files can still be made and changed freely.
    const std::string old = Write("old.txt", "old\r\n");
    const AppendOnlyFolder appendOnly(dir_);
    if (!appendOnly.Ok()) GTEST_SKIP() << "no append-only folders here (needs root and a file system with the flag)";
    try {
        TFileWriter w(old);
        ADD_FAILURE() << "an append-only folder was not refused";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Path(), old);
        EXPECT_NE(e.Reason().find("Operation not permitted"), std::string::npos) << e.Reason();
    }
    EXPECT_EQ(Entries(), (V{"old.txt"}));
    EXPECT_EQ(ReadFile(old), "old\r\n");
    // A new file needs no rename where it is linked in straight away.
    const std::string fresh = Path("new.txt");
    // Linking an unnamed file under its final name only adds a name, which the folder allows. A
    // named temporary file would have to be renamed, which takes its first name away, so that
    // writer is refused in its constructor.
    if (GetParam() == Temp::Unnamed) {
        TFileWriter w(fresh);
        w.WriteLine("new");
        w.Commit();
        EXPECT_EQ(ReadFile(fresh), "new\r\n");
        EXPECT_EQ(Entries(), (V{"new.txt", "old.txt"}));
    } else {
        EXPECT_THROW(TFileWriter{fresh}, EFCreateError);
        EXPECT_EQ(Entries(), (V{"old.txt"}));
    }
}

// ---- links ----

TEST_F(FileWriterTest, LinksAreFollowedToTheFileTheyName) {
    const std::string real = Write("real.txt", "old");
    ASSERT_EQ(::symlink("real.txt", Path("l2").c_str()), 0);
    ASSERT_EQ(::symlink(Path("l2").c_str(), Path("l1").c_str()), 0);  // absolute, then relative
    ASSERT_EQ(::symlink("missing.txt", Path("dangling").c_str()), 0);
    // From l1 the way goes over l2 to real.txt, two steps. The dangling link names a file that
    // doesn't exist yet, and the commit creates it where the link points.
    for (const char* link : {"l1", "dangling"}) {
        TFileWriter w(Path(link));
        w.WriteLine(link);
        w.Commit();
    }
    EXPECT_EQ(ReadFile(real), "l1\r\n");
    EXPECT_EQ(ReadFile(Path("missing.txt")), "dangling\r\n");
    struct stat st;
    for (const char* link : {"l1", "l2", "dangling"}) {
        // lstat() looks at the link itself. With stat() the file behind it would be reported and a
        // replaced link could go unnoticed.
        ASSERT_EQ(::lstat(Path(link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " was replaced";
    }
}

TEST_F(FileWriterTest, ALoopOfLinksIsAnError) {
    ASSERT_EQ(::symlink("b", Path("a").c_str()), 0);
    ASSERT_EQ(::symlink("a", Path("b").c_str()), 0);
    ASSERT_EQ(::symlink("self", Path("self").c_str()), 0);
    // One loop goes over two links and the other is a link to itself. Both must end with ELOOP in
    // the constructor and leave no temporary file.
    for (const char* name : {"a", "self"}) {
        try {
            TFileWriter w(Path(name));
            ADD_FAILURE() << name << ": no error";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Code(), ELOOP) << name;
            EXPECT_EQ(e.Reason(), "Too many levels of symbolic links") << name;
        }
    }
    EXPECT_EQ(Entries(), (V{"a", "b", "self"}));
}

// A link in a folder that anyone may add to (sticky, writable by all) is
// followed only when it is the running user's or the folder owner's.
struct SharedLinkCase {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner, linkOwner;
    bool followed;
};
constexpr uid_t kRoot = 0, kNobody = 65534;
// A link is refused only if three things meet: the folder is sticky, everyone may write to it, and
// the link belongs to neither the running user (root here) nor the folder's owner. The first row
// has all three. Each other row takes one away: 0777 has no sticky bit, and 01775 gives others no
// write permission.
const SharedLinkCase kSharedLinks[] = {
    {"AnotherUsersLinkInASharedFolder", 01777, kRoot, kNobody, false},
    {"OwnLinkInASharedFolder", 01777, kRoot, kRoot, true},
    {"FolderOwnersLinkInASharedFolder", 01777, kNobody, kNobody, true},
    {"AnotherUsersLinkWithoutTheStickyBit", 0777, kRoot, kNobody, true},
    {"AnotherUsersLinkInAStickyFolderNotWritableByAll", 01775, kRoot, kNobody, true},
};

class SharedFolderLinks : public FileWriterTest, public ::testing::WithParamInterface<SharedLinkCase> {};

TEST_P(SharedFolderLinks, FollowedOnlyWhereTheKernelWouldFollowThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    const SharedLinkCase& c = GetParam();
    const std::string shared = Path("shared"), secret = Path("private/secret.txt");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("private").c_str(), 0700), 0);
    Write("private/secret.txt", "secret");
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, 0), 0);
    // The mode is set by chmod() because the umask would cut bits from the one given to mkdir().
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    // One link leads to an existing file and the other to a missing one, so both overwriting and
    // creating through a link are covered.
    for (const char* link : {"report.txt", "planted.txt"}) {
        const std::string at = shared + "/" + link;
        const std::string to = link == std::string("report.txt") ? secret : Path("private/planted.txt");
        ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0);
        // lchown() changes the owner of the link; chown() would follow it to the target.
        ASSERT_EQ(::lchown(at.c_str(), c.linkOwner, 0), 0);
        try {
            TFileWriter w(at);
            w.WriteLine("written");
            w.Commit();
            EXPECT_TRUE(c.followed) << link << ": followed";
            EXPECT_EQ(ReadFile(to), "written\r\n") << link;
        } catch (const EFCreateError& e) {
            EXPECT_FALSE(c.followed) << link << ": " << e.what();
            // The error names the link the caller passed, not the file it points to.
            EXPECT_EQ(e.Path(), at);
            EXPECT_NE(e.Reason().find("link that another user owns in a shared folder"), std::string::npos)
                << e.Reason();
        }
    }
    const std::vector<std::string> inShared = [&] {
        std::vector<std::string> r;
        for (auto& e : std::filesystem::directory_iterator(shared)) r.push_back(e.path().filename().string());
        // A directory iterator gives names in no fixed order, so they are sorted before the
        // comparison.
        std::sort(r.begin(), r.end());
        return r;
    }();
    EXPECT_EQ(inShared, (V{"planted.txt", "report.txt"}));  // the links themselves, nothing more
    if (!c.followed) {
        EXPECT_EQ(ReadFile(secret), "secret");
        EXPECT_FALSE(std::filesystem::exists(Path("private/planted.txt")));
    }
}

std::string SharedLinkName(const ::testing::TestParamInfo<SharedLinkCase>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Cases, SharedFolderLinks, ::testing::ValuesIn(kSharedLinks), SharedLinkName);

// ---- many finished files ----

bool UnnamedFilesHere(const std::string& dir) {
    // An unnamed file that is never linked disappears when its descriptor is closed, so the probe
    // leaves nothing in the folder.
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Finished unnamed files wait for their commit open and nameless, however
// many there are: a process killed meanwhile leaves none of them behind.
TEST_F(FileWriterTest, FinishedUnnamedFilesKeepNoNameUntilTheirCommit) {
    if (!UnnamedFilesHere(dir_)) GTEST_SKIP() << "no unnamed temporary files on this file system";
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    // The soft limit can't be raised above the hard one, so 64 must fit under it.
    if (old.rlim_max < 64) GTEST_SKIP() << "descriptor limit below 64";
    rlimit low = old;
    low.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<std::unique_ptr<TFileWriter>> parts;
    // Each finished writer keeps its descriptor, so 40 of the 64 are taken here and the rest must
    // do for the process itself and for the commits.
    for (int i = 0; i < 40; ++i) {
        parts.push_back(std::make_unique<TFileWriter>(Path("p" + std::to_string(i) + ".txt"), 4096));
        parts.back()->WriteLine(std::to_string(i));
        parts.back()->Finish();
    }
    EXPECT_EQ(Entries(), V{});
    for (auto& p : parts) p->Commit();
    // The limit holds for the whole process, so it is put back before the files are read and later
    // tests run.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(Entries().size(), 40u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(ReadFile(Path("p" + std::to_string(i) + ".txt")), std::to_string(i) + "\r\n");
}

// The room for finished files is what is free now, less the reserve:
// descriptors open already, inherited or not, count.
TEST_F(FileWriterTest, TheRoomForFinishedFilesCountsTheDescriptorsOpen) {
    if (!UnnamedFilesHere(dir_)) GTEST_SKIP() << "no unnamed temporary files on this file system";
    const std::size_t before = FinishedFilesRoom(dir_);
    std::vector<TFd> open;
    for (int i = 0; i < 100; ++i) open.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    // Each open descriptor takes exactly one place: a room of 900 would fall to 800.
    EXPECT_EQ(FinishedFilesRoom(dir_), before - 100);
    EXPECT_EQ(FreeDescriptors(), FinishedFilesRoom(dir_) + kDescriptorReserve);
    // Clearing the vector closes all 100 through their owners, and the room must come back in
    // full.
    open.clear();
    EXPECT_EQ(FinishedFilesRoom(dir_), before);
}

// A set of finished files too large for the room fails naming a file and
// the descriptors free; a set that fits passes.
TEST_F(FileWriterTest, ASetLargerThanTheRoomIsRefusedWithTheDescriptorsFree) {
    // Seven files in a room of seven still fit; the limit itself is allowed.
    EXPECT_NO_THROW(RequireFinishedFilesRoom(Path("p7.txt"), 7, 7));
    try {
        RequireFinishedFilesRoom(Path("p8.txt"), 8, 7);
        ADD_FAILURE() << "8 files fitted in a room of 7";
    } catch (const EFCreateError& e) {
        // No system call failed here, so there is no error number and the reason is the writer's
        // own text.
        EXPECT_EQ(e.Code(), 0);
        EXPECT_NE(e.Reason().find("Too many open files"), std::string::npos) << e.Reason();
        // The room already has the reserve taken off, so the message adds it back to give the
        // number of descriptors really free.
        EXPECT_NE(e.Reason().find("8 files need more than the " + std::to_string(7 + kDescriptorReserve) +
                                  " descriptors free"),
                  std::string::npos)
            << e.Reason();
        EXPECT_NE(std::string(e.what()).find("p8.txt"), std::string::npos);
    }
}

}  // namespace
