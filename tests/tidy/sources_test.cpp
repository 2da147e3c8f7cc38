// Reading the sources and merge: the text-file rules, skipped sources and
// their reasons, the untrimmed path, output = source.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TidyTestUtil.h"

using namespace testsupport;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

TEST(Merge, LineEndsAreReadAsThePartSaysAndWrittenAsCrLf) {
    TempDir d;
    // CR LF, LF, lone CR, LF CR (two ends), CR CR (two ends), a final line
    // without an end.
    const auto a = d.Write("a.txt", "one\r\ntwo\nthree\rfour\n\rfive\r\rsix");
    const auto out = d / "out.txt";
    const auto r = tidy::Run(Request(Treatment::Merge, {a}, out));
    EXPECT_EQ(r.status, RunStatus::Done);
    // LF ends "four" and the CR after it ends an empty line. Likewise the second CR after "five"
    // ends another, so six words and two empty lines make eight. "six" has no end in the source
    // but gets CR LF in the output.
    EXPECT_EQ(ReadFile(out), Crlf({"one", "two", "three", "four", "", "five", "", "six"}));
    EXPECT_EQ(r.linesRead, 8u);
    EXPECT_EQ(r.linesWritten, 8u);
    EXPECT_EQ(r.filesWritten, 1u);
    EXPECT_TRUE(r.skipped.empty());
}

TEST(Merge, FinalLineBreakMakesNoEmptyLineAndBlankLinesStay) {
    TempDir d;
    // Four CR LF pairs give four lines: "a", an empty one, "  b  " with its spaces, and an empty
    // one. Counting the nothing after the last pair as a line would add a fifth CR LF to the
    // output.
    const auto a = d.Write("a.txt", "a\r\n\r\n  b  \r\n\r\n");
    const auto out = d / "out.txt";
    tidy::Run(Request(Treatment::Merge, {a}, out));
    EXPECT_EQ(ReadFile(out), "a\r\n\r\n  b  \r\n\r\n");
}

TEST(Merge, NulEndsTheText) {
    TempDir d;
    // The length of 11 is needed because a string built from the bare literal would stop at the
    // NUL, and the source would then hold only "a" and "b".
    const auto a = d.Write("a.txt", std::string("a\r\nb\0c\r\nd\r\n", 11));
    const auto b = d.Write("b.txt", "e\r\n");
    const auto out = d / "out.txt";
    tidy::Run(Request(Treatment::Merge, {a, b}, out));
    // "b" is cut off by the NUL before its line end, yet counts as a line and gets CR LF, so "e"
    // from the next source starts on a line of its own.
    EXPECT_EQ(ReadFile(out), Crlf({"a", "b", "e"}));
}

TEST(Merge, FilesInFieldOrderTheSameFileTwice) {
    TempDir d;
    const auto a = d.Write("a.txt", "a1\r\na2\r\n");
    const auto b = d.Write("b.txt", "b1\n");
    const auto out = d / "out.txt";
    const auto r = tidy::Run(Request(Treatment::Merge, {b, a, b}, out));
    EXPECT_EQ(ReadFile(out), Crlf({"b1", "a1", "a2", "b1"}));
    // A source listed twice is read and counted twice: 1 line from b.txt, 2 from a.txt and 1 from
    // b.txt again.
    EXPECT_EQ(r.linesRead, 4u);
}

TEST(Merge, EmptyFileAndByteOrderMarkKept) {
    TempDir d;
    const auto e = d.Write("e.txt", "");
    // The x after \xBF is no hex digit, so the escape ends there. An address starting with a
    // letter from a to f would be drawn into the escape.
    const auto bom = d.Write("bom.txt", "\xEF\xBB\xBFx@y.com\r\n");
    const auto out = d / "out.txt";
    tidy::Run(Request(Treatment::Merge, {e, bom}, out));
    EXPECT_EQ(ReadFile(out), "\xEF\xBB\xBFx@y.com\r\n");
}

TEST(Sources, BlankLinesAreSkippedSilently) {
    TempDir d;
    const auto a = d.Write("a.txt", "x\r\n");
    const auto out = d / "out.txt";
    // The empty, space-only and tab-only entries count as no source at all, so unlike a path that
    // cannot be opened they leave no entry in skipped.
    const auto r = tidy::Run(Request(Treatment::Merge, {"", "   ", a, "\t"}, out));
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_TRUE(r.skipped.empty());
    EXPECT_EQ(ReadFile(out), "x\r\n");
}

