// Clean through tidy::Run: the kept lines, the removed-lines file, the
// report (its rows, line numbers per source, escaping), the counts, one's
// own disposable list, and the outputs' line ends.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "TidyTestUtil.h"
#include "quillon/tidy/Clean.h"

using namespace testsupport;
using tidy::CleanReason;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

// Runs tidy::Run with Treatment::Clean on small files in a temporary directory and compares the
// bytes of the outputs and the counters in the result with what is expected. Sources go in through
// a request, and the run leaves up to three files: the kept lines, the removed lines as read, and
// a report with one row for a line that has at least one reason. Most tests spell the expected
// text out. The parameterised long-list test instead asks TLineCleaner about its lines one at a
// time and builds the three files from the answers, so it checks the run's order and threading
// against the line function.
constexpr std::string_view kHeader = "line\tsource\toriginal\tresult\treason";

// The enumerator's value is the index into cleanReasons, the same numbering the long-list test
// relies on when it walks the reasons from 0 to kCleanReasonCount. A line with two reasons counts
// once under each of them.
std::uint64_t Count(const tidy::RunResult& r, CleanReason reason) {
    return r.cleanReasons[static_cast<std::size_t>(reason)];
}

// GoogleTest builds a new fixture object for each test, so each has its own directory and the
// fixed output names cannot clash between tests.
class CleanRun : public ::testing::Test {
protected:
    // Asks for all three outputs under fixed names. A second run within one test therefore writes
    // over the files of the first, which some tests use on purpose. A test that wants only the
    // kept lines calls Request itself.
    tidy::RunRequest Req(std::vector<std::string> sources) {
        auto r = Request(Treatment::Clean, std::move(sources), d / "out.txt");
        r.removedPath = d / "removed.txt";
        r.reportPath = d / "report.txt";
        return r;
    }
    TempDir d;
};

TEST_F(CleanRun, KeptRemovedReportAndCountsWithEveryOption) {
    // All three line ends occur here: CR LF, a lone LF after the gmial line and a lone CR after
    // the info line. Each ends one line, so this source has six.
    const auto a = d.Write("a.txt",
                           "a@example.com\r\n"
                           " Name <B@Example.COM>;\r\n"
                           "not an address\r\n"
                           "c@gmial.con\n"
                           "info@example.com\r"
                           "d@mailinator.com\r\n");
    // The first line is empty and the last has no line end. Both count, which makes three lines
    // here and nine with the other source.
    const auto b = d.Write("b.txt",
                           "\r\n"
                           "e@bücher.example\r\n"
                           "f@example.com");
    auto req = Req({a, b});
    req.fixDomains = req.dropRoles = req.dropDisposable = true;
    const tidy::RunResult r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done) << StatusName(r.status);

    EXPECT_EQ(ReadFile(d / "out.txt"),
              Crlf({"a@example.com", "B@example.com", "c@gmail.com", "e@xn--bcher-kva.example", "f@example.com"}));
    // The dropped lines as they were read, in the order read.
    EXPECT_EQ(ReadFile(d / "removed.txt"),
              Crlf({"not an address", "info@example.com", "d@mailinator.com", ""}));
    // Lines kept unchanged, the first of one source and the third of the other, have no row. A
    // dropped line has a row with an empty result field, and the numbers start again at 1 with the
    // second source.
    EXPECT_EQ(ReadFile(d / "report.txt"),
              Crlf({std::string(kHeader),
                    "2\t" + a + "\t Name <B@Example.COM>;\tB@example.com\tunwrapped,domain-case",
                    "3\t" + a + "\tnot an address\t\tinvalid:no-at",
                    "4\t" + a + "\tc@gmial.con\tc@gmail.com\tfixed-domain",
                    "5\t" + a + "\tinfo@example.com\t\trole",
                    "6\t" + a + "\td@mailinator.com\t\tdisposable",
                    "1\t" + b + "\t\t\tblank",
                    "2\t" + b + "\te@bücher.example\te@xn--bcher-kva.example\tidn"}));

    // The nine lines read split into five written and four removed. Changed counts kept lines
    // whose text differs, not reasons: three lines changed here for four reasons, since the second
    // line was both unwrapped and lowered.
    EXPECT_EQ(r.linesRead, 9u);
    EXPECT_EQ(r.linesWritten, 5u);
    EXPECT_EQ(r.linesRemoved, 4u);
    EXPECT_EQ(r.linesChanged, 3u);
    EXPECT_EQ(r.filesWritten, 3u);
    EXPECT_EQ(Count(r, CleanReason::Unwrapped), 1u);
    EXPECT_EQ(Count(r, CleanReason::DomainCase), 1u);
    EXPECT_EQ(Count(r, CleanReason::FixedDomain), 1u);
    EXPECT_EQ(Count(r, CleanReason::Idn), 1u);
    EXPECT_EQ(Count(r, CleanReason::InvalidNoAt), 1u);
    EXPECT_EQ(Count(r, CleanReason::Role), 1u);
    EXPECT_EQ(Count(r, CleanReason::Disposable), 1u);
    EXPECT_EQ(Count(r, CleanReason::Blank), 1u);
    EXPECT_EQ(Count(r, CleanReason::DomainDot), 0u);
    EXPECT_TRUE(TempLeftovers(d).empty());
}

