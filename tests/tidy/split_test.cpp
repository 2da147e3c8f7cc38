// Split into numbered files: every file N lines, the last the rest; split
// files that bear a source's name are written after every source was read;
// the wait for the folder's lock that another run holds, and its cancel.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "TidyTestUtil.h"
#include "quillon/core/Seams.h"
#include "quillon/tidy/BackgroundRun.h"

using namespace testsupport;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

tidy::RunResult Split(const std::vector<std::string>& sources, const std::string& output, std::int64_t n) {
    auto req = Request(Treatment::Split, sources, output);
    req.splitSize = n;
    return tidy::Run(req);
}

std::vector<std::string> Letters(int n) {
    std::vector<std::string> r;
    for (int i = 0; i < n; ++i) r.push_back(std::string(1, static_cast<char>('a' + i)));
    return r;
}

std::string LettersText(int n) { return Crlf(Letters(n)); }

TEST(Split, TenLinesByThreeGiveThreeThreeThreeOne) {
    TempDir d;
    const auto a = d.Write("a.txt", LettersText(10));
    const auto r = Split({a}, d / "out.txt", 3);
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "out1.txt"), Crlf({"a", "b", "c"}));
    EXPECT_EQ(ReadFile(d / "out2.txt"), Crlf({"d", "e", "f"}));
    EXPECT_EQ(ReadFile(d / "out3.txt"), Crlf({"g", "h", "i"}));
    EXPECT_EQ(ReadFile(d / "out4.txt"), Crlf({"j"}));
    EXPECT_FALSE(Exists(d / "out5.txt"));
    EXPECT_FALSE(Exists(d / "out.txt"));  // nothing is written to the output path itself
    EXPECT_EQ(r.filesWritten, 4u);
    EXPECT_EQ(r.linesWritten, 10u);
    EXPECT_EQ(r.linesRead, 10u);
    EXPECT_TRUE(TempLeftovers(d).empty());
}

TEST(Split, ElevenAndNineLinesByThree) {
    TempDir d;
    Split({d.Write("a.txt", LettersText(11))}, d / "o.txt", 3);
    EXPECT_EQ(ReadFile(d / "o4.txt"), Crlf({"j", "k"}));
    EXPECT_FALSE(Exists(d / "o5.txt"));
    TempDir e;
    const auto r = Split({e.Write("a.txt", LettersText(9))}, e / "o.txt", 3);
    EXPECT_EQ(r.filesWritten, 3u);  // ceil(L / N)
    EXPECT_EQ(ReadFile(e / "o3.txt"), Crlf({"g", "h", "i"}));
    EXPECT_FALSE(Exists(e / "o4.txt"));
}

TEST(Split, SizeOneGivesAFileALine) {
    TempDir d;
    const auto r = Split({d.Write("a.txt", LettersText(4))}, d / "o.txt", 1);
    EXPECT_EQ(r.filesWritten, 4u);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(ReadFile(d / ("o" + std::to_string(k) + ".txt")), Crlf({Letters(4)[k - 1]}));
}

TEST(Split, SizeLargerThanTheListGivesOneFile) {
    TempDir d;
    const auto text = Numbered(500);
    const auto r = Split({d.Write("a.txt", text)}, d / "o.txt", 200000);
    EXPECT_EQ(r.filesWritten, 1u);
    EXPECT_EQ(ReadFile(d / "o1.txt"), text);
    EXPECT_FALSE(Exists(d / "o2.txt"));
}

TEST(Split, OneLineAndEmptyList) {
    TempDir d;
    Split({d.Write("a.txt", "x")}, d / "o.txt", 3);
    EXPECT_EQ(ReadFile(d / "o1.txt"), "x\r\n");
    TempDir e;
    const auto r = Split({e.Write("a.txt", "")}, e / "o.txt", 3);
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(r.filesWritten, 0u);
    EXPECT_EQ(e.Entries(), (std::vector<std::string>{"a.txt"}));
}

TEST(Split, SizeZeroOrLessEndsSilentlyBeforeReading) {
    TempDir d;
    const auto a = d.Write("a.txt", LettersText(3));
    for (std::int64_t n : {0, -1, -200000}) {
        int pumps = 0;
        auto req = Request(Treatment::Split, {a, d / "missing"}, d / "o.txt");
        req.splitSize = n;
        req.pump = [&](tidy::Phase, std::uint64_t, std::uint64_t) { ++pumps; return true; };
        const auto r = tidy::Run(req);
        EXPECT_EQ(r.status, RunStatus::Done);
        EXPECT_EQ(r.linesRead, 0u);
        EXPECT_EQ(r.filesWritten, 0u);
        EXPECT_TRUE(r.skipped.empty());
        EXPECT_EQ(pumps, 0);
        EXPECT_EQ(d.Entries(), (std::vector<std::string>{"a.txt"}));
    }
}

