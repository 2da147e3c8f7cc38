// quillon-cli in the shell: standard streams, pipes, strict sources, line
// ends, the three treatments of its own and the messages of its options.
// One table of command lines with the bytes and status they must give, run
// in process (cli::RunCli with files as its standard descriptors) and
// through the built binary, its standard input a pipe and its standard
// output appended to a file (`>> log`) or a pipe.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TidyTestUtil.h"
#include "quillon/cli/Cli.h"

using namespace testsupport;

namespace {

// What standard output holds before a run: a run appends, never replaces.
constexpr char kLogBefore[] = "earlier line\n";

// One row of the table. Rows are filled in by position, so a new field belongs at the end with a
// default value, or the rows that stop early would shift or need changing.
struct ShellCase {
    const char* name;
    // The arguments after the program name, which Run puts in front. The shell runs place each one
    // between single quotes inside a double-quoted script, so they must hold no quote, dollar sign
    // or backquote.
    std::vector<std::string> args;  // relative names live in the case's folder
    std::string input;              // standard input
    // Compared byte for byte, line ends included, after the text that log.txt held before the run.
    std::string output;             // what the run adds to standard output
    int status;
    // An empty part is found in whatever text there is, so by itself it checks nothing. Together
    // with wholeErr it demands that standard error stay empty, as the quiet rows do.
    std::string errPart;  // a part of standard error; "{d}" is the folder
    // Files of the folder afterwards: the bytes, or nullopt for none.
    std::map<std::string, std::optional<std::string>> files;
    // Such a row is skipped in process: there the descriptors are handed to RunCli as arguments,
    // while /dev/stdout would still be the standard output of the test program.
    bool processOnly = false;  // names the process's own descriptors (/dev/stdout)
    bool wholeErr = false;     // errPart is the whole of standard error
    // Files of the folder before the run, beside those every case has.
    std::map<std::string, std::string> before = {};
};

// Five lines that mix CRLF and LF, with an empty fourth line. The second and third differ only in
// letter case, so a treatment that ignores case counts them as one: dedupe --keep-order keeps the
// earlier spelling and removes one line.
const char kA[] = "b@y.com\r\nA@x.com\na@X.com\r\n\r\nc@qq.com\r\n";
// Two lines parted by a lone CR, the last without a line end. Rows that read kA and kB therefore
// count 5 + 2 = 7 lines, and the last line gets its line end on output. Its second line matches
// the first of kA but for case.
const char kB[] = "z@QQ.com\rb@Y.COM";
// Six lines with a once, b twice and c three times, so a dedupe keeps 3 and removes 3: one b and
// two c.
const char kRepeats[] = "c\r\nb\r\nc\r\na\r\nb\r\nc\r\n";
const char kTreatmentFirst[] = "the treatment comes first: quillon-cli TREATMENT [options] SOURCE...";
const char kTryHelp[] = "; try 'quillon-cli --help'\n";

// The numbered files "p<from>.txt" to "p<to>.txt" of an earlier split,
// in `folder` ("" or "sub/").
// A list longer than a memory budget of 1M: sorting it needs the spill folder.
std::string Spillable() {
    std::string many;
    // 7919 shares no factor with 60000, so the products taken modulo 60000 give each number from 0
    // to 59999 once, in scattered order: 0, 7919, 15838 and so on, with 8 * 7919 = 63352 wrapping
    // to 3352. The largest product, about 475 million, still fits an int. The list comes to
    // 1308890 bytes, above the 1048576 of 1M.
    for (int i = 0; i < 60000; ++i) many += "user" + std::to_string((i * 7919) % 60000) + "@example.com\n";
    return many;
}

std::map<std::string, std::string> EarlierParts(int from, int to, const std::string& folder = "") {
    std::map<std::string, std::string> parts;
    // The numbers are not padded: 1 to 12 gives p1.txt to p12.txt, holding "old 1" to "old 12", so
    // a test can tell an old file from a rewritten one. A folder must bring its own slash, and a
    // `to` below `from` gives no files.
    for (int k = from; k <= to; ++k) parts[folder + "p" + std::to_string(k) + ".txt"] = "old " + std::to_string(k) + "\n";
    return parts;
}

// The index of a row is the test parameter, and its name becomes part of the test name, so names
// must be unique and made of letters and digits. Where a count is expected it follows from the
// sources: in EarlierSplitLeftBeside, 5 lines at 2 a file replace p1 to p3 of twelve old files,
// which leaves the 9 from p4 to p12. The ends of that range are in number order; as text, p12
// would come before p4.
const ShellCase kCases[] = {
    // ---- standard output and input ----
    {"NoOutputIsStandardOutput", {"merge", "a.txt", "b.txt"}, "",
     Lf({"b@y.com", "A@x.com", "a@X.com", "", "c@qq.com", "z@QQ.com", "b@Y.COM"}), 0,
     "quillon-cli: merge: 7 lines read, 7 lines written to standard output\n", {}},
    {"DashOutputIsStandardOutput", {"sort", "-o", "-", "b.txt"}, "", Lf({"b@Y.COM", "z@QQ.com"}), 0,
     "2 lines written to standard output", {{"-", std::nullopt}}},
    {"DevStdoutIsStandardOutputAndAppends", {"merge", "-o", "/dev/stdout", "b.txt"}, "", Lf({"z@QQ.com", "b@Y.COM"}), 0,
     "2 lines written to standard output", {}, true},
    {"DashSourceIsStandardInput", {"merge", "-", "b.txt", "--eol", "lf"}, "x@y\r\nw@v", "x@y\nw@v\nz@QQ.com\nb@Y.COM\n", 0,
     "4 lines read", {{"-", std::nullopt}}},
    {"StandardInputIsReadOncePerRun", {"merge", "-", "b.txt", "-"}, "q@r\n", Lf({"q@r", "z@QQ.com", "b@Y.COM"}), 0,
     "3 lines read", {}},
    {"DevStdinIsStandardInput", {"merge", "/dev/stdin", "-"}, "q@r\n", Lf({"q@r"}), 0, "1 line read", {}, true},
    {"OutputFileStaysAFile", {"merge", "-o", "out.txt", "b.txt"}, "", "", 0, "2 lines written, 1 file written",
     {{"out.txt", Lf({"z@QQ.com", "b@Y.COM"})}}},

    // ---- strict sources ----
    {"MissingSourceFailsAndWritesNothing", {"merge", "-o", "old.txt", "a.txt", "missing.txt"}, "", "", 1,
     "quillon-cli: error: cannot read \"missing.txt\": No such file or directory; no file was changed\n",
     {{"old.txt", "old\r\n"}}},
    {"MissingSourceBeforeStandardOutput", {"merge", "a.txt", "-", "missing.txt"}, "x\n", "", 1,
     "cannot read \"missing.txt\": No such file or directory; nothing was written\n", {}},
    {"DeviceSourceFails", {"merge", "a.txt", "/dev/zero"}, "", "", 1,
     "cannot read \"/dev/zero\": not a regular file or a pipe", {}},
    {"DirectorySourceFails", {"sort", "-o", "old.txt", "folder", "a.txt"}, "", "", 1,
     "cannot read \"folder\": not a regular file or a pipe", {{"old.txt", "old\r\n"}}},
    {"SkipUnreadableWarnsAndGoesOn", {"merge", "--skip-unreadable", "missing.txt", "b.txt", "/dev/zero"}, "",
     Lf({"z@QQ.com", "b@Y.COM"}), 0,
     "quillon-cli: warning: skipped source \"missing.txt\": No such file or directory\n"
     "quillon-cli: warning: skipped source \"/dev/zero\": not a regular file or a pipe\n",
     {}},
    {"SkipUnreadableWithNothingReadFails", {"merge", "--skip-unreadable", "-o", "old.txt", "missing.txt"}, "", "", 1,
     "no source could be read; no file was changed", {{"old.txt", "old\r\n"}}},

    // ---- line ends ----
    {"EolLf", {"sort", "--eol", "lf", "rep.txt", "b.txt"}, "", "a\nb\nb\nb@Y.COM\nc\nc\nc\nz@QQ.com\n", 0, "", {}},
    {"EolLfToAFile", {"merge", "--eol=lf", "-o", "out.txt", "a.txt"}, "", "", 0, "",
     {{"out.txt", "b@y.com\nA@x.com\na@X.com\n\nc@qq.com\n"}}},
    {"EolCrlfGivesTheWindowsBytes", {"merge", "--eol", "crlf", "a.txt", "b.txt"}, "",
     Crlf({"b@y.com", "A@x.com", "a@X.com", "", "c@qq.com", "z@QQ.com", "b@Y.COM"}), 0, "", {}},
    {"EolCrlfToFiles", {"split", "--size", "4", "--eol=crlf", "-o", "s.txt", "a.txt", "b.txt"}, "", "", 0, "",
     {{"s1.txt", Crlf({"b@y.com", "A@x.com", "a@X.com", ""})}, {"s2.txt", Crlf({"c@qq.com", "z@QQ.com", "b@Y.COM"})}}},
    {"EolInAnyCase", {"merge", "--eol", "CrLf", "b.txt"}, "", Crlf({"z@QQ.com", "b@Y.COM"}), 0, "", {}},
    {"EolLfInCapitals", {"merge", "--eol=LF", "b.txt"}, "", Lf({"z@QQ.com", "b@Y.COM"}), 0, "", {}},
    {"EolOther", {"merge", "--eol", "cr", "b.txt"}, "", "", 2, "--eol takes lf or crlf, not \"cr\"", {}},

    // ---- dedupe --keep-order ----
    {"KeepOrder", {"dedupe", "--keep-order", "a.txt", "b.txt"}, "", Lf({"b@y.com", "A@x.com", "", "c@qq.com", "z@QQ.com"}),
     0, "quillon-cli: dedupe: 7 lines read, 5 lines written to standard output, 2 removed\n", {}},
    {"KeepOrderRemoved", {"dedupe", "--keep-order", "--removed", "rem.txt", "--eol", "lf", "-", "a.txt"}, "B@Y.com\n",
     "B@Y.com\nA@x.com\n\nc@qq.com\n", 0, "6 lines read, 4 lines written to standard output, 2 removed (written to \"rem.txt\"), 1 file written",
     {{"rem.txt", "b@y.com\na@X.com\n"}}},

    // ---- --removed ----
    {"SortedDedupeRemovedInOutputOrder", {"dedupe", "--removed", "rem.txt", "-o", "out.txt", "rep.txt"}, "", "", 0,
     "6 lines read, 3 lines written, 3 removed (written to \"rem.txt\"), 2 files written",
     {{"out.txt", Lf({"a", "b", "c"})}, {"rem.txt", Lf({"b", "c", "c"})}}},
    {"ExcludeRemoved", {"exclude", "--exclusion", "ex.txt", "--removed", "rem.txt", "a.txt", "b.txt"}, "",
     Lf({"A@x.com", "a@X.com", "", "z@QQ.com"}), 0, "3 removed (written to \"rem.txt\")",
     {{"rem.txt", Lf({"b@y.com", "c@qq.com", "b@Y.COM"})}}},
    {"DeleteRemovedToStandardOutput", {"delete", "--keyword", "qq", "--removed", "-", "-o", "out.txt", "a.txt", "b.txt"}, "",
     Lf({"c@qq.com", "z@QQ.com"}), 0, "2 removed (written to standard output), 1 file written",
     {{"out.txt", Lf({"b@y.com", "A@x.com", "a@X.com", "", "b@Y.COM"})}}},
    {"RemovedNotWhenTheRunFails", {"exclude", "--exclusion", "ex.txt", "--removed", "old.txt", "a.txt", "missing.txt"}, "", "",
     1, "cannot read", {{"old.txt", "old\r\n"}}},
    {"RemovedIsTheOutput", {"dedupe", "--removed", "-", "a.txt"}, "", "", 2, "--removed names the output itself", {}},
    {"RemovedOnlyWhereLinesAreRemoved", {"sort", "--removed", "rem.txt", "a.txt"}, "", "", 2,
     "option --removed does not apply to sort", {{"rem.txt", std::nullopt}}},

    // ---- split --by-domain ----
    {"SplitByDomain", {"split", "--by-domain", "-o", "d.csv", "a.txt", "b.txt", "odd.txt"}, "", "", 0,
     "quillon-cli: split: 11 lines read, 11 lines written, 6 files written\n",
     {{"d-y.com.txt", Lf({"b@y.com", "b@Y.COM"})},
      {"d-x.com.txt", Lf({"A@x.com", "a@X.com"})},
      {"d-qq.com.txt", Lf({"c@qq.com", "z@QQ.com"})},
      {"d-@nodomain.txt", Lf({"", "x@"})},
      {"d-mail.ex_mple.de.txt", Lf({"p@Mail.Ex mple.DE", "q@mail.ex/mple.de"})},
      {"d-_b.c.txt", Lf({"a@@b.c"})},
      {"d.csv", std::nullopt}}},
    {"SplitByDomainAndSize", {"split", "--by-domain", "--size", "3", "-o", "d.txt", "a.txt"}, "", "", 2,
     "split takes --size N or --by-domain, not both", {}},
    {"SplitNeedsAFile", {"split", "--by-domain", "-o", "-", "a.txt"}, "", "", 2,
     "split writes files named after OUTPUT: -o cannot be standard output", {}},
    {"SplitNeedsSizeOrDomain", {"split", "-o", "s.txt", "a.txt"}, "", "", 2, "split needs --size N or --by-domain", {}},

    // ---- messages ----
    {"OptionBeforeTreatment", {"-o", "out.txt", "sort", "a.txt"}, "", "", 2,
     std::string("quillon-cli: option \"-o\" stands before the treatment; ") + kTreatmentFirst + kTryHelp, {}, false, true},
    {"JoinedOutputBeforeTreatment", {"-oout.txt", "sort", "a.txt"}, "", "", 2,
     std::string("quillon-cli: option \"-oout.txt\" stands before the treatment; ") + kTreatmentFirst + kTryHelp,
     {{"out.txt", std::nullopt}}},
    {"UnknownOptionBeforeTreatment", {"--bogus", "sort", "a.txt"}, "", "", 2,
     std::string("unknown option \"--bogus\"; ") + kTreatmentFirst, {}},
    {"SizeTooLarge", {"split", "--size", "99999999999999999999", "-o", "s.txt", "a.txt"}, "", "", 2,
     "--size is too large: \"99999999999999999999\"; the largest is 9223372036854775807" + std::string(kTryHelp), {}},
    {"SizeLargest", {"split", "--size", "9223372036854775807", "-o", "s.txt", "b.txt"}, "", "", 0, "1 file written",
     {{"s1.txt", Lf({"z@QQ.com", "b@Y.COM"})}, {"s2.txt", std::nullopt}}},
    {"SizeTooSmall", {"split", "--size", "-99999999999999999999", "-o", "s.txt", "a.txt"}, "", "", 2,
     "--size must be 1 or more", {}},
    {"UsageErrorIsOneLine", {"merge", "--bogus", "a.txt"}, "", "", 2,
     std::string("quillon-cli: unknown option \"--bogus\"") + kTryHelp, {}, false, true},
    {"UnknownShortOption", {"merge", "-x", "a.txt"}, "", "", 2,
     std::string("quillon-cli: unknown option \"-x\"") + kTryHelp, {}, false, true},

    // ---- getopt_long's conventions ----
    {"OutputJoinedToItsLetter", {"merge", "-oout.txt", "b.txt"}, "", "", 0, "1 file written",
     {{"out.txt", Lf({"z@QQ.com", "b@Y.COM"})}}},
    {"QuietJoinedToOutput", {"merge", "-qoout.txt", "b.txt"}, "", "", 0, "", {{"out.txt", Lf({"z@QQ.com", "b@Y.COM"})}},
     false, true},
    {"LongOptionsByTheirBeginning", {"exclude", "--exc", "ex.txt", "--remo=rem.txt", "--ou", "out.txt", "a.txt"}, "", "",
     0, "2 files written",
     {{"out.txt", Lf({"A@x.com", "a@X.com", ""})}, {"rem.txt", Lf({"b@y.com", "c@qq.com"})}}},
    {"AmbiguousBeginning", {"merge", "--e", "lf", "a.txt"}, "", "", 2,
     std::string("quillon-cli: option \"--e\" is ambiguous: --exclusion, --eol") + kTryHelp, {}, false, true},
    {"AmbiguousBeginningWithAValue", {"clean", "--d=x", "a.txt"}, "", "", 2,
     "option \"--d\" is ambiguous: --digits, --drop-roles, --drop-disposable, --disposable-list", {}},
    {"BeginningOfAnOptionThatDoesNotApply", {"sort", "--key", "x", "a.txt"}, "", "", 2,
     "option --keyword does not apply to sort", {}},
    {"BeginningTakesNoValue", {"merge", "--prog=1", "a.txt"}, "", "", 2, "option --progress takes no value", {}},
    {"BeginningNeedsAValue", {"merge", "a.txt", "--out"}, "", "", 2, "option --output needs a value", {}},
    {"MemoryInDecimalMegabytes", {"sort", "--memory", "512MB", "rep.txt"}, "", Lf({"a", "b", "b", "c", "c", "c"}), 0,
     "6 lines written", {}},
    {"MemoryInMebibytes", {"dedupe", "--memory=2GiB", "rep.txt"}, "", Lf({"a", "b", "c"}), 0, "3 lines written", {}},
    {"MemoryAsAShareOfPhysicalMemory", {"sort", "--memory", "10%", "rep.txt"}, "", Lf({"a", "b", "b", "c", "c", "c"}), 0,
     "6 lines written", {}},
    {"MemoryShareAboveAll", {"sort", "--memory", "101%", "rep.txt"}, "", "", 2,
     "--memory must be a size of 1M or more, such as 512M or 2G: \"101%\"", {}},
    {"MemoryDecimalBelowTheLeast", {"sort", "--memory", "1MB", "rep.txt"}, "", "", 2,
     "--memory must be a size of 1M or more, such as 512M or 2G: \"1MB\"", {}},
    {"SeveralKeywords", {"delete", "--keyword", "qq", "-o", "out.txt", "--keyword", " x.COM", "a.txt", "b.txt"}, "", "", 0,
     "quillon-cli: delete: 7 lines read, 3 lines written, 4 removed, 1 file written (keywords \"QQ\", \"X.COM\")\n",
     {{"out.txt", Lf({"b@y.com", "", "b@Y.COM"})}}, false, true},
    {"SeveralKeywordsOneBlank", {"delete", "--keyword", " ", "--keyword", "y.com", "a.txt", "b.txt"}, "",
     Lf({"A@x.com", "a@X.com", "", "c@qq.com", "z@QQ.com"}), 0, "(keywords \"\", \"Y.COM\")", {}},
    {"SeveralExclusionFiles", {"exclude", "--exclusion", "ex.txt", "--exclusion=ex2.txt", "--removed", "rem.txt", "a.txt", "b.txt"},
     "", Lf({"", "z@QQ.com"}), 0, "5 removed",
     {{"rem.txt", Lf({"b@y.com", "A@x.com", "a@X.com", "c@qq.com", "b@Y.COM"})}}},
    {"OneOfSeveralExclusionFilesUnreadable", {"exclude", "--exclusion", "ex.txt", "--exclusion", "nope.txt", "-o", "old.txt", "a.txt"},
     "", "", 1,
     "quillon-cli: error: cannot read the exclusion file \"nope.txt\": No such file or directory; nothing written\n",
     {{"old.txt", "old\r\n"}}, false, true},
    {"OneOfSeveralExclusionFilesBlank", {"exclude", "--exclusion", "ex.txt", "--exclusion", " ", "a.txt"}, "", "", 2,
     "the exclusion path is blank", {}},

    // ---- quiet, and paths as they were typed ----
    {"QuietDropsTheSummary", {"merge", "-q", "b.txt"}, "", Lf({"z@QQ.com", "b@Y.COM"}), 0, "", {}, false, true},
    {"QuietDropsCleansCounts", {"clean", "--quiet", "--report", "r.tsv", "a.txt"}, "",
     Lf({"b@y.com", "A@x.com", "a@x.com", "c@qq.com"}), 0, "", {}, false, true},
    {"QuietKeepsWarnings", {"merge", "--quiet", "--skip-unreadable", "missing.txt", "b.txt"}, "", Lf({"z@QQ.com", "b@Y.COM"}),
     0, "quillon-cli: warning: skipped source \"missing.txt\": No such file or directory\n", {}, false, true},
    {"QuietKeepsErrors", {"merge", "-q", "a.txt", "./missing.txt"}, "", "", 1,
     "quillon-cli: error: cannot read \"./missing.txt\": No such file or directory; nothing was written\n", {}, false, true},
    {"WriteErrorNamesTheOutputAsTyped", {"merge", "-o", "no/../out.txt", "a.txt"}, "", "", 1,
     "quillon-cli: error: cannot write \"no/../out.txt\": No such file or directory; no file was changed\n",
     {{"out.txt", std::nullopt}}, false, true},
    {"SplitErrorNamesItsFileAsTyped", {"split", "--size", "3", "-o", "./folder/x/p.txt", "a.txt"}, "", "", 1,
     "quillon-cli: error: cannot write \"./folder/x/p1.txt\": No such file or directory; no file was changed\n", {},
     false, true},
    {"SpillFolderAsTyped", {"sort", "--memory", "1M", "--temp-dir", "none/x", "-o", "new.txt", "big.txt"}, "", "", 1,
     "quillon-cli: error: cannot write \"none/x\": No such file or directory;", {{"new.txt", std::nullopt}}, false, false,
     {{"big.txt", Spillable()}}},

    // ---- split: digits, and the files of an earlier split ----
    {"SplitDigits", {"split", "--size", "2", "--digits", "3", "-o", "p.txt", "a.txt"}, "", "", 0,
     "quillon-cli: split: 5 lines read, 5 lines written, 3 files written\n",
     {{"p001.txt", Lf({"b@y.com", "A@x.com"})}, {"p002.txt", Lf({"a@X.com", ""})}, {"p003.txt", Lf({"c@qq.com"})},
      {"p1.txt", std::nullopt}, {"p004.txt", std::nullopt}},
     false, true},
    {"SplitDigitsFewerThanTheNumber", {"split", "--size", "1", "--digits=1", "-o", "p.txt", "a.txt"}, "", "", 0,
     "5 files written", {{"p1.txt", Lf({"b@y.com"})}, {"p5.txt", Lf({"c@qq.com"})}}},
    {"SplitDigitsZero", {"split", "--size", "2", "--digits", "0", "-o", "p.txt", "a.txt"}, "", "", 2,
     "--digits must be a whole number from 1 to 19: \"0\"", {}},
    {"SplitDigitsTooMany", {"split", "--size", "2", "--digits", "20", "-o", "p.txt", "a.txt"}, "", "", 2,
     "--digits must be a whole number from 1 to 19: \"20\"", {}},
    {"SplitDigitsNotByDomain", {"split", "--by-domain", "--digits", "2", "-o", "p.txt", "a.txt"}, "", "", 2,
     "option --digits does not apply to split --by-domain", {}},
    {"SplitDigitsOnlySplit", {"merge", "--digits", "2", "a.txt"}, "", "", 2, "option --digits does not apply to merge", {}},
    {"EarlierSplitLeftBeside", {"split", "--size", "2", "-o", "p.txt", "a.txt"}, "", "", 0,
     "quillon-cli: warning: 9 numbered files of an earlier split remain beside the new ones, "
     "\"p4.txt\" to \"p12.txt\"; they are not part of this split\n"
     "quillon-cli: split: 5 lines read, 5 lines written, 3 files written\n",
     {{"p3.txt", Lf({"c@qq.com"})}, {"p4.txt", "old 4\n"}, {"p12.txt", "old 12\n"}}, false, true, EarlierParts(1, 12)},
    {"EarlierSplitOneLeft", {"split", "--size", "2", "-q", "-o", "folder/p.csv", "a.txt"}, "", "", 0,
     "quillon-cli: warning: the numbered file \"folder/p4.txt\" of an earlier split remains beside the "
     "new ones; it is not part of this split\n",
     {{"folder/p4.txt", "old 4\n"}}, false, true, EarlierParts(1, 4, "folder/")},
    {"EarlierSplitOtherwisePadded", {"split", "--size", "2", "--digits", "2", "-q", "-o", "p", "a.txt"}, "", "", 0,
     "quillon-cli: warning: 5 numbered files of an earlier split remain beside the new ones, "
     "\"p1.txt\" to \"p5.txt\"; they are not part of this split\n",
     {{"p01.txt", Lf({"b@y.com", "A@x.com"})}, {"p1.txt", "old 1\n"}}, false, true, EarlierParts(1, 5)},
    {"EarlierSplitAllReplaced", {"split", "--size", "2", "-o", "p.txt", "a.txt"}, "", "", 0,
     "quillon-cli: split: 5 lines read, 5 lines written, 3 files written\n", {{"p3.txt", Lf({"c@qq.com"})}}, false, true,
     EarlierParts(1, 3)},
    {"EarlierSplitNotWhenTheRunFails", {"split", "--size", "2", "-o", "p.txt", "a.txt", "missing.txt"}, "", "", 1,
     "quillon-cli: error: cannot read \"missing.txt\": No such file or directory; no file was changed\n",
     {{"p1.txt", "old 1\n"}}, false, true, EarlierParts(1, 5)},
};

// The parameter is a pair: the index of a row in kCases and the way to run it. GoogleTest builds a
// new fixture for each pair, so each run has a folder of its own and cannot see the files of
// another.
class ShellTable : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    // How the run is made.
    enum Via { InProcess = 0, AppendedFile = 1, Pipe = 2 };

