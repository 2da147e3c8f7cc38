// Hostile sources through every treatment, by the engine and by quillon-cli
// as a process: binary bytes, a NUL in the middle, only CR bytes, line
// breaks across the reader's buffer, invalid UTF-8; sources that are a
// FIFO, a device or a directory; a source listed 1,000 times, a source
// that is also the output, the exclusion file equal to a source. No crash,
// no hang, the documented result.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "RobustTestUtil.h"

using namespace robust;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

// ---- contents that are not an address list ----

std::string BinaryBytes() {
    // Any byte but NUL for 60,000 bytes, then a NUL that ends the text and
    // more bytes that must never be read.
    std::mt19937 rng(6);
    std::string s(60000, '\0');
    for (char& c : s) c = static_cast<char>(1 + rng() % 255);
    s += '\0';
    for (int i = 0; i < 4000; ++i) s += static_cast<char>(rng() % 256);
    return s;
}

std::string AcrossTheReadBuffer() {
    // The reader takes 1 MiB at a time: the first CR LF has its CR as the
    // last byte of the first read, a lone CR ends the second read.
    const std::size_t buffer = std::size_t{1} << 20;
    std::string s(buffer - 1, 'x');
    s += "\r\n";
    s += std::string(buffer - s.size() % buffer - 1, 'y');
    s += "\r";
    s += "\r\nz@Z.com\r";
    return s;
}

struct ContentCase {
    const char* name;
    std::function<std::string()> bytes;
};

const ContentCase kContents[] = {
    {"Binary", BinaryBytes},
    {"NulInTheMiddle",
     [] {
         static const char bytes[] = "a@x.com\r\nb@y\0.com\r\nc@z.com\r\n";
         return std::string(bytes, sizeof bytes - 1);
     }},
    {"OnlyCr", [] { return std::string(5000, '\r'); }},
    {"AcrossTheReadBuffer", AcrossTheReadBuffer},
    {"InvalidUtf8",
     [] {
         return std::string("\xff\xfe\xfd@\xc3\x28.com\r\n\xed\xa0\x80@X\r\n\xc0\xaf@x\n"
                            "A@\xff\r\n\x80\r\xd6\xd0\xce\xc4@\xc0\xfd.COM\r\n\xd6\xd0\xce\xc4@\xc0\xfd.com");
     }},
};

using ContentParam = std::tuple<int, Treatment, bool>;  // case, treatment, as a process

class HostileContent : public ::testing::TestWithParam<ContentParam> {};

TEST_P(HostileContent, DocumentedResult) {
    const auto [index, treatment, asProcess] = GetParam();
    const std::string bytes = kContents[index].bytes();
    TempDir d;
    const std::string hostile = d.Write("hostile.txt", bytes);
    const std::string plain = d.Write("plain.txt", "last@x.com\r\n");
    Lines merged = SplitLines(bytes);
    merged.push_back("last@x.com");
    const Lines firstTwo(merged.begin(), merged.begin() + std::min<std::size_t>(2, merged.size()));

    auto req = testsupport::Request(treatment, {hostile, plain}, d / "out.txt");
    req.splitSize = std::max<std::int64_t>(3, static_cast<std::int64_t>(merged.size() / 4));  // about four files
    req.exclusionPath = d.Write("ex.txt", Crlf(firstTwo) + "\xc0\xaf@X\r\n");
    req.keyword = " @x ";

    if (asProcess) {
        const CliRun r = CliProcess(CliArgs(req));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(Contains(r.err, std::to_string(merged.size()) + " line")) << r.err;
        // A NUL byte ends the text, and the run says where; nothing else
        // earns a warning.
        const std::size_t nul = bytes.find('\0');
        if (nul == std::string::npos)
            EXPECT_FALSE(Contains(r.err, "warning")) << r.err;
        else
            EXPECT_TRUE(Contains(r.err, ": text ends at a NUL byte at offset " + std::to_string(nul) + "; " +
                                            std::to_string(bytes.size() - nul - 1) + " bytes after it were ignored\n"))
                << r.err;
    } else {
        const tidy::RunResult r = tidy::Run(req);
        EXPECT_EQ(r.status, RunStatus::Done) << testsupport::StatusName(r.status);
        EXPECT_EQ(r.linesRead, merged.size());
        EXPECT_TRUE(r.skipped.empty());
        EXPECT_EQ(r.nulSources.size(), bytes.find('\0') == std::string::npos ? 0u : 1u);
    }
    ExpectTreatmentResult(req, merged, SplitLines(ReadFile(req.exclusionPath).value()),
                          WrittenLines(req, d.Path(), "out"));
    EXPECT_EQ(ReadFile(hostile), bytes);
    EXPECT_TRUE(testsupport::TempLeftovers(d).empty());
}