TEST_F(CleanRun, WithoutOptionsOnlyTheAddressRulesApply) {
    // Only x@y breaks an address rule, having no dot in its domain. The other three would be
    // altered or dropped by the options, so they show that each option is off unless asked for.
    const auto a = d.Write("a.txt", "c@gmial.con\r\ninfo@example.com\r\nd@mailinator.com\r\nx@y\r\n");
    auto req = Request(Treatment::Clean, {a}, d / "out.txt");
    const tidy::RunResult r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "out.txt"), Crlf({"c@gmial.con", "info@example.com", "d@mailinator.com"}));
    EXPECT_EQ(r.linesRemoved, 1u);
    EXPECT_EQ(r.linesChanged, 0u);
    EXPECT_EQ(Count(r, CleanReason::InvalidDomain), 1u);
    EXPECT_EQ(r.filesWritten, 1u);  // neither removed lines nor a report asked for
    // Comparing the whole directory listing also catches a temporary file or an output nobody
    // asked for.
    EXPECT_EQ(d.Entries(), (std::vector<std::string>{"a.txt", "out.txt"}));
}

TEST_F(CleanRun, ReportFieldsEscapeTabsLineBreaksAndBackslashes) {
    // A source whose name holds a tab, a line break and a backslash.
    const auto odd = d.Write("odd\tna\nme\\.txt", "a\tb@example.com\r\nc\\d@example.com\r\n\tE@X.ORG\r\n");
    auto req = Req({odd});
    const tidy::RunResult r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    // In the file these are two characters, a backslash and a letter. The backslash itself is
    // doubled, so a real tab and a backslash followed by t stay distinct in the report.
    const std::string source = d.Path() + "/odd\\tna\\nme\\\\.txt";
    EXPECT_EQ(ReadFile(d / "report.txt"), Crlf({std::string(kHeader),
                                                "1\t" + source + "\ta\\tb@example.com\t\tinvalid:local",
                                                "2\t" + source + "\tc\\\\d@example.com\t\tinvalid:local",
                                                "3\t" + source + "\t\\tE@X.ORG\tE@x.org\tunwrapped,domain-case"}));
    // The escapes belong to the report alone. The leading tab of the third line is stripped from
    // the address, which counts as unwrapping.
    EXPECT_EQ(ReadFile(d / "out.txt"), Crlf({"E@x.org"}));
}

