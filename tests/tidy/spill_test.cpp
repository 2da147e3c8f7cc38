// Group, sort and dedupe of a list longer than its memory budget: sorted in
// parts that go to temporary files in the spill folder and are merged. The
// result is byte for byte that of the list sorted whole in memory, which is
// a stable sort (equal lines in input order, dedupe keeping the first); a
// full spill folder and a cancel in the merge write nothing; no spill file
// is ever left in the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TidyTestUtil.h"
#include "quillon/core/Compare.h"
#include "quillon/core/PathUtil.h"
#include "quillon/core/Seams.h"
#include "quillon/tidy/Seams.h"

using namespace testsupport;
using tidy::Phase;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

constexpr std::uint64_t kSmallBudget = std::uint64_t{1} << 20;

std::string_view DomainOf(std::string_view line) {
    const std::size_t at = line.find('@');
    return at == std::string_view::npos ? line : line.substr(at + 1);
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// 100,000 lines over two sources: many repeats, some in other letter
// case, empty lines, lines without an at-sign, and domains of one letter
// case or another, so that equal lines and equal domains abound.
std::vector<std::string> Addresses() {
    std::mt19937 rng(13);
    const char* domains[] = {"qq.com", "QQ.COM", "163.com", "gmail.com", "Example.org", "example.ORG", "x.cn"};
    std::vector<std::string> lines;
    for (int i = 0; i < 100000; ++i) {
        const auto roll = rng() % 100;
        if (roll < 20 && !lines.empty()) {
            std::string again = lines[rng() % lines.size()];
            lines.push_back(rng() % 2 ? Upper(again) : again);
        } else if (roll < 22) {
            lines.emplace_back();
        } else if (roll < 24) {
            lines.push_back("no-at-sign-" + std::to_string(rng() % 50));
        } else {
            lines.push_back("user" + std::to_string(rng() % 200000) + "@" + domains[rng() % std::size(domains)]);
        }
    }
    return lines;
}

// The treatment's result by definition: a stable sort by its key, dedupe
// keeping the first of each set of equal lines.
std::string Expected(Treatment t, std::vector<std::string> lines) {
    const auto key = [t](const std::string& l) { return t == Treatment::Group ? DomainOf(l) : std::string_view(l); };
    std::stable_sort(lines.begin(), lines.end(),
                     [&](const std::string& a, const std::string& b) { return cmp::CompareText(key(a), key(b)) < 0; });
    if (t == Treatment::Dedupe)
        lines.erase(std::unique(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) { return cmp::SameText(a, b); }),
                    lines.end());
    return Crlf(lines);
}

// Two outputs, byte for byte; a difference is shown as its first line (a
// full diff of 100,000 lines would take gtest minutes and gigabytes).
::testing::AssertionResult SameBytes(const std::optional<std::string>& got, const std::optional<std::string>& want) {
    if (!got || !want) return ::testing::AssertionFailure() << "missing output";
    if (*got == *want) return ::testing::AssertionSuccess();
    const auto [g, w] = std::mismatch(got->begin(), got->end(), want->begin(), want->end());
    const auto lineStart = [](const std::string& s, std::string::const_iterator at) {
        const std::size_t from = s.rfind('\n', static_cast<std::size_t>(at - s.begin()));
        return from == std::string::npos ? 0 : from + 1;
    };
    const std::size_t gs = lineStart(*got, g), ws = lineStart(*want, w);
    return ::testing::AssertionFailure() << "outputs differ from byte " << (g - got->begin()) << " (line "
                                         << std::count(got->cbegin(), g, '\n') << "): got '"
                                         << got->substr(gs, got->find('\r', gs) - gs) << "', want '"
                                         << want->substr(ws, want->find('\r', ws) - ws) << "'";
}

std::string TreatmentLabel(Treatment t) { return std::string(tidy::TreatmentName(t)); }