std::string ContentName(const ::testing::TestParamInfo<ContentParam>& info) {
    const auto [i, t, p] = info.param;
    return std::string(kContents[i].name) + "_" + Named(t) + (p ? "_Cli" : "_Engine");
}

INSTANTIATE_TEST_SUITE_P(All, HostileContent,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kContents))),
                                            ::testing::ValuesIn(AllTreatments()), ::testing::Bool()),
                         ContentName);

// ---- lists long enough to be sorted in two parts ----

// From 100,000 lines on, the holding treatments split the list by the
// first two folded bytes of each key and sort the parts side by side.
// Lists made to strain that split: one prefix for nearly every line,
// two prefixes half and half, and a mix of empty, one-byte, case-varied,
// at-sign-less and high-byte lines.
std::string LongList(int kind) {
    std::mt19937 rng(static_cast<unsigned>(kind) + 11);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto cased = [&](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z' && pick(2)) c = static_cast<char>(c - 32);
        return s;
    };
    std::string text;
    for (int i = 0; i < 120000; ++i) {
        std::string line;
        const std::string n = std::to_string(pick(40000));
        switch (kind) {
            case 0: line = pick(1000) ? cased("qq" + n + "@qq.com") : cased("qp" + n); break;
            case 1: line = cased((pick(2) ? "ab" : "ac") + n + "@x" + std::to_string(pick(3)) + ".com"); break;
            default:
                switch (pick(9)) {
                    case 0: line = ""; break;
                    case 1: line = cased("a"); break;
                    case 2: line = cased("a@"); break;
                    case 3: line = "@" + n; break;
                    case 4: line = cased("noat" + n); break;
                    case 5: line = "\xd6\xd0" + n + "@\xc0\xfd.com"; break;
                    case 6: line = "\xff" + n; break;
                    case 7: line = cased("sameprefix" + n + "@a@b"); break;
                    default: line = cased("u" + n + "@mail" + std::to_string(pick(5)) + ".COM "); break;
                }
        }
        text += line + (pick(3) ? "\r\n" : "\n");
    }
    return text;
}

class LongLists : public ::testing::TestWithParam<std::tuple<int, Treatment>> {};

TEST_P(LongLists, DocumentedResult) {
    const auto [kind, treatment] = GetParam();
    TempDir d;
    const std::string bytes = LongList(kind);
    // Two sources: the split happens over the merged list.
    const std::size_t cut = bytes.find('\n', bytes.size() / 3) + 1;
    auto req = testsupport::Request(treatment, {d.Write("a.txt", bytes.substr(0, cut)), d.Write("b.txt", bytes.substr(cut))},
                                 d / "out.txt");
    const tidy::RunResult r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    const Lines merged = SplitLines(bytes);
    EXPECT_EQ(r.linesRead, merged.size());
    ExpectTreatmentResult(req, merged, {}, WrittenLines(req, d.Path(), "out"));
}