    void SetUp() override {
        d.Write("a.txt", kA);
        d.Write("b.txt", kB);
        d.Write("rep.txt", kRepeats);
        // The spelling differs in case from the sources, so excluding these lines also shows that
        // case is ignored: 3 of the 7 lines of a.txt and b.txt go.
        d.Write("ex.txt", "B@Y.com\nc@qq.com\n");
        // Repeats one line of ex.txt and adds one in other letters. With both exclusion files 5 of
        // the 7 lines go, and the shared line is not counted twice.
        d.Write("ex2.txt", "A@X.COM\r\nc@qq.com\n");
        // The CRLF matters: rows whose run must fail name this file as an output and expect these
        // very bytes afterwards, so even a rewrite with other line ends would show.
        d.Write("old.txt", "old\r\n");
        // Awkward domains for split --by-domain. A blank and a slash both become an underscore in
        // the file name and capitals become small, so the first and third lines share one file.
        // Nothing after the @ counts as no domain, and the domain starts after the first @, so a
        // second one becomes an underscore.
        d.Write("odd.txt", "p@Mail.Ex mple.DE\r\nx@\r\nq@mail.ex/mple.de\r\na@@b.c\r\n");
        // Serves as a source that is no regular file, and as a place for outputs below the working
        // folder.
        d.MakeDir("folder");
        // Standard input goes through a file in each way of running: opened as a descriptor in
        // process, or fed through cat in the shell.
        d.Write("in.txt", Case().input);
        d.Write("log.txt", kLogBefore);
        // Written last, so that a row may also replace one of the common files above.
        for (const auto& [name, bytes] : Case().before) d.Write(name, bytes);
    }