class SpillTest : public ::testing::Test {
protected:
    void SetUp() override {
        lines_ = Addresses();
        const std::size_t half = lines_.size() / 2;
        std::string first, second;
        for (std::size_t i = 0; i < half; ++i) first += lines_[i] + "\n";  // LF ends
        for (std::size_t i = half; i < lines_.size(); ++i) second += lines_[i] + "\r\n";
        a_ = d_.Write("a.txt", first);
        b_ = d_.Write("b.txt", second);
        spill_ = d_.MakeDir("spill");
        d_.Write("out.txt", "before\r\n");
    }
    void TearDown() override {
        tidy::seams::Get().Reset();
        core::seams::Get().Reset();
        // Whatever happened, the spill folder is empty again.
        EXPECT_TRUE(d_.Entries("spill").empty());
        EXPECT_TRUE(TempLeftovers(d_).empty());
    }

    tidy::RunRequest Spilling(Treatment t, const std::string& output) const {
        auto r = Request(t, {a_, b_}, output);
        r.memoryBudget = kSmallBudget;
        r.spillFolder = spill_;
        return r;
    }

    TempDir d_;
    std::vector<std::string> lines_;
    std::string a_, b_, spill_;
};

// ---- the same bytes as in memory ----

struct Way {
    Treatment treatment;
    std::size_t mergeWidth;  // 0: the budget's
    bool named;              // spill files the way of file systems without unnamed files
};

void PrintTo(const Way& w, std::ostream* os) {
    *os << tidy::TreatmentName(w.treatment) << ", merge width " << w.mergeWidth << (w.named ? ", named" : "");
}

class SameAsInMemory : public SpillTest, public ::testing::WithParamInterface<Way> {};