TEST(Split, Names) {
    TempDir d;
    const auto a = d.Write("a.txt", LettersText(2));
    struct Case {
        std::string output, first;
    };
    d.MakeDir("my.dir");
    d.MakeDir("folder");
    const Case cases[] = {
        {"out.csv", "out1.txt"},              // the extension is dropped, ".txt" used
        {"out", "out1.txt"},                  // no extension
        {"a.txt.txt", "a1.txt"},              // the stem ends before the first occurrence of the extension
        {"my.txtlist.txt", "my1.txt"},
        {"my.dir/out", "my.dir/out1.txt"},    // a dot in a folder name is no extension
        {"folder/", "folder/1.txt"},          // a folder alone
        {"name.", "name1.txt"},               // the extension "." alone
    };
    for (const Case& c : cases) {
        const auto r = Split({a}, d / c.output, 1);
        EXPECT_EQ(r.status, RunStatus::Done) << c.output;
        EXPECT_EQ(ReadFile(d / c.first), "a\r\n") << c.output;
        std::string second = c.first;
        second.replace(second.rfind('1'), 1, "2");
        EXPECT_EQ(ReadFile(d / second), "b\r\n") << c.output;
    }
}

TEST(Split, NoFolderPartWritesIntoTheCurrentDirectory) {
    TempDir d;
    const auto a = d.Write("a.txt", LettersText(3));
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(d.Path().c_str()), 0);
    const auto r = Split({a}, "out.txt", 2);
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "out1.txt"), Crlf({"a", "b"}));
    EXPECT_EQ(ReadFile(d / "out2.txt"), Crlf({"c"}));
}

TEST(Split, NumbersHaveNoLeadingZeros) {
    TempDir d;
    const auto r = Split({d.Write("a.txt", LettersText(12))}, d / "out.txt", 1);
    EXPECT_EQ(r.filesWritten, 12u);
    EXPECT_EQ(ReadFile(d / "out10.txt"), "j\r\n");
    EXPECT_FALSE(Exists(d / "out01.txt"));
}

TEST(Split, ASecondSmallerSplitLeavesHigherNumberedFiles) {
    TempDir d;
    const auto a = d.Write("a.txt", LettersText(6));
    Split({a}, d / "o.txt", 2);
    const auto b = d.Write("b.txt", Crlf({"x", "y"}));
    Split({b}, d / "o.txt", 2);
    EXPECT_EQ(ReadFile(d / "o1.txt"), Crlf({"x", "y"}));
    EXPECT_EQ(ReadFile(d / "o2.txt"), Crlf({"c", "d"}));
    EXPECT_EQ(ReadFile(d / "o3.txt"), Crlf({"e", "f"}));
}

// The run names what an earlier split left: files named as numbered
// files (the output's stem, digits, ".txt") that it did not write.
TEST(Split, NamesTheNumberedFilesItDidNotWrite) {
    TempDir d;
    const auto a = d.Write("a.txt", LettersText(4));
    // Numbered: o3.txt, o007.txt, o10.txt, o0.txt; not numbered: the
    // rest, and a folder.
    for (const char* name : {"o3.txt", "o007.txt", "o10.txt", "o0.txt", "o.txt", "o1a.txt", "ox.txt", "o5.csv", "p9.txt",
                             "o-9.txt", "O11.txt"})
        d.Write(name, "old\r\n");
    d.MakeDir("o12.txt");
    const auto r = Split({a}, d / "o.txt", 2);
    ASSERT_EQ(r.status, RunStatus::Done);
    ASSERT_TRUE(r.leftoverParts.has_value());
    EXPECT_EQ(r.leftoverParts->count, 4u);
    EXPECT_EQ(r.leftoverParts->first, d / "o0.txt");
    EXPECT_EQ(r.leftoverParts->last, d / "o10.txt");

    // Padded: o01.txt and o02.txt are this run's, o1.txt is not.
    TempDir e;
    e.Write("o1.txt", "old\r\n");
    auto req = Request(Treatment::Split, {a}, e / "o.txt");
    req.splitSize = 2;
    req.splitDigits = 2;
    const auto padded = tidy::Run(req);
    EXPECT_EQ(ReadFile(e / "o02.txt"), Crlf({"c", "d"}));
    ASSERT_TRUE(padded.leftoverParts.has_value());
    EXPECT_EQ(padded.leftoverParts->count, 1u);
    EXPECT_EQ(padded.leftoverParts->first, e / "o1.txt");
    EXPECT_EQ(padded.leftoverParts->last, e / "o1.txt");
    // A second run of the same split leaves nothing of its own behind.
    ::unlink((e / "o1.txt").c_str());
    EXPECT_FALSE(tidy::Run(req).leftoverParts.has_value());
}