    const ShellCase& Case() const { return kCases[std::get<0>(GetParam())]; }

    // The run's status and standard error; standard output lands in log.txt.
    std::pair<int, std::string> Run(Via via) const {
        const ShellCase& c = Case();
        if (via == InProcess) {
            // The names in a row are relative, and the working folder belongs to the whole
            // process. It is kept here and restored after the run, or later tests would start in a
            // folder that is gone once the fixture ends.
            char cwd[4096];
            EXPECT_NE(::getcwd(cwd, sizeof cwd), nullptr);
            EXPECT_EQ(::chdir(d.Path().c_str()), 0);
            const int in = ::open("in.txt", O_RDONLY | O_CLOEXEC);
            // Without O_CREAT or O_TRUNC the file must exist already, which SetUp sees to, and its
            // earlier line stays. O_APPEND puts each write at the end, as `>>` does in the shell.
            const int out = ::open("log.txt", O_WRONLY | O_APPEND | O_CLOEXEC);
            // A copy, since argv needs pointers to writable characters and the table is const. The
            // pointers are taken only after the program name is inserted, because the insertion
            // moves the strings.
            std::vector<std::string> args = c.args;
            args.insert(args.begin(), "quillon-cli");
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            // argv ends with a null pointer, as it does for main; the count passed to RunCli
            // leaves it out.
            argv.push_back(nullptr);
            std::ostringstream help, err;
            // The null pointer means there is no stop flag for this run. The lines go to the
            // descriptor `out`, not to the stream `help`, which must therefore stay empty.
            const int code = cli::RunCli(static_cast<int>(args.size()), argv.data(), help, err, nullptr, {in, out});
            ::close(in);
            ::close(out);
            EXPECT_EQ(::chdir(cwd), 0);
            EXPECT_EQ(help.str(), "");
            return {code, err.str()};
        }
        // With pipefail the pipeline reports the rightmost status that is not 0. Without it the
        // Pipe way would return the status of the closing cat, and a row that expects 2 would see
        // 0. It is a bash option, hence bash rather than the plain sh that std::system starts.
        std::string command = "cd '" + d.Path() + "' && set -o pipefail && cat in.txt | '" QUILLON_CLI_EXE "'";
        for (const std::string& a : c.args) command += " '" + a + "'";
        // The redirection of standard error stands before the last pipe, so it covers the tool and
        // not the cat behind it. Both ways append, so the earlier line in log.txt has to survive.
        command += via == AppendedFile ? " 2>err.txt >>log.txt" : " 2>err.txt | cat >>log.txt";
        const int status = std::system(("bash -c \"" + command + "\"").c_str());
        // A shell ended by a signal gives -1, which no row expects, so it cannot be taken for an
        // exit status.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(d / "err.txt").value_or("")};
    }

