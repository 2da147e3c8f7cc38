// Outputs in shared folders (sticky and writable by everyone, as /tmp), run
// as root: no link that another user owns there is followed, wherever it
// stands in the path, and no FIFO or file that another user owns there is
// written to, whatever the system's fs.protected_* settings are. The same
// things owned by the caller or the folder's owner, or standing in a
// folder that is not shared, are used as before.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "TidyTestUtil.h"

using namespace testsupport;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

constexpr uid_t kOther = 65534;  // nobody

struct Folders {
    TempDir d;
    std::string shared, elsewhere, source;
    Folders() {
        shared = d.MakeDir("shared");
        ::chmod(shared.c_str(), 01777);
        elsewhere = d.MakeDir("elsewhere");
        source = d.Write("a.txt", Crlf({"a@x.com", "b@y.com"}));
    }
    void LinkOf(uid_t owner, const std::string& link, const std::string& to) const {
        ASSERT_EQ(::symlink(to.c_str(), (d / link).c_str()), 0);
        ASSERT_EQ(::lchown((d / link).c_str(), owner, owner), 0);
    }
    void FileOf(uid_t owner, const std::string& name, const std::string& bytes) const {
        d.Write(name, bytes);
        ASSERT_EQ(::chown((d / name).c_str(), owner, owner), 0);
    }
    void FifoOf(uid_t owner, const std::string& name) const {
        ASSERT_EQ(::mkfifo((d / name).c_str(), 0666), 0);
        ASSERT_EQ(::chown((d / name).c_str(), owner, owner), 0);
    }
};

enum class Kind { Merge, SortToStream, Split, SplitByDomain };

struct Case {
    const char* name;
    std::function<void(const Folders&)> setup;
    Kind kind;
    const char* output;  // in the test's folder
    bool refused;
    const char* probe;     // the file the run would write, in the test's folder
    const char* expected;  // its content after the run; nullptr: not there
};

const std::string kBoth = Crlf({"a@x.com", "b@y.com"});

const Case kCases[] = {
    // A FIFO that another user made in /tmp would receive every address.
    {"AnotherUsersFifo", [](const Folders& f) { f.FifoOf(kOther, "shared/q.txt"); }, Kind::SortToStream,
     "shared/q.txt", true, "shared/q.txt", ""},
    {"AnotherUsersFile", [](const Folders& f) { f.FileOf(kOther, "shared/f.txt", "old\r\n"); }, Kind::Merge,
     "shared/f.txt", true, "shared/f.txt", "old\r\n"},
    {"AnotherUsersLinkInTheMiddle",
     [](const Folders& f) { f.LinkOf(kOther, "shared/evil", f.elsewhere); }, Kind::Merge, "shared/evil/out.txt",
     true, "elsewhere/out.txt", nullptr},
    {"AnotherUsersLinkInTheMiddleOfASplit",
     [](const Folders& f) { f.LinkOf(kOther, "shared/evil", f.elsewhere); }, Kind::Split, "shared/evil/out.txt",
     true, "elsewhere/out1.txt", nullptr},
    {"AnotherUsersLinkInTheMiddleOfASplitByDomain",
     [](const Folders& f) { f.LinkOf(kOther, "shared/evil", f.elsewhere); }, Kind::SplitByDomain,
     "shared/evil/out.txt", true, "elsewhere/out-x.com.txt", nullptr},
    // Reached through the caller's own link first.
    {"AnotherUsersLinkBehindOurs",
     [](const Folders& f) {
         f.LinkOf(kOther, "shared/evil", f.elsewhere);
         f.LinkOf(0, "hop", f.shared + "/evil");
     },
     Kind::Merge, "hop/out.txt", true, "elsewhere/out.txt", nullptr},
    {"AnotherUsersLinkAsTheFolderOfAFifo",
     [](const Folders& f) {
         f.FifoOf(kOther, "elsewhere/q.txt");
         f.LinkOf(kOther, "shared/evil", f.elsewhere);
     },
     Kind::SortToStream, "shared/evil/q.txt", true, "elsewhere/q.txt", ""},

    {"OurLinkInTheMiddle", [](const Folders& f) { f.LinkOf(0, "shared/mine", f.elsewhere); }, Kind::Merge,
     "shared/mine/out.txt", false, "elsewhere/out.txt", kBoth.c_str()},
    {"AnotherUsersLinkInAFolderNotShared", [](const Folders& f) { f.LinkOf(kOther, "theirs", f.elsewhere); },
     Kind::Split, "theirs/out.txt", false, "elsewhere/out2.txt", "b@y.com\r\n"},
    {"TheFolderOwnersFile",
     [](const Folders& f) {
         f.d.MakeDir("theirs");
         ::chmod((f.d / "theirs").c_str(), 01777);
         ASSERT_EQ(::chown((f.d / "theirs").c_str(), kOther, kOther), 0);
         f.FileOf(kOther, "theirs/f.txt", "old\r\n");
     },
     Kind::Merge, "theirs/f.txt", false, "theirs/f.txt", kBoth.c_str()},
    {"AnotherUsersFifoInAFolderNotShared", [](const Folders& f) { f.FifoOf(kOther, "elsewhere/q.txt"); },
     Kind::SortToStream, "elsewhere/q.txt", false, "elsewhere/q.txt", kBoth.c_str()},
};

class SharedFolders : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "files of another user can be made only by root";
    }
};

TEST_P(SharedFolders, RefuseWhatAnotherUserPutThere) {
    const Case& c = GetParam();
    Folders f;
    c.setup(f);
    if (HasFatalFailure()) return;
    const std::string probe = f.d / c.probe;
    // A FIFO needs a reader before anything can be written to it.
    struct stat st {};
    const bool fifo = ::stat(probe.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    const int reader = fifo ? ::open(probe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fifo) {
        ASSERT_GE(reader, 0);
    }

    auto req = Request(c.kind == Kind::SortToStream ? Treatment::Sort
                       : c.kind == Kind::Merge      ? Treatment::Merge
                                                    : Treatment::Split,
                       {f.source}, f.d / c.output);
    req.allowStreams = c.kind == Kind::SortToStream;
    req.splitSize = 1;
    req.byDomain = c.kind == Kind::SplitByDomain;
    const tidy::RunResult r = tidy::Run(req);

    if (c.refused) {
        EXPECT_STREQ(StatusName(r.status), "WriteFailed");
        ASSERT_TRUE(r.failure.has_value());
        EXPECT_NE(r.failure->reason.find("another user owns in a shared folder"), std::string::npos)
            << r.failure->reason;
    } else {
        EXPECT_STREQ(StatusName(r.status), "Done") << (r.failure ? r.failure->message : "");
    }
    if (fifo) {
        std::string got(4096, '\0');
        const ssize_t n = ::read(reader, got.data(), got.size());
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        ::close(reader);
        EXPECT_EQ(got, c.expected);
    } else if (c.expected) {
        EXPECT_EQ(ReadFile(probe), std::string(c.expected));
    } else {
        EXPECT_FALSE(Exists(probe));
    }
    EXPECT_TRUE(TempLeftovers(f.d, "elsewhere").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedFolders, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