TEST(Sources, MissingDirectoryAndFifoAreSkippedAndReported) {
    TempDir d;
    const auto a = d.Write("a.txt", "x\r\n");
    const auto missing = d / "missing.txt";
    const auto dir = d.MakeDir("sub");
    const auto fifo = d / "fifo";
    // Asserted because without the FIFO the path would merely be missing, and the run would never
    // meet a special file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto out = d / "out.txt";
    // A FIFO must not make the run wait for a writer.
    const auto r = tidy::Run(Request(Treatment::Merge, {missing, a, dir, fifo}, out));
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(out), "x\r\n");
    // Asserted, not expected: the lines below index three entries, which would be out of range in
    // a shorter list.
    ASSERT_EQ(r.skipped.size(), 3u);
    EXPECT_EQ(r.skipped[0].path, missing);
    EXPECT_EQ(r.skipped[0].reason, "No such file or directory");
    EXPECT_EQ(r.skipped[1].path, dir);
    EXPECT_EQ(r.skipped[1].reason, "not a regular file");
    EXPECT_EQ(r.skipped[2].path, fifo);
    EXPECT_EQ(r.skipped[2].reason, "not a regular file");
}

TEST(Sources, SkippedSourcesAreReportedInFieldOrderByHoldingTreatments) {
    TempDir d;
    const auto a = d.Write("a.txt", "b\r\na\r\n");
    const auto b = d.Write("b.txt", "c\r\n");
    const auto dir = d.MakeDir("sub");
    const auto out = d / "out.txt";
    // Sorting changes the order of the lines but must not touch that of the reports: m1, sub and
    // m2 stay in the order they were listed, with readable sources between them.
    const auto r = tidy::Run(Request(Treatment::Sort, {d / "m1", a, dir, b, d / "m2"}, out));
    EXPECT_EQ(ReadFile(out), Crlf({"a", "b", "c"}));
    ASSERT_EQ(r.skipped.size(), 3u);
    EXPECT_EQ(r.skipped[0].path, d / "m1");
    EXPECT_EQ(r.skipped[1].path, dir);
    EXPECT_EQ(r.skipped[2].path, d / "m2");
}

TEST(Sources, UnreadableFileIsSkippedWithTheSystemsReason) {
    // Permission bits do not stop root from reading, so chmod 0 would leave the file readable and
    // nothing would be skipped.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir d;
    const auto a = d.Write("a.txt", "x\r\n");
    const auto locked = d.Write("locked.txt", "secret\r\n");
    ::chmod(locked.c_str(), 0);
    // With a single readable line, merged and sorted output are the same, so one expected text
    // serves both treatments. The second pass replaces the first one's out.txt.
    for (Treatment t : {Treatment::Merge, Treatment::Sort}) {
        const auto out = d / "out.txt";
        const auto r = tidy::Run(Request(t, {locked, a}, out));
        EXPECT_EQ(r.status, RunStatus::Done);
        EXPECT_EQ(ReadFile(out), "x\r\n");
        ASSERT_EQ(r.skipped.size(), 1u);
        EXPECT_EQ(r.skipped[0].path, locked);
        EXPECT_EQ(r.skipped[0].reason, "Permission denied");
    }
}

// A source that could not be read is never replaced by the output: its
// lines were not part of the result.
TEST(Sources, AnUnreadableSourceIsNotReplacedByTheOutput) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir d;
    const auto a = d.Write("a.txt", "x\r\n");
    const auto locked = d.Write("locked.txt", "secret\r\n");
    ::chmod(locked.c_str(), 0200);  // writable, not readable
    // Each pass starts with the file writable but unreadable, so missing write permission cannot
    // explain the failure. The mode is opened to 0600 just for the test's own check and then set
    // back, or the second treatment would find a readable source.
    for (Treatment t : {Treatment::Merge, Treatment::Sort}) {
        const auto r = tidy::Run(Request(t, {locked, a}, locked));
        EXPECT_EQ(r.status, RunStatus::WriteFailed);
        ASSERT_TRUE(r.failure.has_value());
        EXPECT_NE(r.failure->reason.find("could not be read"), std::string::npos);
        ::chmod(locked.c_str(), 0600);
        EXPECT_EQ(ReadFile(locked), "secret\r\n");
        ::chmod(locked.c_str(), 0200);
    }
}

// When no listed source could be read, an existing output is not replaced
// by an empty list, whichever treatment runs.
class NothingRead : public ::testing::TestWithParam<Treatment> {};

TEST_P(NothingRead, WritesNothingAndFails) {
    TempDir d;
    const auto out = d.Write("out.txt", "old\r\n");
    // Stands in for a numbered part of an earlier split, to catch a run that spares out.txt but
    // replaces a part.
    const auto out1 = d.Write("out1.txt", "old part\r\n");
    d.MakeDir("folder");
    // The missing file and the folder are reported, while the blank entry is not, hence two
    // skipped sources below and not three.
    auto req = Request(GetParam(), {d / "nope.txt", d / "folder", " "}, out);
    req.exclusionPath = d.Write("ex.txt", "zz\r\n");
    req.splitSize = 2;
    const auto r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::NothingRead) << StatusName(r.status);
    EXPECT_EQ(ReadFile(out), "old\r\n");
    EXPECT_EQ(ReadFile(out1), "old part\r\n");
    EXPECT_EQ(r.filesWritten, 0u);
    EXPECT_EQ(r.skipped.size(), 2u);
    EXPECT_TRUE(TempLeftovers(d).empty());
}