    TempDir d;
};

TEST_P(ShellTable, GivesItsBytesAndStatus) {
    const ShellCase& c = Case();
    const auto via = static_cast<Via>(std::get<1>(GetParam()));
    if (c.processOnly && via == InProcess) GTEST_SKIP() << "names the process's own descriptors";
    const auto [code, err] = Run(via);
    EXPECT_EQ(code, c.status) << err;
    std::string part = c.errPart;
    for (std::size_t at; (at = part.find("{d}")) != std::string::npos;) part.replace(at, 3, d.Path());
    // A whole comparison also shows that nothing else was said, such as a summary in a quiet run
    // or a second line after a usage error.
    if (c.wholeErr)
        EXPECT_EQ(err, part);
    else
        EXPECT_NE(err.find(part), std::string::npos) << err;
    // One comparison checks three things: the earlier line is still there, the new bytes follow
    // it, and nothing comes after them. A failing row with an empty output must leave just the
    // earlier line.
    EXPECT_EQ(ReadFile(d / "log.txt"), kLogBefore + c.output);
    // A row's nullopt equals what ReadFile gives for a file that is not there, so the same
    // comparison checks both contents and absence.
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(ReadFile(d / name), bytes) << name;
    // Holds for rows that fail as well: a run must take its temporary files away whether or not it
    // delivered an output.
    EXPECT_TRUE(TempLeftovers(d).empty());
}