std::string LongListName(const ::testing::TestParamInfo<std::tuple<int, Treatment>>& info) {
    static const char* kinds[] = {"OnePrefix", "TwoPrefixes", "Mixed"};
    return std::string(kinds[std::get<0>(info.param)]) + "_" + Named(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(All, LongLists,
                         ::testing::Combine(::testing::Range(0, 3),
                                            ::testing::Values(Treatment::Group, Treatment::Sort, Treatment::Dedupe)),
                         LongListName);

// ---- sources that are not regular files ----

struct EntryCase {
    const char* name;
    // Makes the entry in the folder (or names a device); returns its path.
    std::function<std::string(const TempDir&)> make;
    const char* reason;
    // quillon-cli's reason: it reads pipes, so its other entries are "not a
    // regular file or a pipe"; nullptr: it reads this entry (a FIFO).
    const char* cliReason;
};

const EntryCase kEntries[] = {
    {"Fifo",
     [](const TempDir& d) {
         const std::string p = d / "fifo";
         ::mkfifo(p.c_str(), 0600);
         return p;
     },
     "not a regular file", nullptr},
    {"DevZero", [](const TempDir&) { return std::string("/dev/zero"); }, "not a regular file",
     "not a regular file or a pipe"},
    {"DevNull", [](const TempDir&) { return std::string("/dev/null"); }, "not a regular file",
     "not a regular file or a pipe"},
    {"LinkToDevZero",
     [](const TempDir& d) {
         const std::string p = d / "zero.txt";
         (void)!::symlink("/dev/zero", p.c_str());
         return p;
     },
     "not a regular file", "not a regular file or a pipe"},
    {"Directory", [](const TempDir& d) { return d.MakeDir("folder.txt"); }, "not a regular file",
     "not a regular file or a pipe"},
    {"Missing", [](const TempDir& d) { return d / "missing.txt"; }, "No such file or directory",
     "No such file or directory"},
};

using EntryParam = std::tuple<int, Treatment, bool>;

class NotARegularFile : public ::testing::TestWithParam<EntryParam> {};

TEST_P(NotARegularFile, IsSkippedWithItsReasonAndTheRestIsWritten) {
    const auto [index, treatment, asProcess] = GetParam();
    const EntryCase& c = kEntries[index];
    TempDir d;
    const std::string entry = c.make(d);
    const std::string a = d.Write("a.txt", "b@y.com\r\nA@x.com\r\n");
    auto req = testsupport::Request(treatment, {entry, a, entry}, d / "out.txt");
    req.splitSize = 1;
    req.exclusionPath = d.Write("ex.txt", "nobody\r\n");
    req.keyword = "nobody";

    if (asProcess) {
        if (!c.cliReason) GTEST_SKIP() << "quillon-cli reads a FIFO as a pipe (tests/cli)";
        const CliRun r = CliProcess(CliArgs(req));
        EXPECT_EQ(r.code, 0) << r.err;
        const std::string warning = "quillon-cli: warning: skipped source \"" + entry + "\": " + c.cliReason + "\n";
        EXPECT_TRUE(Contains(r.err, warning + warning)) << r.err;
    } else {
        const tidy::RunResult r = tidy::Run(req);
        EXPECT_EQ(r.status, RunStatus::Done);
        ASSERT_EQ(r.skipped.size(), 2u);
        for (const auto& s : r.skipped) {
            EXPECT_EQ(s.path, entry);
            EXPECT_EQ(s.reason, c.reason);
        }
        EXPECT_EQ(r.linesRead, 2u);
    }
    ExpectTreatmentResult(req, {"b@y.com", "A@x.com"}, {"nobody"}, WrittenLines(req, d.Path(), "out"));
}

std::string EntryName(const ::testing::TestParamInfo<EntryParam>& info) {
    const auto [i, t, p] = info.param;
    return std::string(kEntries[i].name) + "_" + Named(t) + (p ? "_Cli" : "_Engine");
}

INSTANTIATE_TEST_SUITE_P(All, NotARegularFile,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kEntries))),
                                            ::testing::ValuesIn(AllTreatments()), ::testing::Bool()),
                         EntryName);

// An exclusion file that is no regular file is never opened: the run fails
// and writes nothing.
class ExclusionNotARegularFile : public ::testing::TestWithParam<int> {};

TEST_P(ExclusionNotARegularFile, FailsAndWritesNothing) {
    const EntryCase& c = kEntries[GetParam()];
    TempDir d;
    auto req = testsupport::Request(Treatment::Exclude, {d.Write("a.txt", "a@x.com\r\n")}, d.Write("out.txt", "old\r\n"));
    req.exclusionPath = c.make(d);
    const Snapshot before = Snap(d.Path());
    const tidy::RunResult r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::ExclusionUnreadable);
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(r.failure->path, req.exclusionPath);
    EXPECT_EQ(r.failure->reason, c.reason);
    // The command line reads an exclusion file where it reads a source: a
    // FIFO is read (ShellPipes), the rest fail as sources do.
    if (!c.cliReason) return;
    const CliRun cli = CliProcess(CliArgs(req));
    EXPECT_EQ(cli.code, 1) << cli.err;
    EXPECT_TRUE(Contains(cli.err, "cannot read the exclusion file \"" + req.exclusionPath + "\": " + c.cliReason))
        << cli.err;
    EXPECT_EQ(Changed(before, Snap(d.Path())), std::vector<std::string>{});
}

