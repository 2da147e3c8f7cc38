// Exclusion and keyword deletion, including the empty output when every
// line goes and the failure for an unreadable exclusion file.
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include <gtest/gtest.h>

#include "TidyTestUtil.h"
#include "quillon/core/Compare.h"
#include "quillon/core/TextUtil.h"

using namespace testsupport;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

// Checks the two treatments that leave lines out: Exclude, which drops lines found in other files,
// and Delete, which drops lines holding a keyword. The two helpers build a request with a single
// exclusion file or keyword and run it; tests that need lists of them or a callback fill in the
// request themselves. Small cases spell out the expected output, while the large ones draw lines
// from a seeded generator and work out a reference by upper-casing both sides. The failure cases
// also check that an output from before is left as it was, or that none appears.
tidy::RunResult Exclude(const std::vector<std::string>& sources, const std::string& exclusion, const std::string& out) {
    auto req = Request(Treatment::Exclude, sources, out);
    req.exclusionPath = exclusion;
    return tidy::Run(req);
}

// The keyword is handed over as given. Trimming and upper-casing happen in the run, and the
// result's keyword shows what was searched for.
tidy::RunResult Delete(const std::vector<std::string>& sources, const std::string& keyword, const std::string& out) {
    auto req = Request(Treatment::Delete, sources, out);
    req.keyword = keyword;
    return tidy::Run(req);
}

// ---- Exclusion ----

TEST(Exclude, WholeLinesLetterCaseIgnoredWhiteSpaceNot) {
    TempDir d;
    const auto a = d.Write("a.txt", "a@x.com\r\nB@Y.com\r\n c@z.com\r\nd@w.com\r\nkeep@x.com\r\n");
    const auto ex = d.Write("ex.txt", "A@X.COM\r\nb@y.COM\nc@z.com\rd@w.com \r\nx.com\r\n");
    const auto out = d / "out.txt";
    const auto r = Exclude({a}, ex, out);
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(out), Crlf({" c@z.com", "d@w.com", "keep@x.com"}));
    EXPECT_EQ(r.linesRead, 5u);
    EXPECT_EQ(r.linesWritten, 3u);
}

TEST(Exclude, EmptyExclusionLineRemovesEmptyLinesRepeatsEverywhere) {
    TempDir d;
    // The line holding one space is not empty, so the empty exclusion line does not take it.
    const auto a = d.Write("a.txt", "\r\na@x.com\r\n\r\n \r\nA@x.com\r\nb@x.com\r\n");
    const auto b = d.Write("b.txt", "a@x.com\n\n");
    // Repeats in the exclusion file, in the same or another letter case, change nothing. Each
    // occurrence in either source goes, not just the first.
    const auto ex = d.Write("ex.txt", "\r\na@x.com\r\na@x.com\r\nA@X.com\r\n");
    const auto out = d / "out.txt";
    Exclude({a, b}, ex, out);
    EXPECT_EQ(ReadFile(out), Crlf({" ", "b@x.com"}));
}

TEST(Exclude, ExclusionFileThatIsASourceRemovesAllItsLines) {
    TempDir d;
    const auto a = d.Write("a.txt", "a@x.com\r\nb@x.com\r\n");
    const auto b = d.Write("b.txt", "B@X.COM\r\nc@x.com\r\nA@x.com\r\n");
    const auto out = d / "out.txt";
    // The first file is source and exclusion at once. All its own lines go, and in the second
    // source the two that differ from them only in letter case.
    Exclude({a, b}, a, out);
    EXPECT_EQ(ReadFile(out), Crlf({"c@x.com"}));
}

TEST(Exclude, EveryLineRemovedWritesAnEmptyFile) {
    TempDir d;
    const auto a = d.Write("a.txt", "a@x.com\r\n");
    const auto out = d.Write("out.txt", "old\r\n");
    const auto r = Exclude({a}, a, out);
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(out), "");
    // An empty output still counts as a file written.
    EXPECT_EQ(r.filesWritten, 1u);
}

TEST(Exclude, NulEndsTheExclusionText) {
    TempDir d;
    const auto a = d.Write("a.txt", "a\r\nb\r\nc\r\n");
    // The length of 7 keeps the NUL and the b after it in the file. That b lies past the end of
    // the text, so the source's b stays.
    const auto ex = d.Write("ex.txt", std::string("a\r\n\0b\r\n", 7));
    const auto out = d / "out.txt";
    Exclude({a}, ex, out);
    EXPECT_EQ(ReadFile(out), Crlf({"b", "c"}));
}