// gtest builds each test's name from this text, so a treatment name must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(EveryTreatment, NothingRead, ::testing::ValuesIn(AllTreatments()),
                         [](const ::testing::TestParamInfo<Treatment>& p) { return std::string(tidy::TreatmentName(p.param)); });

// An existing source without lines is a list of 0 lines, written as such.
TEST(Sources, AnEmptySourceGivesAnEmptyOutputFile) {
    TempDir d;
    const auto out = d.Write("out.txt", "old\r\n");
    // One readable source is enough for the run to count as done, even with no lines in it and a
    // missing one beside it. That is the difference from NothingRead, where the old output stays.
    const auto r = tidy::Run(Request(Treatment::Merge, {d.Write("empty.txt", ""), d / "nope.txt"}, out));
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(ReadFile(out), "");
    EXPECT_EQ(r.filesWritten, 1u);
    EXPECT_EQ(r.linesWritten, 0u);
    EXPECT_EQ(r.skipped.size(), 1u);
}

TEST(Sources, ThePathIsTheUntrimmedLine) {
    TempDir d;
    const auto spaced = d.Write("sp.txt ", "spaced\r\n");  // the name ends in a space
    // This file exists so that a run which trimmed the entry would find it and put "plain" in the
    // output.
    d.Write("plain.txt", "plain\r\n");
    const auto out = d / "out.txt";
    // " <dir>/plain.txt" (leading space) names no file; "<dir>/sp.txt " does.
    const auto r = tidy::Run(Request(Treatment::Merge, {" " + (d / "plain.txt"), spaced}, out));
    EXPECT_EQ(ReadFile(out), "spaced\r\n");
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(r.skipped[0].path, " " + (d / "plain.txt"));
}

// All sources are read before anything is written:
// the output may be one of the sources, in every treatment.
class OutputIsASource : public ::testing::TestWithParam<Treatment> {};

TEST_P(OutputIsASource, SourceIsReplacedOnlyAfterReading) {
    TempDir d;
    const auto a = d.Write("a.txt", "b@y.com\r\na@x.com\r\n");
    const auto b = d.Write("b.txt", "c@z.com\r\n");
    // a.txt is both first source and output. Opening it for writing before reading would empty it
    // and lose two of the three lines counted below.
    auto req = Request(GetParam(), {a, b}, a);
    // Neither the exclusion entry nor the keyword "zz" occurs in the sources, so Exclude and
    // Delete keep all three lines and can be checked against the plain merged order.
    req.exclusionPath = d.Write("ex.txt", "zz\r\n");
    req.keyword = "zz";
    const auto r = tidy::Run(req);
    EXPECT_EQ(r.status, RunStatus::Done);
    EXPECT_EQ(r.linesRead, 3u);
    // Group orders by domain and the other two by the whole line, but the data gives the same
    // order both ways: x.com, y.com, z.com go with a, b, c. No line repeats, so Dedupe removes
    // none.
    const bool sorted = GetParam() == Treatment::Group || GetParam() == Treatment::Sort || GetParam() == Treatment::Dedupe;
    EXPECT_EQ(ReadFile(a), sorted ? Crlf({"a@x.com", "b@y.com", "c@z.com"}) : Crlf({"b@y.com", "a@x.com", "c@z.com"}));
    EXPECT_TRUE(TempLeftovers(d).empty());
}

// The test reads the whole result back from one file and sets no splitSize, so Split is not among
// the values.
INSTANTIATE_TEST_SUITE_P(AllButSplit, OutputIsASource,
                         ::testing::Values(Treatment::Group, Treatment::Sort, Treatment::Merge, Treatment::Dedupe,
                                           Treatment::Exclude, Treatment::Delete));

TEST(Sources, LongLineAndManyLines) {
    TempDir d;
    const std::string longLine(3 << 20, 'x');  // longer than the read buffer
    // The short lines on either side show that the line of 3,145,728 bytes is joined up whole,
    // without running into its neighbours. The last one also has no line end.
    const auto a = d.Write("a.txt", "a\r\n" + longLine + "\r\nb");
    const auto big = d.Write("big.txt", Numbered(50000, "\n"));
    const auto out = d / "out.txt";
    const auto r = tidy::Run(Request(Treatment::Merge, {a, big}, out));
    EXPECT_EQ(ReadFile(out), Crlf({"a", longLine, "b"}) + Numbered(50000));
    // Three lines from a.txt, with the long one counted once however many reads it takes, plus
    // 50,000 from big.txt.
    EXPECT_EQ(r.linesRead, 50003u);
}

}  // namespace