TEST_F(CleanRun, LineEndsOfEveryOutputAreTheRequests) {
    const auto a = d.Write("a.txt", "a@example.com\r\nb@example.com\rC@X.COM\nbad\r\n");
    auto req = Req({a});
    req.lineEnd = LineEnd::Lf;
    ASSERT_EQ(tidy::Run(req).status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "out.txt"), "a@example.com\nb@example.com\nC@x.com\n");
    EXPECT_EQ(ReadFile(d / "removed.txt"), "bad\n");
    EXPECT_EQ(ReadFile(d / "report.txt"),
              std::string(kHeader) + "\n3\t" + a + "\tC@X.COM\tC@x.com\tdomain-case\n4\t" + a + "\tbad\t\tinvalid:no-at\n");

    // The same request runs again with only the line end altered, replacing the outputs of the
    // first run.
    req.lineEnd = LineEnd::CrLf;
    ASSERT_EQ(tidy::Run(req).status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "out.txt"), Crlf({"a@example.com", "b@example.com", "C@x.com"}));
}

TEST_F(CleanRun, EveryLineDroppedWritesEmptyOutputAndAHeaderOnlyWhenNothingChanged) {
    // Neither line holds an at-sign, so nothing is kept, and the old content of the output has to
    // give way to an empty file.
    const auto a = d.Write("a.txt", "x\r\ny\r\n");
    const auto out = d.Write("out.txt", "old\r\n");
    auto req = Req({a});
    const tidy::RunResult r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(out), "");
    EXPECT_EQ(ReadFile(d / "removed.txt"), Crlf({"x", "y"}));

    const auto clean = d.Write("clean.txt", "a@example.com\r\n");
    // The removed-lines file still holds x and y from the first run. With nothing removed it must
    // be emptied, not left as it was.
    req.sources = {clean};
    ASSERT_EQ(tidy::Run(req).status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "report.txt"), Crlf({std::string(kHeader)}));
    EXPECT_EQ(ReadFile(d / "removed.txt"), "");
}

TEST_F(CleanRun, StandardInputIsNamedAndNumberedLikeAnySource) {
    const auto a = d.Write("a.txt", "A@B.COM\r\n");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string input = "ok@example.com\nbad\n";
    // The 19 bytes fit into the pipe's buffer, so the write finishes before anyone reads. The
    // write end is closed before the run, as otherwise the reader would wait for an end of input
    // that never comes.
    ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
    // The same file stands on both sides of the stream, so its line must be numbered 1 both times
    // and written twice.
    auto req = Req({a, "-", a});
    req.allowStreams = true;
    req.standardInput = fds[0];
    const tidy::RunResult r = tidy::Run(req);
    ::close(fds[0]);
    ASSERT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "report.txt"), Crlf({std::string(kHeader), "1\t" + a + "\tA@B.COM\tA@b.com\tdomain-case",
                                                "2\tstandard input\tbad\t\tinvalid:no-at",
                                                "1\t" + a + "\tA@B.COM\tA@b.com\tdomain-case"}));
    EXPECT_EQ(ReadFile(d / "out.txt"), Crlf({"A@b.com", "ok@example.com", "A@b.com"}));
}

TEST_F(CleanRun, OwnDisposableListDropsItsDomainsWithOrWithoutTheShippedOne) {
    // The second address lies in a subdomain of the listed domain and in another letter case, and
    // is dropped as well.
    const auto a = d.Write("a.txt", "a@throwaway.example\r\nb@x.Throwaway.Example\r\nc@mailinator.com\r\nd@example.com\r\n");
    const auto list = d.Write("mine.txt", "# ours\r\nthrowaway.example\r\n");
    auto req = Request(Treatment::Clean, {a}, d / "out.txt");
    // The own list works without dropDisposable. Until that is set, the mailinator address stays.
    req.disposableListPath = list;
    tidy::RunResult r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "out.txt"), Crlf({"c@mailinator.com", "d@example.com"}));
    EXPECT_EQ(Count(r, CleanReason::Disposable), 2u);

    // Now both lists apply, and the count goes from two to three.
    req.dropDisposable = true;
    r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "out.txt"), Crlf({"d@example.com"}));
    EXPECT_EQ(Count(r, CleanReason::Disposable), 3u);
}