TEST(Exclude, MatchesAReferenceOnALargeList) {
    TempDir d;
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    auto randomLine = [&] {
        // 20000 users in 5 domains make 100000 addresses, few enough for two lists of 30000 to
        // share many of them.
        std::string s = "u" + std::to_string(rng() % 20000) + "@d" + std::to_string(rng() % 5) + ".COM";
        if (rng() % 2) s = UpperCaseAscii(s);
        // About one line in fifty gets a trailing space, which must keep it from matching its twin
        // without one. About one in a hundred is emptied, so empty lines occur on both sides.
        if (rng() % 50 == 0) s += " ";
        if (rng() % 100 == 0) s.clear();
        return s;
    };
    std::vector<std::string> ex, in;
    for (int i = 0; i < 30000; ++i) ex.push_back(randomLine());
    for (int i = 0; i < 30000; ++i) in.push_back(randomLine());
    const auto a = d.Write("a.txt", Crlf(in));
    // The exclusion lines end in LF and the source lines in CR LF, so a match must not depend on
    // the line end.
    std::string exText;
    for (const auto& l : ex) exText += l + "\n";
    const auto exPath = d.Write("ex.txt", exText);
    const auto out = d / "out.txt";
    Exclude({a}, exPath, out);
    // Reference: a linear scan per line with the list comparison.
    std::vector<std::string> folded;
    // Both sides are folded to upper case before comparing, and binary_search needs the folded
    // lines sorted. The source line itself goes into the reference unfolded, as the output must
    // keep its case.
    for (const auto& l : ex) folded.push_back(UpperCaseAscii(l));
    std::sort(folded.begin(), folded.end());
    std::vector<std::string> ref;
    for (const auto& l : in)
        if (!std::binary_search(folded.begin(), folded.end(), UpperCaseAscii(l))) ref.push_back(l);
    EXPECT_EQ(ReadFile(out), Crlf(ref));
    // Makes sure something was excluded; without shared lines the comparison above would prove
    // little.
    EXPECT_LT(ref.size(), in.size());
}

TEST(Exclude, MissingExclusionFileIsAFailureAndNothingIsWritten) {
    TempDir d;
    const auto a = d.Write("a.txt", "a@x.com\r\n");
    const auto out = d.Write("out.txt", "old\r\n");
    const auto r = Exclude({a}, d / "nope.txt", out);
    EXPECT_EQ(r.status, RunStatus::ExclusionUnreadable);
    ASSERT_TRUE(r.failure.has_value());
    EXPECT_EQ(r.failure->path, d / "nope.txt");
    EXPECT_EQ(r.failure->reason, "No such file or directory");
    // The message carries the path in quotes and then the system's reason, so both checks above it
    // meet again here.
    EXPECT_EQ(r.failure->message, "Cannot open file \"" + (d / "nope.txt") + "\". No such file or directory");
    EXPECT_EQ(ReadFile(out), "old\r\n");
    EXPECT_EQ(r.filesWritten, 0u);
    EXPECT_TRUE(TempLeftovers(d).empty());
}

TEST(Exclude, ExclusionPathIsUntrimmedAndRelativePathsMadeAbsolute) {
    TempDir d;
    const auto a = d.Write("a.txt", "a@x.com\r\n");
    d.Write("ex.txt", "a@x.com\r\n");
    const auto out = d / "out.txt";
    // The space belongs to the file name. Were it trimmed, ex.txt would be found and the run would
    // succeed.
    const auto r = Exclude({a}, (d / "ex.txt") + " ", out);
    EXPECT_EQ(r.status, RunStatus::ExclusionUnreadable);
    EXPECT_FALSE(Exists(out));
    char cwd[4096];
    // The working directory belongs to the whole process, so it is saved here and put back right
    // after the run, before the checks on the failure can end the test early.
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(d.Path().c_str()), 0);
    const auto r2 = Exclude({a}, "nope.txt", out);
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_TRUE(r2.failure.has_value());
    char real[4096];
    ASSERT_NE(::realpath(d.Path().c_str(), real), nullptr);
    // The last 9 characters are "/nope.txt". Only the end and the leading slash are compared,
    // since the working directory may be spelled differently from the temporary path.
    EXPECT_EQ(r2.failure->path.substr(r2.failure->path.size() - 9), "/nope.txt");
    EXPECT_EQ(r2.failure->path.front(), '/');
    // The command line names it as it was typed.
    EXPECT_EQ(r2.failure->givenPath, "nope.txt");
}