TEST_P(SameAsInMemory, ByteForByteWithTheSamePumpsAndCounts) {
    const Way way = GetParam();
    tidy::seams::Get().mergeWidth = way.mergeWidth;
    core::seams::Get().namedTempFiles = way.named;

    using Pumped = std::vector<std::pair<Phase, std::uint64_t>>;
    Pumped inMemoryPumps, spilledPumps;
    auto whole = Request(way.treatment, {a_, b_}, d_ / "whole.txt");
    whole.pump = [&](Phase p, std::uint64_t i, std::uint64_t) { return inMemoryPumps.emplace_back(p, i), true; };
    const tidy::RunResult w = tidy::Run(whole);
    ASSERT_EQ(w.status, RunStatus::Done) << StatusName(w.status);
    EXPECT_EQ(w.partsSpilled, 0u);
    EXPECT_TRUE(SameBytes(ReadFile(d_ / "whole.txt"), Expected(way.treatment, lines_)));

    auto spilled = Spilling(way.treatment, d_ / "out.txt");
    tidy::RunProgress progress;
    spilled.progress = &progress;
    spilled.pump = [&](Phase p, std::uint64_t i, std::uint64_t) { return spilledPumps.emplace_back(p, i), true; };
    const tidy::RunResult s = tidy::Run(spilled);
    ASSERT_EQ(s.status, RunStatus::Done) << StatusName(s.status);
    EXPECT_GE(s.partsSpilled, 4u);
    if (way.mergeWidth != 0) EXPECT_GE(s.mergePasses, 2u);
    else EXPECT_EQ(s.mergePasses, 1u);
    EXPECT_TRUE(SameBytes(ReadFile(d_ / "out.txt"), ReadFile(d_ / "whole.txt")));
    EXPECT_EQ(s.linesRead, w.linesRead);
    EXPECT_EQ(s.linesWritten, w.linesWritten);
    EXPECT_EQ(s.linesRemoved, w.linesRemoved);
    EXPECT_EQ(spilledPumps, inMemoryPumps);
    EXPECT_EQ(progress.phase.load(), Phase::Merging);
    EXPECT_GT(progress.totalLines.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    GroupSortDedupe, SameAsInMemory,
    ::testing::Values(Way{Treatment::Group, 0, false}, Way{Treatment::Sort, 0, false}, Way{Treatment::Dedupe, 0, false},
                      Way{Treatment::Group, 3, false}, Way{Treatment::Sort, 3, true}, Way{Treatment::Dedupe, 3, false},
                      Way{Treatment::Dedupe, 2, true}),
    [](const ::testing::TestParamInfo<Way>& p) {
        return TreatmentLabel(p.param.treatment) + "Width" + std::to_string(p.param.mergeWidth) +
               (p.param.named ? "Named" : "");
    });

// Dedupe writing its removed lines: a spilled run keeps every repeat until
// the last merge pass, so both files match the run in memory.
class RemovedAsInMemory : public SpillTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(RemovedAsInMemory, BothFilesByteForByte) {
    tidy::seams::Get().mergeWidth = GetParam();
    auto whole = Request(Treatment::Dedupe, {a_, b_}, d_ / "whole.txt");
    whole.removedPath = d_ / "whole-removed.txt";
    const tidy::RunResult w = tidy::Run(whole);
    ASSERT_EQ(w.status, RunStatus::Done) << StatusName(w.status);

    auto spilled = Spilling(Treatment::Dedupe, d_ / "out.txt");
    spilled.removedPath = d_ / "removed.txt";
    const tidy::RunResult s = tidy::Run(spilled);
    ASSERT_EQ(s.status, RunStatus::Done) << StatusName(s.status);
    EXPECT_GE(s.partsSpilled, 4u);
    EXPECT_TRUE(SameBytes(ReadFile(d_ / "out.txt"), ReadFile(d_ / "whole.txt")));
    EXPECT_TRUE(SameBytes(ReadFile(d_ / "removed.txt"), ReadFile(d_ / "whole-removed.txt")));
    EXPECT_EQ(s.linesRemoved, w.linesRemoved);
    EXPECT_GT(s.linesRemoved, 0u);
}

INSTANTIATE_TEST_SUITE_P(OneOrSeveralPasses, RemovedAsInMemory, ::testing::Values(std::size_t{0}, std::size_t{3}));

// A spilled run into standard output: the stream holds only a share of the
// budget in memory and the rest in its own file, and gets every byte.
TEST_F(SpillTest, IntoStandardOutputGivesTheSameBytes) {
    const std::string stream = d_ / "stream.txt";
    const int fd = ::open(stream.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    auto r = Spilling(Treatment::Dedupe, "-");
    r.allowStreams = true;
    r.standardOutput = fd;
    const tidy::RunResult res = tidy::Run(r);
    ::close(fd);
    ASSERT_EQ(res.status, RunStatus::Done) << StatusName(res.status);
    EXPECT_GE(res.partsSpilled, 4u);
    EXPECT_EQ(res.streamsWritten, 1u);
    EXPECT_TRUE(SameBytes(ReadFile(stream), Expected(Treatment::Dedupe, lines_)));
}

// What a stream holds past its share of the budget goes to the run's spill
// folder too, unnamed or under a name removed at once: here a list that
// fits the budget but not the stream's share of it.
TEST_F(SpillTest, AStreamsOverflowGoesToTheSpillFolder) {
    // Some 2 MB of lines: past the stream's buffer of 1 MiB and the 512 KiB
    // that it holds in memory under a budget of 8 MiB.
    const std::string stream = d_ / "stream.txt";
    for (const bool named : {false, true}) {
        core::seams::Get().namedTempFiles = named;
        for (const bool missing : {false, true}) {
            SCOPED_TRACE(std::string(named ? "named" : "unnamed") + (missing ? ", missing folder" : ""));
            const int fd = ::open(stream.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            auto r = Spilling(Treatment::Sort, "-");
            r.memoryBudget = std::uint64_t{8} << 20;
            r.spillFolder = missing ? d_ / "missing" : spill_;
            r.allowStreams = true;
            r.standardOutput = fd;
            const tidy::RunResult res = tidy::Run(r);
            ::close(fd);
            EXPECT_EQ(res.partsSpilled, 0u);
            if (missing) {
                ASSERT_EQ(res.status, RunStatus::WriteFailed) << StatusName(res.status);
                ASSERT_TRUE(res.failure.has_value());
                // The failure is the folder's, and names it.
                EXPECT_EQ(res.failure->path, d_ / "missing");
                EXPECT_NE(res.failure->reason.find("No such file or directory"), std::string::npos)
                    << res.failure->reason;
                EXPECT_EQ(ReadFile(stream), "");
            } else {
                ASSERT_EQ(res.status, RunStatus::Done) << StatusName(res.status);
                EXPECT_TRUE(SameBytes(ReadFile(stream), Expected(Treatment::Sort, lines_)));
            }
        }
    }
}

// A budget that holds the whole list leaves the spill folder alone, also
// when that folder does not exist.
TEST_F(SpillTest, AListThatFitsNeverTouchesTheSpillFolder) {
    auto r = Spilling(Treatment::Sort, d_ / "out.txt");
    r.memoryBudget = std::uint64_t{256} << 20;
    r.spillFolder = d_ / "missing";
    const tidy::RunResult res = tidy::Run(r);
    ASSERT_EQ(res.status, RunStatus::Done);
    EXPECT_EQ(res.partsSpilled, 0u);
    EXPECT_TRUE(SameBytes(ReadFile(d_ / "out.txt"), Expected(Treatment::Sort, lines_)));
}

// ---- a spill folder that takes nothing ----

std::atomic<tidy::RunProgress*> gWatched{nullptr};
std::atomic<std::atomic<bool>*> gCancel{nullptr};

bool Merging() {
    tidy::RunProgress* p = gWatched.load();
    return p && p->phase.load() == Phase::Merging;
}

struct FullAt {
    const char* when;
    core::seams::WriteFault fault;
};

void PrintTo(const FullAt& f, std::ostream* os) { *os << f.when; }

class FullSpillFolder : public SpillTest, public ::testing::WithParamInterface<FullAt> {};

TEST_P(FullSpillFolder, FailsNamingTheFolderAndWritesNothing) {
    tidy::seams::Get().mergeWidth = 3;
    core::seams::Get().spillWriteFault = GetParam().fault;
    for (Treatment t : {Treatment::Group, Treatment::Sort, Treatment::Dedupe}) {
        SCOPED_TRACE(TreatmentLabel(t));
        auto r = Spilling(t, d_ / "out.txt");
        tidy::RunProgress progress;
        r.progress = &progress;
        gWatched = &progress;
        const tidy::RunResult res = tidy::Run(r);
        gWatched = nullptr;
        ASSERT_EQ(res.status, RunStatus::WriteFailed) << StatusName(res.status);
        ASSERT_TRUE(res.failure.has_value());
        EXPECT_EQ(res.failure->path, AbsolutePath(spill_));
        EXPECT_NE(res.failure->reason.find("No space left on device"), std::string::npos) << res.failure->reason;
        EXPECT_NE(res.failure->reason.find("temporary files"), std::string::npos) << res.failure->reason;
        EXPECT_EQ(res.filesWritten, 0u);
        EXPECT_EQ(ReadFile(d_ / "out.txt"), "before\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    FirstWriteOrInAMergePass, FullSpillFolder,
    ::testing::Values(FullAt{"FirstWrite", [](std::size_t) { return ENOSPC; }},
                      FullAt{"MergePass", [](std::size_t) { return Merging() ? ENOSPC : 0; }}),
    [](const ::testing::TestParamInfo<FullAt>& p) { return std::string(p.param.when); });

TEST_F(SpillTest, MissingSpillFolderFailsNamingIt) {
    auto r = Spilling(Treatment::Sort, d_ / "out.txt");
    r.spillFolder = d_ / "missing";
    const tidy::RunResult res = tidy::Run(r);
    ASSERT_EQ(res.status, RunStatus::WriteFailed) << StatusName(res.status);
    EXPECT_EQ(res.failure->path, AbsolutePath(d_ / "missing"));
    EXPECT_NE(res.failure->reason.find("No such file or directory"), std::string::npos) << res.failure->reason;
    EXPECT_EQ(ReadFile(d_ / "out.txt"), "before\r\n");
}

// ---- cancel while the parts are merged ----

// Sets the cancel flag from within a write, once the merge has begun.
int CancelOnceMerging(std::size_t) {
    if (Merging())
        if (std::atomic<bool>* c = gCancel.load()) c->store(true);
    return 0;
}

struct CancelAt {
    const char* when;
    bool finalPass;  // the pass that writes the output, or one that writes a spill file
};

void PrintTo(const CancelAt& c, std::ostream* os) { *os << c.when; }

class CancelInMerge : public SpillTest, public ::testing::WithParamInterface<CancelAt> {};

TEST_P(CancelInMerge, StopsAndWritesNothing) {
    tidy::seams::Get().mergeWidth = 3;
    core::seams::Get().namedTempFiles = true;
    if (GetParam().finalPass)
        core::seams::Get().fileWriteFault = &CancelOnceMerging;
    else
        core::seams::Get().spillWriteFault = &CancelOnceMerging;
    for (Treatment t : {Treatment::Group, Treatment::Sort, Treatment::Dedupe}) {
        SCOPED_TRACE(TreatmentLabel(t));
        std::atomic<bool> cancel{false};
        auto r = Spilling(t, d_ / "out.txt");
        tidy::RunProgress progress;
        r.progress = &progress;
        r.cancel = &cancel;
        gWatched = &progress;
        gCancel = &cancel;
        const tidy::RunResult res = tidy::Run(r);
        gWatched = nullptr;
        gCancel = nullptr;
        EXPECT_TRUE(cancel.load());
        EXPECT_EQ(res.status, RunStatus::Cancelled) << StatusName(res.status);
        EXPECT_EQ(progress.phase.load(), Phase::Merging);
        EXPECT_EQ(res.filesWritten, 0u);
        EXPECT_EQ(ReadFile(d_ / "out.txt"), "before\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(IntermediateOrFinalPass, CancelInMerge,
                         ::testing::Values(CancelAt{"IntermediatePass", false}, CancelAt{"FinalPass", true}),
                         [](const ::testing::TestParamInfo<CancelAt>& p) { return std::string(p.param.when); });

// ---- the budget's words ----

TEST(MemorySize, ParsesBytesSuffixesAndShares) {
    // A machine of 8 GiB and 3 bytes: a share is taken of every byte.
    constexpr std::uint64_t kPhysical = (std::uint64_t{8} << 30) + 3;
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"1048576", 1048576},        {"64M", std::uint64_t{64} << 20}, {"64m", std::uint64_t{64} << 20},
        {"512K", 512 * 1024},        {"2G", std::uint64_t{2} << 30},   {"0", 0},
        {"", std::nullopt},          {"M", std::nullopt},              {"-1M", std::nullopt},
        {"1.5G", std::nullopt},      {" 64M", std::nullopt},           {"64M ", std::nullopt},
        {"17179869184G", std::nullopt},  // 2^64 bytes
        {"64MiB", std::uint64_t{64} << 20}, {"64mib", std::uint64_t{64} << 20}, {"2GiB", std::uint64_t{2} << 30},
        {"3KiB", 3072},              {"64MB", 64000000},               {"64mb", 64000000},
        {"2GB", 2000000000},         {"5kB", 5000},                    {"MiB", std::nullopt},
        {"64MiB64", std::nullopt},   {"64BM", std::nullopt},           {"64B", std::nullopt},
        {"18446744073709552GB", std::nullopt},
        {"10%", kPhysical / 10},     {"100%", kPhysical},              {"0%", 0},
        {"50%", kPhysical / 2},      {"101%", std::nullopt},           {"%", std::nullopt},
        {"1.5%", std::nullopt},      {"10%M", std::nullopt},           {"10M%", std::nullopt},
        {"10\x05", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(tidy::ParseMemorySize(text, kPhysical), bytes) << text;
    // Without a known physical memory there is no share of it.
    EXPECT_EQ(tidy::ParseMemorySize("10%", 0), std::nullopt);
    EXPECT_EQ(tidy::ParseMemorySize("64M", 0), std::uint64_t{64} << 20);
}

TEST(MemorySize, DefaultIsAtLeast64MiB) { EXPECT_GE(tidy::DefaultMemoryBudget(), std::uint64_t{64} << 20); }

}  // namespace