TEST(Split, FilesThatBearASourcesNameAreWrittenAfterAllReading) {
    TempDir d;
    // Sources o2.txt and o1.txt are also the names of the split files.
    const auto o1 = d.Write("o1.txt", Crlf({"p", "q", "r"}));
    const auto o2 = d.Write("o2.txt", Crlf({"s", "t"}));
    const auto r = Split({o2, o1}, d / "o.txt", 2);
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(r.linesRead, 5u);
    EXPECT_EQ(ReadFile(d / "o1.txt"), Crlf({"s", "t"}));
    EXPECT_EQ(ReadFile(d / "o2.txt"), Crlf({"p", "q"}));
    EXPECT_EQ(ReadFile(d / "o3.txt"), Crlf({"r"}));
}

TEST(Split, LargeSplitAcrossSources) {
    TempDir d;
    const auto a = d.Write("a.txt", Numbered(2500, "\n"));
    const auto b = d.Write("b.txt", Numbered(2600, "\r", 2500));
    const auto r = Split({a, b}, d / "o.txt", 2000);
    EXPECT_EQ(r.filesWritten, 3u);
    EXPECT_EQ(ReadFile(d / "o1.txt"), Numbered(2000));
    EXPECT_EQ(ReadFile(d / "o2.txt"), Numbered(2000, "\r\n", 2000));
    EXPECT_EQ(ReadFile(d / "o3.txt"), Numbered(1100, "\r\n", 4000));
}

// ---- the folder's lock ----

// Another run holds the lock of the output folder (here the test itself,
// through a descriptor of its own): a split, by size or by domain, waits
// for it. A cancel while it waits ends the run Cancelled with no file
// written; a lock freed while it waits lets it write its files.
struct LockCase {
    const char* name;
    bool byDomain;
    bool cancel;  // else the lock is freed
};
const LockCase kLockCases[] = {
    {"BySizeCancelled", false, true},
    {"ByDomainCancelled", true, true},
    {"BySizeLockFreed", false, false},
    {"ByDomainLockFreed", true, false},
};

std::atomic<bool>* gOnLockWait = nullptr;  // set when the run finds the folder locked
void OnLockWait() { gOnLockWait->store(true); }

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class FolderLockWait : public ::testing::TestWithParam<LockCase> {};

TEST_P(FolderLockWait, EndsAtACancelOrTakesTheFreedLock) {
    const LockCase& c = GetParam();
    TempDir d;
    const auto a = d.Write("a.txt", Crlf({"p@a.com", "q@b.com", "r@a.com"}));
    d.Write("out1.txt", "before\r\n");
    d.Write("out-a.com.txt", "before\r\n");
    const int held = ::open(d.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    std::atomic<bool> cancel{false}, waiting{false};
    gOnLockWait = c.cancel ? &cancel : &waiting;
    core::seams::Get().lockWait = &OnLockWait;
    auto req = Request(Treatment::Split, {a}, d / "out.txt");
    req.splitSize = 2;
    req.byDomain = c.byDomain;
    req.cancel = &cancel;
    tidy::TBackgroundRun run(req);
    if (!c.cancel) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!waiting.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(waiting.load()) << "the run never found the folder locked";
        ::flock(held, LOCK_UN);
    }
    const bool ended = run.WaitFor(std::chrono::seconds(30));
    ::close(held);  // a run that still waits can go on now and end
    const tidy::RunResult r = run.Take();
    core::seams::Get().Reset();
    ASSERT_TRUE(ended) << "the run did not end while the folder was locked";

    if (c.cancel) {
        EXPECT_EQ(r.status, RunStatus::Cancelled) << StatusName(r.status);
        EXPECT_EQ(r.filesWritten, 0u);
        EXPECT_EQ(ReadFile(d / "out1.txt"), "before\r\n");
        EXPECT_EQ(ReadFile(d / "out-a.com.txt"), "before\r\n");
        EXPECT_FALSE(Exists(d / "out2.txt"));
        EXPECT_FALSE(Exists(d / "out-b.com.txt"));
    } else {
        EXPECT_EQ(r.status, RunStatus::Done) << StatusName(r.status);
        EXPECT_EQ(r.filesWritten, 2u);
        if (c.byDomain) {
            EXPECT_EQ(ReadFile(d / "out-a.com.txt"), Crlf({"p@a.com", "r@a.com"}));
            EXPECT_EQ(ReadFile(d / "out-b.com.txt"), Crlf({"q@b.com"}));
        } else {
            EXPECT_EQ(ReadFile(d / "out1.txt"), Crlf({"p@a.com", "q@b.com"}));
            EXPECT_EQ(ReadFile(d / "out2.txt"), Crlf({"r@a.com"}));
        }
    }
    EXPECT_TRUE(TempLeftovers(d).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderLockWait, ::testing::ValuesIn(kLockCases),
                         [](const ::testing::TestParamInfo<LockCase>& p) { return std::string(p.param.name); });

}  // namespace