// Several exclusion files: a line that stands in any of them is left out;
// one that cannot be read fails the run, named, before anything is written.
TEST(Exclude, SeveralExclusionFilesTheirLinesTogether) {
    TempDir d;
    std::mt19937 rng(5);
    // With only 3000 numbers, 5000 source lines and two lists of 700 are sure to meet. The
    // domain's case varies so that matches often need folding.
    auto randomLine = [&] { return "u" + std::to_string(rng() % 3000) + (rng() % 2 ? "@D.com" : "@d.COM"); };
    std::vector<std::vector<std::string>> exclusions(3);
    for (auto& ex : exclusions)
        for (int i = 0; i < 700; ++i) ex.push_back(randomLine());
    exclusions[2].clear();  // an empty file leaves nothing out
    std::vector<std::string> in;
    for (int i = 0; i < 5000; ++i) in.push_back(randomLine());
    const auto a = d.Write("a.txt", Crlf(in));
    auto req = Request(Treatment::Exclude, {a}, d / "out.txt");
    // This file does not exist, so the run can end in Done only if the single path is ignored once
    // the list is filled.
    req.exclusionPath = d / "not-this-one.txt";  // the list stands instead
    std::vector<std::string> folded;
    for (std::size_t k = 0; k < exclusions.size(); ++k) {
        req.exclusionPaths.push_back(d.Write("ex" + std::to_string(k) + ".txt", Crlf(exclusions[k])));
        for (const auto& l : exclusions[k]) folded.push_back(UpperCaseAscii(l));
    }
    std::sort(folded.begin(), folded.end());
    std::vector<std::string> ref;
    for (const auto& l : in)
        if (!std::binary_search(folded.begin(), folded.end(), UpperCaseAscii(l))) ref.push_back(l);
    const auto r = tidy::Run(req);
    ASSERT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(d / "out.txt"), Crlf(ref));
    EXPECT_LT(ref.size(), in.size());
    EXPECT_EQ(r.linesRemoved, in.size() - ref.size());

    d.Write("out.txt", "old\r\n");
    // The missing file goes between readable ones, so neither a good first nor a good last file
    // may hide the failure.
    req.exclusionPaths.insert(req.exclusionPaths.begin() + 1, d / "nope.txt");
    const auto failed = tidy::Run(req);
    EXPECT_EQ(failed.status, RunStatus::ExclusionUnreadable);
    ASSERT_TRUE(failed.failure.has_value());
    EXPECT_EQ(failed.failure->path, d / "nope.txt");
    EXPECT_EQ(ReadFile(d / "out.txt"), "old\r\n");
}

TEST(Exclude, DirectoryOrFifoAsExclusionIsAFailure) {
    TempDir d;
    const auto a = d.Write("a.txt", "a@x.com\r\n");
    const auto dir = d.MakeDir("sub");
    const auto fifo = d / "fifo";
    // Opening a FIFO for reading normally waits for a writer, and there is none here. The run has
    // to refuse it without waiting, or the test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const auto& ex : {dir, fifo}) {
        const auto out = d / "out.txt";
        const auto r = Exclude({a}, ex, out);
        EXPECT_EQ(r.status, RunStatus::ExclusionUnreadable);
        ASSERT_TRUE(r.failure.has_value());
        EXPECT_EQ(r.failure->path, ex);
        EXPECT_EQ(r.failure->reason, "not a regular file");
        EXPECT_FALSE(Exists(out));
    }
}

TEST(Exclude, UnreadableExclusionFileIsAFailure) {
    // Permission bits do not stop root from reading, so the file would open and the expected
    // failure would not come.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir d;
    const auto a = d.Write("a.txt", "a@x.com\r\n");
    const auto ex = d.Write("ex.txt", "a@x.com\r\n");
    ::chmod(ex.c_str(), 0);
    const auto r = Exclude({a}, ex, d / "out.txt");
    EXPECT_EQ(r.status, RunStatus::ExclusionUnreadable);
    EXPECT_EQ(r.failure->reason, "Permission denied");
}

// ---- Keyword deletion ----

TEST(Delete, KeywordNormalisedAndGivenBack) {
    TempDir d;
    const auto a = d.Write("a.txt", "a@qq.com\r\n");
    auto req = Request(Treatment::Delete, {a}, d / "out.txt");
    // Outer white space of both kinds and mixed case, to be normalised to QQ.COM.
    req.keyword = "  qQ.com\t";
    std::vector<std::string> ready;
    req.keywordReady = [&](const std::string& k) { ready.push_back(k); };
    const auto r = tidy::Run(req);
    EXPECT_EQ(r.keyword, "QQ.COM");
    // A vector rather than a single string, so that a second call of the callback would show.
    EXPECT_EQ(ready, (std::vector<std::string>{"QQ.COM"}));
    EXPECT_EQ(ReadFile(d / "out.txt"), "");
}