std::string ExclusionName(const ::testing::TestParamInfo<int>& info) { return kEntries[info.param].name; }

INSTANTIATE_TEST_SUITE_P(All, ExclusionNotARegularFile, ::testing::Range(0, static_cast<int>(std::size(kEntries))),
                         ExclusionName);

// ---- one source many times, the output or the exclusion file a source ----

class SourceListedManyTimes : public ::testing::TestWithParam<std::tuple<Treatment, bool>> {};

TEST_P(SourceListedManyTimes, ContributesItsLinesEachTime) {
    const auto [treatment, asProcess] = GetParam();
    TempDir d;
    const std::string a = d.Write("a.txt", "b@y.com\r\nA@x.com\rc@QQ.com\n");
    auto req = testsupport::Request(treatment, std::vector<std::string>(1000, a), d / "out.txt");
    req.splitSize = 7;
    req.exclusionPath = d.Write("ex.txt", "a@X.COM\r\n");
    req.keyword = "qq";
    Lines merged;
    for (int i = 0; i < 1000; ++i) merged.insert(merged.end(), {"b@y.com", "A@x.com", "c@QQ.com"});
    if (asProcess) {
        const CliRun r = CliProcess(CliArgs(req));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(Contains(r.err, "3000 lines read")) << r.err;
    } else {
        const tidy::RunResult r = tidy::Run(req);
        EXPECT_EQ(r.status, RunStatus::Done);
        EXPECT_EQ(r.linesRead, 3000u);
    }
    ExpectTreatmentResult(req, merged, {"a@X.COM"}, WrittenLines(req, d.Path(), "out"));
    if (treatment == Treatment::Split) {
        EXPECT_TRUE(ReadFile(d / "out429.txt")) << "3000 lines in files of 7";
    }
    EXPECT_TRUE(testsupport::TempLeftovers(d).empty());
}

std::string ManyTimesName(const ::testing::TestParamInfo<std::tuple<Treatment, bool>>& info) {
    return std::string(Named(std::get<0>(info.param))) + (std::get<1>(info.param) ? "_Cli" : "_Engine");
}

INSTANTIATE_TEST_SUITE_P(All, SourceListedManyTimes,
                         ::testing::Combine(::testing::ValuesIn(AllTreatments()), ::testing::Bool()), ManyTimesName);

// The output is one of the sources (for split: a split file is), and the
// exclusion file is one of them too: everything is read before anything
// is written, by quillon-cli as by the engine.
class OutputAndExclusionAreSources : public ::testing::TestWithParam<Treatment> {};

TEST_P(OutputAndExclusionAreSources, SourcesAreReadBeforeTheyAreReplaced) {
    const Treatment treatment = GetParam();
    TempDir d;
    const std::string out = d.Write("out.txt", "b@y.com\r\nA@x.com\r\n");
    const std::string one = d.Write("out1.txt", "c@z.com\r\n");
    const std::string ex = d.Write("ex.txt", "zz@zz\r\n");
    auto req = testsupport::Request(treatment, {out, one, ex, out}, out);
    req.splitSize = 2;
    req.exclusionPath = ex;
    req.keyword = "y.c";
    const Lines merged{"b@y.com", "A@x.com", "c@z.com", "zz@zz", "b@y.com", "A@x.com"};
    const CliRun r = CliProcess(CliArgs(req));
    EXPECT_EQ(r.code, 0) << r.err;
    ExpectTreatmentResult(req, merged, {"zz@zz"}, WrittenLines(req, d.Path(), "out"));
    if (treatment == Treatment::Split) {
        EXPECT_EQ(ReadFile(out), "b@y.com\r\nA@x.com\r\n");
    }
    EXPECT_EQ(ReadFile(ex), "zz@zz\r\n");
    EXPECT_TRUE(testsupport::TempLeftovers(d).empty());
}

std::string TreatmentCaseName(const ::testing::TestParamInfo<Treatment>& info) { return Named(info.param); }

INSTANTIATE_TEST_SUITE_P(All, OutputAndExclusionAreSources, ::testing::ValuesIn(AllTreatments()), TreatmentCaseName);

}  // namespace