TEST_F(CleanRun, AnUnreadableOwnListFailsBeforeAnythingIsWritten) {
    const auto a = d.Write("a.txt", "a@example.com\r\n");
    const auto out = d.Write("out.txt", "old\r\n");
    d.MakeDir("folder");
    // A path that does not exist and one that is a directory must end the same way, with the list
    // and not the source named in the failure.
    for (const std::string& list : {d / "missing.txt", d / "folder"}) {
        SCOPED_TRACE(list);
        auto req = Req({a});
        req.disposableListPath = list;
        const tidy::RunResult r = tidy::Run(req);
        EXPECT_EQ(r.status, RunStatus::ReadFailed) << StatusName(r.status);
        ASSERT_TRUE(r.failure.has_value());
        EXPECT_EQ(r.failure->path, list);
        EXPECT_FALSE(r.failure->reason.empty());
        EXPECT_EQ(r.filesWritten, 0u);
        EXPECT_EQ(ReadFile(out), "old\r\n");
        EXPECT_FALSE(Exists(d / "report.txt"));
        EXPECT_TRUE(TempLeftovers(d).empty());
    }
}

// A long list is cleaned by two threads: in whole chunks, or line by line
// in batches where a pump asks for every 2000th line. What comes out is
// the line function's answer for every line, in order, whichever thread
// took it, in either line end; a NUL byte late in the list ends it there.
struct LongListCase {
    const char* name;
    // Whether the request gets a pump, which decides between whole chunks and batches.
    bool pump;
    LineEnd lineEnd;
    bool nul;
};
// GoogleTest finds this function through the argument's type and prints the case's name instead of
// its raw bytes.
void PrintTo(const LongListCase& c, std::ostream* os) { *os << c.name; }

class LongList : public CleanRun, public ::testing::WithParamInterface<LongListCase> {};