std::string ShellCaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    // In the order of the values of Via, by which it is indexed; a change to one needs the same
    // change to the other. A name comes out as EolLf_Pipe, which can be used as a test filter.
    static const char* const kVia[] = {"InProcess", "AppendedFile", "Pipe"};
    return std::string(kCases[std::get<0>(info.param)].name) + "_" + kVia[std::get<1>(info.param)];
}

// Pairs each row with each of the three ways. Range leaves out its end, so 0 to 3 gives 0, 1 and
// 2, and a row added to kCases is run in all of them without a change here.
INSTANTIATE_TEST_SUITE_P(All, ShellTable,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kCases))),
                                            ::testing::Range(0, 3)),
                         ShellCaseName);

// ---- pipes by name ----

int Bash(const std::string& script) {
    // The script stands between single quotes, so the sh that std::system starts passes $ and
    // double quotes on to bash untouched. The script itself must hold no single quote, which is
    // why the tests below write double quotes. A signal gives -1, as in Run.
    const int status = std::system(("bash -c '" + script + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ShellPipes, ProcessSubstitutionAndFifosAreReadAsStreams) {
    TempDir d;
    d.Write("a.txt", kA);
    const std::string exe = QUILLON_CLI_EXE;
    // <(...) is /dev/fd/N, a pipe; a FIFO whose writer comes late is waited for.
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    // A list ended by & runs in a subshell, so its cd does not move the main shell, which needs
    // one of its own. The writer sleeps first so that the tool reaches the FIFO before there is
    // anything in it, and wait collects the writer before the files are read.
    EXPECT_EQ(Bash("cd " + d.Path() + " && (sleep 0.2; printf \"f@g\\n\" >fifo) & cd " + d.Path() + " && " + exe +
                   " dedupe --keep-order -o out.txt <(cat a.txt) fifo 2>err.txt; wait"),
              0)
        << ReadFile(d / "err.txt").value_or("");
    // Five lines come from a.txt and one from the FIFO. The third line repeats the second but for
    // case and is the one removed, so 6 read give 5 written, in the order of the sources.
    EXPECT_EQ(ReadFile(d / "out.txt"), Lf({"b@y.com", "A@x.com", "", "c@qq.com", "f@g"}));
    EXPECT_EQ(ReadFile(d / "err.txt"), "quillon-cli: dedupe: 6 lines read, 5 lines written, 1 removed, 1 file written\n");
}

TEST(ShellPipes, AFifoAsOutputIsWrittenInPlace) {
    TempDir d;
    d.Write("rep.txt", kRepeats);
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    const std::string exe = QUILLON_CLI_EXE;
    // Opening a FIFO to write waits for a reader, so the tool runs in the background while cat
    // reads. The final wait lets the tool finish err.txt before the test looks at it.
    EXPECT_EQ(Bash("cd " + d.Path() + " && " + exe + " sort --eol lf -o fifo rep.txt 2>err.txt & cd " + d.Path() +
                   " && cat fifo >got.txt; wait"),
              0);
    EXPECT_EQ(ReadFile(d / "got.txt"), "a\nb\nb\nc\nc\nc\n");
    // The FIFO is not counted as a file written: the summary lacks the "1 file written" that a
    // regular output gets.
    EXPECT_EQ(ReadFile(d / "err.txt"), "quillon-cli: sort: 6 lines read, 6 lines written\n");
    EXPECT_TRUE(Exists(d / "fifo"));
    // That the name exists is not enough: a temporary file renamed over it would leave a regular
    // file under the same name. The file type shows that the tool wrote into the FIFO itself.
    struct stat st;
    ASSERT_EQ(::stat((d / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO stays a FIFO";
}

// A run stopped while it waits on a pipe that never ends writes nothing.
TEST(ShellPipes, AStopWhileWaitingOnAPipeWritesNothing) {
    TempDir d;
    // Nobody opens this FIFO for writing, so no data and no end of input can come; only the stop
    // flag can end the run.
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    std::atomic<bool> stop{false};
    // The flag is raised from a second thread because RunCli holds this one until it returns. The
    // delay gives the run time to reach the FIFO first.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    // Unlike in the table tests there is no log.txt yet, so it is created here. It then reads as
    // an empty string at the end, not as a missing file.
    const int out = ::open((d / "log.txt").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::string a0 = "quillon-cli", a1 = "merge", a2 = d / "fifo";
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    std::ostringstream help, err;
    const int code = cli::RunCli(3, argv, help, err, &stop, {0, out});
    // Joined before the checks: the thread uses `stop` by reference, and a std::thread destroyed
    // while still joinable ends the program.
    stopper.join();
    ::close(out);
    EXPECT_EQ(code, cli::kExitInterrupted);
    EXPECT_EQ(err.str(), "quillon-cli: interrupted; nothing written\n");
    EXPECT_EQ(ReadFile(d / "log.txt"), "");
}

// Compressed sources are read as their text, in a pipe as in a file, and
// the exclusion file may be any stream the sources may be: a process
// substitution, standard input, a FIFO, compressed or not.
TEST(ShellPipes, CompressedSourcesAndStreamedExclusionFiles) {
    TempDir d;
    d.Write("a.txt", "b@y.com\nA@x.com\nc@qq.com\n");
    d.Write("ex.txt", "c@QQ.com\n");
    // The -k option keeps the plain files, which some of the commands still read. This needs gzip
    // and zstd on the path; without them the test stops here.
    ASSERT_EQ(Bash("cd " + d.Path() + " && gzip -k a.txt && zstd -q a.txt -o a.zst && gzip -k ex.txt && mkfifo exfifo"), 0);
    // The commands name the tool plainly, and the loop puts the path of the built binary in its
    // place. The tool comes last in each, since the redirections added at the end apply to the
    // last command of the line.
    const struct {
        const char* command;
        const char* output;
    } cases[] = {
        {"quillon-cli sort --eol lf a.txt.gz", "A@x.com\nb@y.com\nc@qq.com\n"},
        {"cat a.zst | quillon-cli merge --eol lf - a.txt.gz", "b@y.com\nA@x.com\nc@qq.com\nb@y.com\nA@x.com\nc@qq.com\n"},
        {"quillon-cli exclude --eol lf --exclusion <(cat ex.txt) a.txt", "b@y.com\nA@x.com\n"},
        {"quillon-cli exclude --eol lf --exclusion ex.txt.gz a.zst", "b@y.com\nA@x.com\n"},
        {"zcat ex.txt.gz | quillon-cli exclude --eol lf --exclusion - a.txt", "b@y.com\nA@x.com\n"},
        {"(cat ex.txt >exfifo &) ; quillon-cli exclude --eol lf --exclusion exfifo a.txt", "b@y.com\nA@x.com\n"},
    };
    const std::string exe = QUILLON_CLI_EXE;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::string command = c.command;
        // The 11 is the length of "quillon-cli". The search goes on behind the inserted path,
        // because that path may itself contain the name and would otherwise be replaced again and
        // again.
        for (std::size_t at = 0; (at = command.find("quillon-cli", at)) != std::string::npos; at += exe.size())
            command.replace(at, 11, exe);
        ::unlink((d / "got.txt").c_str());
        EXPECT_EQ(Bash("cd " + d.Path() + " && " + command + " >got.txt 2>err.txt"), 0)
            << ReadFile(d / "err.txt").value_or("");
        EXPECT_EQ(ReadFile(d / "got.txt"), c.output);
    }
    // A damaged compressed source is a read failure that names it.
    ASSERT_EQ(Bash("cd " + d.Path() + " && head -c 20 a.txt.gz >cut.gz"), 0);
    EXPECT_EQ(Bash("cd " + d.Path() + " && " + exe + " merge cut.gz >got.txt 2>err.txt"), 1);
    EXPECT_NE(ReadFile(d / "err.txt")->find("cut.gz\": gzip data are damaged or cut short"), std::string::npos)
        << *ReadFile(d / "err.txt");
}

// Treatments that read and write line by line write a stream output as
// they go: a line read from a pipe that then waits comes out before the
// pipe gives more (`tail -f log | quillon-cli delete --keyword x -`). The
// reader below takes the first line while the writer still holds the
// input open; a tool that held its output would leave it waiting until
// `timeout` ends it, with nothing.
TEST(ShellPipes, LinesComeOutAsTheyAreRead) {
    // Sort and plain dedupe are not here: they write in sorted order, so their first line is not
    // known until the last one is read. With --keep-order dedupe can decide on each line as it
    // comes.
    const char* const treatments[] = {"merge", "delete --keyword zz", "exclude --exclusion ex.txt",
                                      "dedupe --keep-order", "clean"};
    for (const char* treatment : treatments) {
        SCOPED_TRACE(treatment);
        TempDir d;
        d.Write("ex.txt", "zz@x.com\n");
        // Both sides open `in` before `out`. Opening a FIFO waits for the other end, so with the
        // orders crossed each would wait for the other. The tool starts before descriptor 3 exists
        // and so does not inherit it; otherwise closing 3 would not end its input, as the tool
        // would hold the writing end itself. Status 9 marks a failed setup.
        const std::string script = "cd " + d.Path() + " || exit 9; mkfifo in out || exit 9; (" QUILLON_CLI_EXE " " +
                                   treatment +
                                   " - <in >out 2>err.txt; echo $? >status.txt) & exec 3>in 4<out;"
                                   " echo a@x.com >&3; timeout 20 head -n 1 <&4 >first.txt;"
                                   " echo b@y.com >&3; exec 3>&-; cat <&4 >rest.txt; wait";
        EXPECT_EQ(Bash(script), 0) << script;
        // The second line is sent only after head has ended, so this file can hold the first line
        // only if the tool let it out while its input was still open.
        EXPECT_EQ(ReadFile(d / "first.txt"), "a@x.com\n");
        EXPECT_EQ(ReadFile(d / "rest.txt"), "b@y.com\n");
        // The script's own status comes from its final wait, so the tool's status is kept in a
        // file by the subshell that ran it.
        EXPECT_EQ(ReadFile(d / "status.txt"), "0\n") << ReadFile(d / "err.txt").value_or("");
    }
}

// A reader that stops early ends a flowing run as it ends cat: by SIGPIPE;
// with SIGPIPE ignored, by an error that tells how far it got. A source
// that fails after lines went out says that the output is incomplete.
TEST(ShellPipes, AnOutputCutShortSaysHowFarItGot) {
    TempDir d;
    d.Write("big.txt", Numbered(300000, "\n"));  // more than a pipe holds
    d.Write("a.txt", "b@y.com\n");
    ASSERT_EQ(Bash("cd " + d.Path() + " && gzip -k a.txt && head -c 20 a.txt.gz >cut.gz"), 0);
    const std::string cd = "cd " + d.Path() + " && ";
    // PIPESTATUS[0] is the status of the tool, not of head. Bash reports a command ended by a
    // signal as 128 plus its number, so with SIGPIPE at 13 this is 141. The explicit exit turns it
    // into a normal exit status that Bash can return.
    EXPECT_EQ(Bash(cd + QUILLON_CLI_EXE " merge big.txt 2>err.txt | head -n 1 >first.txt; exit ${PIPESTATUS[0]}"),
              128 + SIGPIPE);
    EXPECT_EQ(ReadFile(d / "first.txt"), "a0@d0.com\n");
    // An ignored signal stays ignored in the programs a shell starts. The write then fails with an
    // error instead of ending the process, so the tool can report it and exit with 1.
    EXPECT_EQ(Bash(cd + "trap \"\" PIPE; " QUILLON_CLI_EXE " merge big.txt 2>err.txt | head -n 1 >first.txt; "
                        "exit ${PIPESTATUS[0]}"),
              1);
    const std::string err = ReadFile(d / "err.txt").value_or("");
    // rfind from position 0 tests the beginning only. The count that follows depends on how much
    // the pipe took before head left, so it cannot be fixed here.
    EXPECT_EQ(err.rfind("quillon-cli: error: standard output was closed by its reader after ", 0), 0u) << err;
    // The sources are read in order, so lines of big.txt are already in out.txt when cut.gz fails.
    // For a stream that cannot be taken back, unlike a named output, which a failed run leaves as
    // it was.
    EXPECT_EQ(Bash(cd + QUILLON_CLI_EXE " merge big.txt cut.gz >out.txt 2>err.txt"), 1);
    const std::string cut = ReadFile(d / "err.txt").value_or("");
    const std::string out = ReadFile(d / "out.txt").value_or("");
    // The expected number is counted from the file itself, so the message must agree with what
    // really arrived, not with what was read or was still held in a buffer.
    const auto lines = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
    EXPECT_GT(lines, 0u);
    EXPECT_NE(cut.find("cut.gz\": gzip data are damaged or cut short"), std::string::npos) << cut;
    EXPECT_NE(cut.find("output incomplete: " + std::to_string(lines) + " lines were written before the failure"),
              std::string::npos)
        << cut;
}

// A standard stream closed by the caller (`>&-`, `<&-`) is an error when
// the run needs it, not the null device that holds its place: the lines
// would go nowhere, or none would come, and the run would pass for done.
TEST(ShellPipes, AClosedStandardStreamThatTheRunNeedsIsAnError) {
    // Which stream is needed depends on the arguments. With -o and no "-" source neither is, so
    // that row succeeds with both closed; with --removed - standard output is needed although the
    // lines kept go to a file.
    const struct {
        const char* args;
        const char* redirections;
        int status;
        const char* errPart;
        const char* log;  // what log.txt holds afterwards
    } cases[] = {
        {"merge a.txt", ">&-", 1, "quillon-cli: error: standard output is closed; nothing was read or written\n", ""},
        {"dedupe --removed - -o out.txt a.txt", ">&-", 1, "standard output is closed", ""},
        {"merge -", "<&- >>log.txt", 1, "quillon-cli: error: standard input is closed; nothing was read or written\n",
         ""},
        {"merge -o out.txt a.txt", ">&- <&-", 0, "1 file written", ""},
        {"merge a.txt", "2>&- >>log.txt", 0, "", "b@y.com\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.redirections);
        TempDir d;
        d.Write("a.txt", "b@y.com\n");
        // Created empty, so that it reads as an empty string also in rows that do not redirect to
        // it.
        d.Write("log.txt", "");
        // Standard error goes to a file unless the row deals with it itself. Redirections are
        // applied from left to right, so adding one after the row's `2>&-` would open the stream
        // again and undo the case.
        const int status = Bash("cd " + d.Path() + " && " QUILLON_CLI_EXE " " + c.args + " " + c.redirections +
                                (std::string(c.redirections).find("2>") == std::string::npos ? " 2>err.txt" : ""));
        EXPECT_EQ(status, c.status);
        // In the row that closes standard error there is no err.txt. It counts as empty text, in
        // which the row's empty errPart is found.
        const std::string err = ReadFile(d / "err.txt").value_or("");
        EXPECT_NE(err.find(c.errPart), std::string::npos) << err;
        EXPECT_EQ(ReadFile(d / "log.txt"), c.log);
        // The failure must come before any output is opened: the row with -o out.txt may not leave
        // even an empty file behind.
        if (c.status != 0) {
            EXPECT_FALSE(Exists(d / "out.txt"));
        }
    }
}

TEST(ShellHelp, SaysWhatTheShellUserNeeds) {
    std::string a0 = "quillon-cli", a1 = "--help";
    char* argv[] = {a0.data(), a1.data(), nullptr};
    std::ostringstream out, err;
    // Called without a stop flag or descriptors, which have defaults. Help goes to the stream
    // given for it, so it can be read here without redirecting standard output.
    EXPECT_EQ(cli::RunCli(2, argv, out, err), 0);
    const std::string help = out.str();
    // Some parts run across a line break and include the indent of the next line, so wrapping or
    // indenting the help text differently fails this test even if the words stay the same.
    for (const char* part : {"\".txt\"", "compared\n           with their blanks", "byte-order mark stays part of the first line",
                             "--keep-order", "--removed FILE", "--by-domain", "--eol lf|crlf", "--skip-unreadable",
                             "A SOURCE \"-\" is standard input", "| quillon-cli", "single line is\n                           held whole"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

}  // namespace