TEST(Delete, MatchesAnywhereIgnoringLatinCase) {
    TempDir d;
    const auto a = d.Write("a.txt",
                           "qqfan@x.com\r\n"    // before the at-sign
                           "a@QQ.com\r\n"       // in the domain
                           "a@aqqb.com\r\n"     // inside a word
                           "a@q.q.com\r\n"      // not the keyword
                           "  keep@x.com \r\n"  // kept untrimmed
                           "\r\n"               // a blank line never holds it
                           "Q\r\n");
    const auto out = d / "out.txt";
    const auto r = Delete({a}, "qq", out);
    EXPECT_EQ(r.status, RunStatus::Done);
    // Three of the seven lines go. The spaces around the kept address survive, and the last line
    // is shorter than the keyword.
    EXPECT_EQ(ReadFile(out), Crlf({"a@q.q.com", "  keep@x.com ", "", "Q"}));
    EXPECT_EQ(r.linesRead, 7u);
    EXPECT_EQ(r.linesWritten, 4u);
}

TEST(Delete, OtherBytesMatchOnlyByteForByte) {
    TempDir d;
    // "é" is C3 A9, "É" is C3 89: not the same bytes, so not matched.
    const auto a = d.Write("a.txt", "caf\xC3\xA9@x.com\r\nCAF\xC3\x89@x.com\r\n");
    const auto out = d / "out.txt";
    // The f is upper-cased to F while the two bytes of the accented letter stay as they are. The
    // first line therefore matches, and the second differs in its last byte.
    const auto r = Delete({a}, "f\xC3\xA9", out);
    EXPECT_EQ(r.keyword, "F\xC3\xA9");
    EXPECT_EQ(ReadFile(out), Crlf({"CAF\xC3\x89@x.com"}));
}

TEST(Delete, OnlyLettersMeetTheirOtherCase) {
    TempDir d;
    // '@' and '`', '[' and '{' differ as 'A' and 'a' do, but are no letters.
    const std::string longTail(40, 'z');  // long lines: the 16-byte search path
    // Each pair differs only in the bit 0x20, as 0x40 and 0x60 do. A search that ignored that bit
    // for any byte would drop both lines of a pair. The at-sign pair is 43 bytes long and the
    // bracket pair 3, so long and short lines are both tried.
    const auto a = d.Write("a.txt", "a`b" + longTail + "\r\na@b" + longTail + "\r\nx{y\r\nx[y\r\n");
    const auto out = d / "out.txt";
    Delete({a}, "@", out);
    EXPECT_EQ(ReadFile(out), Crlf({"a`b" + longTail, "x{y", "x[y"}));
    Delete({a}, "[", out);
    EXPECT_EQ(ReadFile(out), Crlf({"a`b" + longTail, "a@b" + longTail, "x{y"}));
}

TEST(Delete, AKeywordHoldingALineBreakMatchesNoLine) {
    TempDir d;
    const auto a = d.Write("a.txt", "a\r\nb\r\nab\r\n");
    const auto out = d / "out.txt";
    // Lines are split at their breaks, so none can hold one. The line ab stays too, which shows
    // that the break is not dropped from the keyword.
    const auto r = Delete({a}, "a\nb", out);
    EXPECT_EQ(r.keyword, "A\nB");
    EXPECT_EQ(ReadFile(out), Crlf({"a", "b", "ab"}));
}

TEST(Delete, KeywordWithASpaceMatchesTheWholeText) {
    TempDir d;
    const auto a = d.Write("a.txt", "a b@x.com\r\nab@x.com\r\na  b@x.com\r\n");
    const auto out = d / "out.txt";
    // The outer spaces go and the inner one stays, leaving "A B". Two spaces in a line do not
    // match the one in the keyword.
    Delete({a}, " A B ", out);
    EXPECT_EQ(ReadFile(out), Crlf({"ab@x.com", "a  b@x.com"}));
}

TEST(Delete, BlankKeywordRemovesNothing) {
    TempDir d;
    const auto a = d.Write("a.txt", "a\r\n\r\n b \r\n");
    const auto out = d / "out.txt";
    // This keyword trims to nothing. An empty string is found in any text, so without a special
    // case for it all lines would go.
    const auto r = Delete({a}, "  \t ", out);
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(r.keyword, "");
    EXPECT_EQ(ReadFile(out), "a\r\n\r\n b \r\n");
}