TEST_P(LongList, GivesTheLineFunctionsAnswersInOrder) {
    const LongListCase& p = GetParam();
    const std::vector<std::string> kinds = {
        "a{}@example.com",     " <B{}@Example.COM>;", "c{}@gmial.con", "info+{}@example.org", "d{}@mailinator.com",
        "no at {}",            "e{}@bücher.example",  "",              "f{}@b..com",          "mailto:g{}@x.org",
        "h{}@example.com.",    "'i{}@y.net'",         "j{}@example.com", "k{}@example.com", "l{}@example.com",
    };
    // Some 3 MB: several chunks, each cut between the threads.
    constexpr std::size_t kLines = 150000, kNulAt = 141234;
    std::vector<std::string> all;
    for (std::size_t i = 0; i < kLines; ++i) {
        std::string line = kinds[(i * 7 + i / 13) % kinds.size()];
        const std::size_t at = line.find("{}");
        if (at != std::string::npos) line.replace(at, 2, std::to_string(i));
        all.push_back(line);
    }
    std::string text;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kLines; ++i) {
        const std::string& line = all[i];
        if (p.nul && i == kNulAt) {
            // The text ends inside this line: its start is the last line.
            lines.push_back("x@y");
            // The explicit length of 4 carries the NUL into the string; a plain literal would stop
            // before it. The rest of the line and the later lines still go into the file, but not
            // into the expected lines.
            text += std::string("x@y\0", 4) + line + "\r\n";
            continue;
        }
        if (!p.nul || i < kNulAt) lines.push_back(line);
        // A lone CR only before a line that is not empty: before an empty
        // one's LF it would make a CR LF.
        const bool loneCr = i % 97 == 0 && i + 1 < kLines && !all[i + 1].empty();
        text += line + (i % 5 == 0 ? "\n" : loneCr ? "\r" : "\r\n");
    }
    const auto a = d.Write("a.txt", text);
    auto req = Req({a});
    req.fixDomains = req.dropRoles = req.dropDisposable = true;
    req.lineEnd = p.lineEnd;
    // This pump never stops the run; its presence alone selects the batches.
    if (p.pump) req.pump = [](tidy::Phase, std::uint64_t, std::uint64_t) { return true; };
    const tidy::RunResult r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(r.nulSources.size(), p.nul ? 1u : 0u);

    const std::string eol = p.lineEnd == LineEnd::Lf ? "\n" : "\r\n";
    // These options must match those of the request, or the expected text would answer a different
    // question.
    tidy::CleanOptions options;
    options.fixDomains = options.dropRoles = options.dropDisposable = true;
    tidy::TLineCleaner cleaner(options);
    std::string kept, dropped;
    std::string report = std::string(kHeader) + eol;
    std::uint64_t keptLines = 0, changed = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const tidy::CleanedLine c = cleaner.Clean(lines[i]);
        if (c.kept) {
            kept += std::string(c.text) + eol;
            ++keptLines;
        } else {
            dropped += lines[i] + eol;
        }
        changed += c.kept && c.Changed();
        // A line without reasons was kept as it stood, so it gets no row.
        if (c.reasons == 0) continue;
        std::string reasons;
        for (std::size_t k = 0; k < tidy::kCleanReasonCount; ++k)
            if (c.Has(static_cast<CleanReason>(k)))
                reasons += (reasons.empty() ? "" : ",") + std::string(tidy::CleanReasonName(static_cast<CleanReason>(k)));
        // The source line goes in unescaped, which is right only while the kinds hold no tab,
        // backslash or line break.
        report += std::to_string(i + 1) + "\t" + a + "\t" + lines[i] + "\t" + std::string(c.kept ? c.text : "") + "\t" +
                  reasons + eol;
    }
    EXPECT_EQ(r.linesRead, lines.size());
    // Compared as a truth value, so a mismatch does not print megabytes of text.
    EXPECT_TRUE(ReadFile(d / "out.txt") == kept) << "the output differs";
    EXPECT_TRUE(ReadFile(d / "removed.txt") == dropped) << "the removed lines differ";
    EXPECT_TRUE(ReadFile(d / "report.txt") == report) << "the report differs";
    EXPECT_EQ(r.linesWritten, keptLines);
    EXPECT_EQ(r.linesRemoved, lines.size() - keptLines);
    EXPECT_EQ(r.linesChanged, changed);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LongList,
    ::testing::Values(LongListCase{"ChunksCrLf", false, LineEnd::CrLf, false},
                      LongListCase{"ChunksLf", false, LineEnd::Lf, false},
                      LongListCase{"ChunksEndedByANul", false, LineEnd::CrLf, true},
                      LongListCase{"BatchesCrLf", true, LineEnd::CrLf, false},
                      LongListCase{"BatchesLf", true, LineEnd::Lf, false},
                      LongListCase{"BatchesEndedByANul", true, LineEnd::Lf, true}),
    [](const ::testing::TestParamInfo<LongListCase>& p) { return std::string(p.param.name); });

TEST_F(CleanRun, PumpsWhileItCleansAndStopsWhenTold) {
    d.Write("a.txt", Numbered(5000));
    std::uint64_t transforming = 0;
    auto req = Req({d / "a.txt"});
    // Calls in other phases are answered too but not counted. The second call while transforming
    // returns false, so a further one would raise the count above 2.
    req.pump = [&](tidy::Phase phase, std::uint64_t, std::uint64_t) {
        transforming += phase == tidy::Phase::Transforming;
        return transforming < 2;
    };
    const tidy::RunResult r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::Cancelled);
    EXPECT_EQ(transforming, 2u);  // before lines 0 and 2000
    EXPECT_FALSE(Exists(d / "out.txt"));
    EXPECT_FALSE(Exists(d / "report.txt"));
    EXPECT_TRUE(TempLeftovers(d).empty());
}

}  // namespace