TEST(Delete, EveryLineRemovedWritesAnEmptyFile) {
    TempDir d;
    const auto a = d.Write("a.txt", "a@qq.com\r\nb@QQ.com\r\n");
    const auto out = d.Write("out.txt", "earlier run\r\n");
    const auto r = Delete({a}, "qq", out);
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(out), "");
    EXPECT_EQ(r.filesWritten, 1u);
    EXPECT_EQ(r.linesWritten, 0u);
    // Also when no line was read at all.
    d.Write("out.txt", "earlier run\r\n");
    Delete({d.Write("empty.txt", "")}, "qq", out);
    EXPECT_EQ(ReadFile(out), "");
}

// Up to maxLen characters drawn from `alphabet`.
std::string RandomText(std::mt19937& rng, const std::string& alphabet, std::size_t maxLen) {
    std::string s;
    // The length runs from 0 to maxLen inclusive, so empty texts come up as well. The generator is
    // taken by reference, so that successive calls continue one sequence instead of repeating the
    // same text.
    const std::size_t n = rng() % (maxLen + 1);
    for (std::size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
}

// Several keywords: a line holding any of them goes; each is normalised on
// its own, and a blank one matches nothing. Lines longer than 16 bytes take
// the search of 16 places at once, for every keyword.
TEST(Delete, SeveralKeywordsMatchTheReference) {
    TempDir d;
    std::mt19937 rng(23);
    const std::string alphabet = "aAbBcC \t@.qQ";
    auto randomText = [&](std::size_t maxLen) { return RandomText(rng, alphabet, maxLen); };
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i) lines.push_back(randomText(40));
    const auto a = d.Write("a.txt", Crlf(lines));
    for (int round = 0; round < 30; ++round) {
        std::vector<std::string> keywords;
        // Two to four keywords per round. The first has at most two characters, so it is often
        // blank or matches many lines; the others have up to five.
        for (std::size_t k = 0, n = 2 + rng() % 3; k < n; ++k) keywords.push_back(randomText(k == 0 ? 2 : 5));
        std::vector<std::string> kws;
        for (const auto& k : keywords) kws.push_back(UpperCaseAscii(TrimView(k)));
        std::vector<std::string> ref;
        for (const auto& l : lines) {
            // Trimming the line does not alter the answer: a trimmed keyword begins and ends with
            // something other than white space, so no match can reach into the line's outer
            // blanks.
            const std::string test = UpperCaseAscii(TrimView(l));
            if (std::none_of(kws.begin(), kws.end(),
                             [&](const std::string& kw) { return !kw.empty() && test.find(kw) != std::string::npos; }))
                ref.push_back(l);
        }
        auto req = Request(Treatment::Delete, {a}, d / "out.txt");
        req.keyword = "a";  // the list stands instead
        req.keywords = keywords;
        const auto r = tidy::Run(req);
        ASSERT_EQ(ReadFile(d / "out.txt"), Crlf(ref)) << "round " << round;
        // A blank keyword keeps its place in the list as an empty string, and the single keyword
        // is the first of the list even when that one is blank.
        EXPECT_EQ(r.keywords, kws);
        EXPECT_EQ(r.keyword, kws.front());
        EXPECT_EQ(r.linesRemoved, lines.size() - ref.size());
    }
}

TEST(Delete, MatchesTheTrimmedUpperCasedReference) {
    TempDir d;
    std::mt19937 rng(17);
    // The last two bytes are drawn separately, so lines may hold half a UTF-8 character or the
    // halves in the wrong order. The search must take them as plain bytes.
    const std::string alphabet = "aAbB \t@.qQ\x01\xC3\xA9";
    auto randomText = [&](std::size_t maxLen) { return RandomText(rng, alphabet, maxLen); };
    std::vector<std::string> lines;
    // At most 12 bytes a line, below the 16 that the wide search takes at once, so this covers the
    // short lines that the test with several keywords reaches only in part.
    for (int i = 0; i < 3000; ++i) lines.push_back(randomText(12));
    const auto a = d.Write("a.txt", Crlf(lines));
    for (int round = 0; round < 40; ++round) {
        const std::string keyword = randomText(4);
        const std::string kw = UpperCaseAscii(TrimView(keyword));
        std::vector<std::string> ref;
        for (const auto& l : lines) {
            const std::string test = UpperCaseAscii(TrimView(l));
            // An empty keyword is told apart first, because find would report it at position 0 of
            // any line and the reference would come out empty.
            if (kw.empty() || test.find(kw) == std::string::npos) ref.push_back(l);
        }
        const auto out = d / "out.txt";
        const auto r = Delete({a}, keyword, out);
        ASSERT_EQ(ReadFile(out), Crlf(ref)) << "keyword [" << keyword << "]";
        ASSERT_EQ(r.linesWritten, ref.size());
    }
}

}  // namespace
