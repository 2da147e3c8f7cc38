// quillon-cli, in process through cli::RunCli, and once as a process: every
// treatment, every exit path, the summary and warning lines.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "Terminal.h"
#include "TidyTestUtil.h"
#include "quillon/cli/Cli.h"

using namespace testsupport;

namespace {

// What one in-process run leaves behind: the value RunCli returned and everything it wrote to its
// two streams, kept apart so that a test can say which stream a text went to.
struct CliRun {
    int code;
    std::string out, err;
};

// Takes the arguments by value because argv needs writable char pointers into strings that outlive
// the call. The program name goes in first: a later insert could move the strings and leave the
// collected pointers dangling. The closing null is not counted in argc, so {"merge", "-o"} gives
// an argc of 3 and an argv of 4 entries.
CliRun Cli(std::vector<std::string> args, const std::atomic<bool>* interrupted = nullptr) {
    args.insert(args.begin(), "quillon-cli");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    // Standard input a terminal: a command line without a SOURCE is a
    // usage error, not a read of the runner's input.
    const int code =
        cli::RunCli(static_cast<int>(args.size()), argv.data(), out, err, interrupted, {.in = Terminal()});
    return {code, out.str(), err.str()};
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A usage error: exit 2, and on stderr one line that holds the message
// and says where the help is.
void ExpectUsage(const CliRun& r, const std::string& message) {
    // Exit code 2 is kept for command lines that are refused. A run that starts and then fails
    // exits 1, so the code alone tells the two apart.
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Contains(r.err, message)) << r.err;
    // rfind with start position 0 can match only at the very beginning, so this is a starts-with
    // test that does not search the rest of the text.
    EXPECT_EQ(r.err.rfind("quillon-cli: ", 0), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with("; try 'quillon-cli --help'\n")) << r.err;
    // Together with the check that the text ends in a newline, a count of one proves that the
    // message is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and
// fresh copies of the two lists, and may overwrite them freely.
class CliTest : public ::testing::Test {
protected:
    // Must stay the first member: the initialisers below write into this folder, and members are
    // initialised in the order of their declaration.
    TempDir d;
    std::string a = d.Write("a.txt", "b@y.com\r\nA@x.com\na@X.com\r\n\r\nc@qq.com\r\n");
    std::string b = d.Write("b.txt", "z@QQ.com\rb@Y.COM");
    std::string out = d / "out.txt";
};

// ---- help and version ----

TEST_F(CliTest, HelpAndVersionGoToStdout) {
    for (const char* h : {"--help", "-h"}) {
        const auto r = Cli({h});
        EXPECT_EQ(r.code, 0);
        EXPECT_TRUE(Contains(r.out, "usage: quillon-cli group|sort|merge|dedupe|clean [options] SOURCE...")) << r.out;
        EXPECT_TRUE(Contains(r.out, "quillon-cli --help | --version"));
        EXPECT_TRUE(Contains(r.out, "--progress"));
        EXPECT_EQ(r.err, "");
    }
    const auto v = Cli({"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, std::string("quillon-cli ") + QUILLON_VERSION_TEXT + "\n");
    // Standing alone, by their beginnings too.
    EXPECT_EQ(Cli({"--he"}).out, Cli({"--help"}).out);
    EXPECT_EQ(Cli({"--vers"}).out, v.out);
    // Without a treatment before it, a bare double dash is refused. After a treatment it ends the
    // options, as a later test shows.
    ExpectUsage(Cli({"--"}), "unknown option \"--\"");
}

// "quillon-cli TREATMENT --help": that treatment's usage lines, its help
// and the options it takes, and no other's.
TEST_F(CliTest, TreatmentHelpShowsItsOwnOptionsOnly) {
    // Kept to prove below that a treatment's help is a text of its own and not the general help
    // printed again.
    const std::string general = Cli({"--help"}).out;
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) {
        SCOPED_TRACE(row.name);
        const std::string name(row.name);
        // The last spelling is an unfinished one: a beginning of the option's name is accepted
        // after a treatment as well as alone.
        for (const char* h : {"--help", "-h", "--hel"}) {
            const auto r = Cli({name, h});
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out, Cli({name, "--help"}).out);
        }
        const std::string help = Cli({name, "--help"}).out;
        EXPECT_EQ(help.rfind("usage: quillon-cli " + name + " ", 0), 0u) << help;
        EXPECT_NE(help, general);
        // Its help, joined as the text of the table is.
        std::string text(row.help);
        // The table's help may hold newlines where the printed help wraps differently. Both texts
        // are brought to single spaces before they are compared, so the check is on the words and
        // not on the layout.
        for (std::size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, " ");
        std::string shown = help;
        // The 12 characters replaced are the newline and the 11 spaces that indent a continuation
        // line. The two numbers belong together: if the indent of the help changes, the search
        // text and the length must both change.
        for (std::size_t at; (at = shown.find("\n           ")) != std::string::npos;) shown.replace(at, 12, " ");
        EXPECT_TRUE(Contains(shown, "\n  " + name + "  ")) << help;
        EXPECT_TRUE(Contains(shown, text)) << text;
        for (const tidy::TreatmentInfo& other : tidy::Treatments()) {
            if (other.name == row.name) continue;
            // The trailing space makes the name match as a whole word, so a usage line is found
            // only for exactly that treatment.
            EXPECT_FALSE(Contains(help, "quillon-cli " + std::string(other.name) + " "));
        }
        // Each option listed where it applies: "  --size N", "  -o, --output OUTPUT".
        const struct {
            tidy::Field field;
            const char* entry;
        } options[] = {
            {tidy::Field::SplitSize, "\n  --size N "}, {tidy::Field::SplitSize, "\n  --digits N "},
            {tidy::Field::ByDomain, "\n  --by-domain "}, {tidy::Field::KeepOrder, "\n  --keep-order "},
            {tidy::Field::Exclusion, "\n  --exclusion FILE "}, {tidy::Field::Keyword, "\n  --keyword TEXT "},
            {tidy::Field::Memory, "\n  --memory SIZE "}, {tidy::Field::Memory, "\n  --temp-dir DIR "},
            {tidy::Field::Removed, "\n  --removed FILE "}, {tidy::Field::FixDomains, "\n  --fix-domains "},
            {tidy::Field::DropRoles, "\n  --drop-roles "}, {tidy::Field::DropDisposable, "\n  --drop-disposable "},
            {tidy::Field::DisposableList, "\n  --disposable-list FILE "}, {tidy::Field::Report, "\n  --report FILE "},
            {tidy::Field::None, "\n  -o, --output OUTPUT "}, {tidy::Field::None, "\n  --eol lf|crlf "},
            {tidy::Field::None, "\n  -q, --quiet "}, {tidy::Field::None, "\n  --skip-unreadable "},
            {tidy::Field::None, "\n  -h, --help "},
        };
        // Comparing two truth values checks both directions at once: an entry that is missing
        // where it applies fails, and so does one that is shown where it does not.
        for (const auto& o : options)
            EXPECT_EQ(Contains(help, o.entry), o.field == tidy::Field::None || tidy::Has(row.fields, o.field))
                << o.entry << "\n" << help;
        for (std::size_t at = 0, end; at < help.size(); at = end + 1) {
            end = help.find('\n', at);
            // The length is counted without the newline, so a line of 79 characters still passes
            // and one of 80 fails.
            EXPECT_LE(end - at, 79u) << help.substr(at, end - at);
        }
    }
}

// The help lists every treatment of the treatment table with its help.
TEST_F(CliTest, HelpListsEveryTreatmentOfTheTable) {
    const std::string help = Cli({"--help"}).out;
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) {
        // When the help has no newline, find returns npos and substr then takes the whole text, so
        // one-line entries need no special case.
        const std::string_view firstLine = row.help.substr(0, row.help.find('\n'));
        // The newline and two spaces before the name tie the match to the start of a list entry,
        // so the same word inside another entry's description is not taken for it.
        const std::size_t at = help.find("\n  " + std::string(row.name) + " ");
        ASSERT_NE(at, std::string::npos) << row.name;
        // The match begins at the newline before the entry. One is added to step over it, and
        // taken off the length again, so that the result is the entry's line without either
        // newline.
        const std::string line = help.substr(at + 1, help.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(firstLine), std::string::npos) << line;
    }
}

// An option with a field of the request applies to the treatments whose
// row in the treatment table has that field, and to no other.
TEST_F(CliTest, OptionsApplyWhereTheTreatmentTableSays) {
    // One option as it would be typed, with a value if it takes one. The first element is always
    // the option's name, which the expected refusal is built from.
    struct FieldOption {
        tidy::Field field;
        std::vector<std::string> args;
    };
    const FieldOption options[] = {
        {tidy::Field::SplitSize, {"--size", "2"}}, {tidy::Field::ByDomain, {"--by-domain"}},
        {tidy::Field::Exclusion, {"--exclusion", "ex.txt"}}, {tidy::Field::Keyword, {"--keyword", "x"}},
        {tidy::Field::KeepOrder, {"--keep-order"}}, {tidy::Field::Removed, {"--removed", "r.txt"}},
        {tidy::Field::Memory, {"--memory", "2M"}}, {tidy::Field::Memory, {"--temp-dir", "/tmp"}},
        {tidy::Field::FixDomains, {"--fix-domains"}}, {tidy::Field::DropRoles, {"--drop-roles"}},
        {tidy::Field::DropDisposable, {"--drop-disposable"}},
        {tidy::Field::DisposableList, {"--disposable-list", "own.txt"}}, {tidy::Field::Report, {"--report", "r.tsv"}},
    };
    for (const tidy::TreatmentInfo& row : tidy::Treatments())
        for (const FieldOption& option : options) {
            std::vector<std::string> args{std::string(row.name)};
            args.insert(args.end(), option.args.begin(), option.args.end());
            const auto r = Cli(args);  // no source: never runs
            const std::string refusal = "option " + option.args[0] + " does not apply to " + std::string(row.name);
            // The message has to decide here, since the exit code is 2 either way. For example,
            // "merge --size 2" must be refused because of the option, while "split --size 2" must
            // get past that check and fail for another reason.
            EXPECT_EQ(Contains(r.err, refusal), !tidy::Has(row.fields, option.field)) << row.name << " " << r.err;
            EXPECT_EQ(r.code, 2);
        }
}

// clean's options reach the run, and its summary counts each reason.
TEST_F(CliTest, CleanTakesItsOptionsAndCountsItsReasons) {
    // One line for each outcome: the first is trimmed and its domain lowered, the second loses its
    // quotes but is then dropped, the third loses its prefix and has its domain corrected, the
    // fourth is a role address, and the last has no "@".
    const std::string dirty = d.Write("dirty.txt", " A@X.com \r\n\"b@y.COM\"\r\nmailto:c@gmial.com\r\ninfo@z.com\r\nnope\r\n");
    const std::string own = d.Write("own.txt", "y.com\n");
    const std::string report = d / "report.tsv";
    const auto r = Cli({"clean", "--fix-domains", "--drop-roles", "--disposable-list", own, "--report", report, "--eol",
                        "lf", "-o", out, dirty});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(out), std::optional<std::string>("A@x.com\nc@gmail.com\n"));
    // The 2 files are the output and the report. The report counts as a written file too.
    EXPECT_TRUE(Contains(r.err, "clean: 5 lines read, 2 lines written, 3 removed, 2 files written\n")) << r.err;
    // A dropped line still counts the repairs made before it was dropped. The quoted address adds
    // to unwrapped, domain-case and disposable, which is why unwrapped is 3 although only 2 lines
    // count as changed.
    EXPECT_TRUE(Contains(r.err, "clean: 2 changed, 3 dropped: unwrapped 3, domain-case 2, fixed-domain 1, "
                                "invalid:no-at 1, role 1, disposable 1\n"))
        << r.err;
    const auto tsv = ReadFile(report);
    ASSERT_TRUE(tsv);
    // A row holds the line number in the source, the source path, the text as read, the text after
    // repair, and the reasons joined by commas. The number 3 is the line's place in the source,
    // not in the output, where it comes second.
    EXPECT_TRUE(Contains(*tsv, "3\t" + dirty + "\tmailto:c@gmial.com\tc@gmail.com\tunwrapped,fixed-domain\n")) << *tsv;
    ExpectUsage(Cli({"clean", "--report", out, "-o", out, dirty}), "--report names the output itself");
    ExpectUsage(Cli({"clean", "--removed", report, "--report", report, "-o", out, dirty}),
                "--report names the file of --removed");
    ExpectUsage(Cli({"clean", "--disposable-list", " ", "-o", out, dirty}), "the path of --disposable-list is blank");
}

// ---- line ends ----

// By default every line ends with LF; with --eol crlf the bytes are those
// the window writes (the engine's run of the window's request).
TEST_F(CliTest, LfByDefaultAndTheWindowsBytesWithEolCrlf) {
    const std::string ex = d.Write("ex.txt", "b@y.com\r\n");
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) {
        SCOPED_TRACE(row.name);
        // The same job is described twice, as a request to the engine and as a command line. A
        // treatment with a mandatory setting must get it in both, or the comparison below would be
        // of two different runs.
        tidy::RunRequest window = Request(row.treatment, {a, b}, d / "window.txt");
        std::vector<std::string> args{std::string(row.name), a, b};
        if (row.treatment == tidy::Treatment::Split) {
            // Seven lines in parts of three make three files of 3, 3 and 1 lines, the number of
            // parts the lambda below reads.
            window.splitSize = 3;
            args.insert(args.end(), {"--size", "3"});
        }
        if (row.treatment == tidy::Treatment::Exclude) {
            window.exclusionPath = ex;
            args.insert(args.end(), {"--exclusion", ex});
        }
        if (row.treatment == tidy::Treatment::Delete) {
            window.keyword = "qq";
            args.insert(args.end(), {"--keyword", "qq"});
        }
        ASSERT_EQ(tidy::Run(window).status, tidy::RunStatus::Done);
        auto written = [&](const std::string& output) {
            if (row.treatment != tidy::Treatment::Split) return ReadFile(output).value_or("<none>");
            const std::string stem = output.substr(0, output.size() - 4);
            std::string parts;
            for (int k = 1; k <= 3; ++k) parts += ReadFile(stem + std::to_string(k) + ".txt").value_or("<none>") + "|";
            return parts;
        };
        const std::string windowBytes = written(d / "window.txt");
        // Guards the comparison with LF below: if the engine's bytes held no CRLF, the conversion
        // would change nothing and the default could not be told from --eol crlf.
        ASSERT_NE(windowBytes.find("\r\n"), std::string::npos);

        std::vector<std::string> crlf = args;
        crlf.insert(crlf.end(), {"--eol", "crlf", "-o", d / "crlf.txt"});
        ASSERT_EQ(Cli(crlf).code, 0);
        EXPECT_EQ(written(d / "crlf.txt"), windowBytes);

        std::vector<std::string> lf = args;
        lf.insert(lf.end(), {"-o", d / "lf.txt"});
        ASSERT_EQ(Cli(lf).code, 0);
        std::string expected = windowBytes;
        // The expected LF bytes are derived from the CRLF ones, so the two runs may differ in
        // their line ends and in nothing else.
        for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.replace(at, 2, "\n");
        EXPECT_EQ(written(d / "lf.txt"), expected);
    }
}

// ---- usage errors (exit 2) ----

TEST_F(CliTest, UsageErrors) {
    ExpectUsage(Cli({}), "no treatment given");
    ExpectUsage(Cli({"shuffle", "-o", out, a}), "unknown treatment \"shuffle\"");
    ExpectUsage(Cli({"--bogus"}), "unknown option \"--bogus\"");
    ExpectUsage(Cli({"merge", "--bogus", "-o", out, a}), "unknown option \"--bogus\"");
    ExpectUsage(Cli({"split", "--size", "2", a}), "no output file given (-o OUTPUT)");
    ExpectUsage(Cli({"merge", "-o", "  ", a}), "the output path is blank");
    ExpectUsage(Cli({"merge", "-o", out, " ", ""}), "the source paths are blank");
    ExpectUsage(Cli({"merge", a, "-o"}), "option -o needs a value");
    // Given by its short name, the option is still reported by its long one.
    ExpectUsage(Cli({"merge", "-o", out, "-o", out, a}), "option --output given twice");
    ExpectUsage(Cli({"merge", "--size", "3", "-o", out, a}), "option --size does not apply to merge");
    ExpectUsage(Cli({"sort", "--keyword", "x", "-o", out, a}), "option --keyword does not apply to sort");
    ExpectUsage(Cli({"merge", "--progress=1", "-o", out, a}), "option --progress takes no value");
    // Stands after all the refused command lines, so it shows that none of them created the
    // output.
    EXPECT_FALSE(Exists(out));
}

// Two outputs of one run that name one file, by whatever spelling, link
// or hard link: a usage error before anything is read, every file as it
// was. (Written one after the other, the second would replace the first.)
TEST_F(CliTest, TwoOutputsThatNameOneFileAreAUsageError) {
    const std::string list = d.Write("list.txt", "a@x.com\r\nA@X.COM\r\nb@y.com\r\n");
    const std::string hard = d / "hard.txt";
    // A hard link is a second name for the same file with no path leading from one to the other.
    // Comparing resolved paths cannot find it, only the identity of the file can.
    ASSERT_EQ(::link(list.c_str(), hard.c_str()), 0);
    const std::string link = d / "link.txt";
    // The target is relative and is resolved from the folder of the link, not from the working
    // directory of the test.
    ASSERT_EQ(::symlink("list.txt", link.c_str()), 0);
    d.MakeDir("sub");
    const std::string fresh = d / "new.txt";  // not there yet
    const std::string toFresh = d / "to-new.txt";
    // This link dangles, since its target is never created here. The clash must therefore be found
    // without a file to look up.
    ASSERT_EQ(::symlink("new.txt", toFresh.c_str()), 0);
    // Each row is two spellings of one file. In the first five the file exists, in the last two it
    // does not, and the comparison has to work in both states.
    const struct {
        const char* what;
        std::string output, other;
    } spellings[] = {
        {"dot", list, d.Path() + "/./list.txt"},
        {"dot-dot", list, d / "sub/../list.txt"},
        {"double slash", list, d.Path() + "//list.txt"},
        {"symbolic link", list, link},
        {"hard link", list, hard},
        {"link to a file not there yet", fresh, toFresh},
        {"a file not there yet, respelt", fresh, d / "sub/../new.txt"},
    };
    // The treatments here that write a second file, each with what it needs to be a valid command
    // otherwise. With 7 spellings and 4 runs, 28 command lines are tried.
    const struct {
        std::vector<std::string> args;
        const char* option;
    } runs[] = {
        {{"dedupe"}, "--removed"},
        {{"exclude", "--exclusion", a}, "--removed"},
        {{"delete", "--keyword", "x"}, "--removed"},
        {{"clean"}, "--report"},
    };
    for (const auto& s : spellings) {
        for (const auto& run : runs) {
            SCOPED_TRACE(std::string(s.what) + ", " + run.args[0] + " " + run.option);
            std::vector<std::string> args = run.args;
            args.insert(args.end(), {"-o", s.output, run.option, s.other, list});
            ExpectUsage(Cli(args), std::string(run.option) + " names the output itself");
            // The list is the source in every run and the output in most, so unchanged bytes show
            // that the refusal came before any writing.
            EXPECT_EQ(ReadFile(list), "a@x.com\r\nA@X.COM\r\nb@y.com\r\n");
            EXPECT_FALSE(ReadFile(fresh));
        }
    }
    // Two names of one folder are not one file.
    EXPECT_EQ(Cli({"dedupe", "-o", list, "--removed", d / "sub/list.txt", list}).code, 0);
}

// Without a SOURCE, standard input is read, as filters read it, unless it
// is a terminal (here a file in its place); it is read once, so it is not both a source and an
// exclusion file.
TEST_F(CliTest, WithoutASourceStandardInputIsReadUnlessItIsATerminal) {
    // Each case gets its own descriptor, because reading moves the offset. This one is used by a
    // single run and so is read from the start.
    const int pipeIn = ::open(a.c_str(), O_RDONLY);
    // A null output stands for a run that must be refused and leave no file.
    struct {
        int in;
        int code;
        const char* output;  // what out.txt holds
    } cases[] = {{Terminal(), 2, nullptr}, {pipeIn, 0, "b@y.com\nA@x.com\na@X.com\n\nc@qq.com\n"}};
    for (const auto& c : cases) {
        ::unlink(out.c_str());
        // The helper above always passes a terminal as standard input, so argv is built by hand
        // here. The strings are named variables because argv needs writable characters that live
        // through the call.
        std::string a0 = "quillon-cli", a1 = "merge", a2 = "-o", a3 = out;
        char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
        std::ostringstream help, err;
        EXPECT_EQ(cli::RunCli(4, argv, help, err, nullptr, {.in = c.in}), c.code) << err.str();
        if (c.output) {
            EXPECT_EQ(ReadFile(out), c.output);
        } else {
            EXPECT_NE(err.str().find("no source file given"), std::string::npos) << err.str();
            EXPECT_FALSE(ReadFile(out));
        }
    }
    ::close(pipeIn);
    ExpectUsage(Cli({"exclude", "--exclusion", "-", "-o", out, "-"}),
                "standard input is read once: \"-\" names both a source and an exclusion file");
}

TEST_F(CliTest, SplitSizeMustBeAWholeNumberOfOneOrMore) {
    ExpectUsage(Cli({"split", "-o", out, a}), "split needs --size N");
    ExpectUsage(Cli({"split", "--size", "abc", "-o", out, a}), "--size is not a whole number: \"abc\"");
    ExpectUsage(Cli({"split", "--size", "1.5", "-o", out, a}), "--size is not a whole number: \"1.5\"");
    ExpectUsage(Cli({"split", "--size", "", "-o", out, a}), "--size is not a whole number");
    ExpectUsage(Cli({"split", "--size", "0", "-o", out, a}), "--size must be 1 or more: \"0\"");
    // A negative number is still a whole number, so it is refused for its range and not for its
    // form.
    ExpectUsage(Cli({"split", "--size=-3", "-o", out, a}), "--size must be 1 or more: \"-3\"");
    EXPECT_TRUE(TempLeftovers(d).empty());
    // The first part of a split to out.txt would be out1.txt, so this is the file to look for, not
    // out.txt.
    EXPECT_FALSE(Exists(d / "out1.txt"));
}

// An exclusion path names a file and cannot be blank, whereas a keyword of spaces is trimmed to
// nothing and matches no line: all five lines are kept and the run succeeds.
TEST_F(CliTest, ExclusionMustBeGivenAndNotBlankKeywordMayBeBlank) {
    ExpectUsage(Cli({"exclude", "-o", out, a}), "exclude needs --exclusion FILE");
    ExpectUsage(Cli({"exclude", "--exclusion", " \t", "-o", out, a}), "the exclusion path is blank");
    ExpectUsage(Cli({"delete", "-o", out, a}), "delete needs --keyword TEXT");
    const auto r = Cli({"delete", "--keyword", "  ", "-o", out, a});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(out), Lf({"b@y.com", "A@x.com", "a@X.com", "", "c@qq.com"}));
    EXPECT_TRUE(Contains(r.err, "(keyword \"\")")) << r.err;
}

// ---- the treatments (exit 0) ----

TEST_F(CliTest, MergeWritesAndSummarises) {
    const auto r = Cli({"merge", "-o", out, a, b});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    // The whole of stderr is compared, so an extra warning or progress line would fail the test as
    // well.
    EXPECT_EQ(r.err, "quillon-cli: merge: 7 lines read, 7 lines written, 1 file written\n");
    EXPECT_EQ(ReadFile(out), Lf({"b@y.com", "A@x.com", "a@X.com", "", "c@qq.com", "z@QQ.com", "b@Y.COM"}));
}

TEST_F(CliTest, GroupSortDedupe) {
    const auto g = Cli({"group", "-o", out, b});
    EXPECT_EQ(g.code, 0);
    EXPECT_EQ(ReadFile(out), Lf({"z@QQ.com", "b@Y.COM"}));
    EXPECT_EQ(g.err, "quillon-cli: group: 2 lines read, 2 lines written, 1 file written\n");

    const auto s = Cli({"sort", "--output", out, b, a});
    EXPECT_EQ(s.code, 0);
    const auto sorted = *ReadFile(out);
    // The blank line sorts before all others, so the output begins with a bare LF.
    EXPECT_EQ(sorted.substr(0, 1), "\n");
    EXPECT_TRUE(Contains(sorted, "z@QQ.com\n"));
    EXPECT_EQ(sorted.size(), 51u);  // 7 lines of 44 bytes, each with LF

    const auto dd = Cli({"dedupe", "--output=" + out, a, b});
    EXPECT_EQ(dd.code, 0);
    EXPECT_EQ(dd.err, "quillon-cli: dedupe: 7 lines read, 5 lines written, 2 removed, 1 file written\n");
    const auto text = *ReadFile(out);
    EXPECT_EQ(text.substr(0, 1), "\n");
    EXPECT_TRUE(Contains(text, "\nc@qq.com\n"));
}

// Group, sort and dedupe take a memory budget and a spill folder: a list
// longer than the budget comes out the same, and a spill folder that is
// missing is named in the error.
TEST_F(CliTest, MemoryBudgetAndSpillFolder) {
    std::string many;
    // 7919 shares no factor with 60000, so the remainders run through every number from 0 to 59999
    // once, out of order: 0, 7919, 15838 and so on. That makes 60000 distinct lines of about 1.37
    // million bytes together, more than the 1M budget below.
    for (int i = 0; i < 60000; ++i) many += "user" + std::to_string((i * 7919) % 60000) + "@example.com\r\n";
    const std::string big = d.Write("big.txt", many);
    // The run without a budget supplies the expected result for the run with one.
    ASSERT_EQ(Cli({"sort", "-o", d / "whole.txt", big}).code, 0);
    const std::string spill = d.MakeDir("spill");
    const auto r = Cli({"sort", "--memory", "1M", "--temp-dir", spill, "-o", out, big});
    EXPECT_EQ(r.code, 0) << r.err;
    // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of more than a megabyte
    // each.
    EXPECT_TRUE(ReadFile(out) == ReadFile(d / "whole.txt"));
    // Whatever was spilled must be gone once the run has ended.
    EXPECT_TRUE(d.Entries("spill").empty());

    // The slash binds tighter than the plus, so the path is joined first and then appended to the
    // option. A missing spill folder is found only when the run needs it, hence exit 1 and not a
    // usage error.
    const auto missing = Cli({"dedupe", "--memory=1m", "--temp-dir=" + d / "none", "-o", d / "new.txt", big});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(Contains(missing.err, "quillon-cli: error: cannot write \"" + d / "none" + "\": No such file or directory;"))
        << missing.err;
    EXPECT_FALSE(Exists(d / "new.txt"));

    ExpectUsage(Cli({"sort", "--memory", "512K", "-o", out, a}), "--memory must be a size of 1M or more, such as 512M or 2G: \"512K\"");
    ExpectUsage(Cli({"sort", "--memory", "lots", "-o", out, a}), "--memory must be a size of 1M or more");
    ExpectUsage(Cli({"group", "--memory", "1G", "--memory", "2G", "-o", out, a}), "option --memory given twice");
    ExpectUsage(Cli({"merge", "--memory", "1G", "-o", out, a}), "option --memory does not apply to merge");
    // Dedupe takes --memory on its own, as the table test shows. It is the combination with
    // --keep-order that is refused, and the message names both.
    ExpectUsage(Cli({"dedupe", "--keep-order", "--memory", "1G", "-o", out, a}),
                "option --memory does not apply to dedupe --keep-order");
    ExpectUsage(Cli({"split", "--size", "2", "--temp-dir", spill, "-o", out, a}), "option --temp-dir does not apply to split");
}

TEST_F(CliTest, SplitWritesNumberedFiles) {
    // The number goes before the extension and the extension becomes .txt, so part.csv yields
    // part1.txt to part3.txt and part.csv itself is never made.
    const auto r = Cli({"split", "--size", "3", "-o", d / "part.csv", a, b});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "quillon-cli: split: 7 lines read, 7 lines written, 3 files written\n");
    EXPECT_EQ(ReadFile(d / "part1.txt"), Lf({"b@y.com", "A@x.com", "a@X.com"}));
    EXPECT_EQ(ReadFile(d / "part2.txt"), Lf({"", "c@qq.com", "z@QQ.com"}));
    EXPECT_EQ(ReadFile(d / "part3.txt"), Lf({"b@Y.COM"}));
    EXPECT_FALSE(Exists(d / "part.csv"));
    // A plus sign is accepted in the size, and an output without an extension gets the number and
    // .txt added at its end.
    EXPECT_EQ(Cli({"split", "--size=+2", "-o", d / "p", b}).code, 0);
    EXPECT_EQ(ReadFile(d / "p1.txt"), Lf({"z@QQ.com", "b@Y.COM"}));
}

// A domain too long for a file name gets a shortened one, and the summary
// counts such names.
TEST_F(CliTest, SplitByDomainCountsTheNamesItShortened) {
    // 300 bytes are more than the 255 that common file systems allow for one name.
    const std::string longDomain(300, 'l');
    // The two long domains share their first 300 characters, so names that were merely cut off
    // would collide. Three files written shows that they stay apart.
    const std::string src = d.Write("long.txt", Crlf({"a@" + longDomain, "b@short.com", "c@" + longDomain + ".net"}));
    const auto r = Cli({"split", "--by-domain", "-o", d / "o.txt", src});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "quillon-cli: split: 3 lines read, 3 lines written, 3 files written (2 names shortened: domains "
                     "too long for a file name)\n");
    const auto one = Cli({"split", "--by-domain", "-o", d / "p.txt", d.Write("one.txt", Crlf({"a@" + longDomain}))});
    EXPECT_TRUE(Contains(one.err, "(1 name shortened: a domain too long for a file name)")) << one.err;
}

TEST_F(CliTest, ExcludeAndDelete) {
    const auto ex = d.Write("ex.txt", "B@Y.com\nc@qq.com\n");
    const auto e = Cli({"exclude", "--exclusion", ex, "-o", out, a, b});
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(ReadFile(out), Lf({"A@x.com", "a@X.com", "", "z@QQ.com"}));
    EXPECT_EQ(e.err, "quillon-cli: exclude: 7 lines read, 4 lines written, 3 removed, 1 file written\n");

    const auto k = Cli({"delete", "--keyword", " qq ", "-o", out, a, b});
    EXPECT_EQ(k.code, 0);
    EXPECT_EQ(ReadFile(out), Lf({"b@y.com", "A@x.com", "a@X.com", "", "b@Y.COM"}));
    EXPECT_EQ(k.err, "quillon-cli: delete: 7 lines read, 5 lines written, 2 removed, 1 file written (keyword \"QQ\")\n");

    // Only the blank line holds no "@".
    EXPECT_EQ(Cli({"delete", "--keyword=@", "-o", out, a, b}).code, 0);
    EXPECT_EQ(ReadFile(out), Lf({""}));
}

TEST_F(CliTest, SkippedSourcesAreWarnedAboutOneALine) {
    const auto dir = d.MakeDir("sub");
    // Four sources, of which only the second list can be read. The missing file and the folder
    // each get a warning in the order given, while the blank path is passed over without one.
    const auto r = Cli({"merge", "--skip-unreadable", "-o", out, d / "missing.txt", b, dir, "  "});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err,
              "quillon-cli: warning: skipped source \"" + (d / "missing.txt") + "\": No such file or directory\n"
              "quillon-cli: warning: skipped source \"" + dir + "\": not a regular file or a pipe\n"
              "quillon-cli: merge: 2 lines read, 2 lines written, 1 file written\n");
}

TEST_F(CliTest, OptionsMayFollowSourcesAndDoubleDashEndsThem) {
    const auto dash = d.Write("-dash.txt", "d@x.com\r\n");
    // Sources before and after the options are read in the order in which they stand on the
    // command line.
    const auto r = Cli({"merge", b, "-o", out, "--", dash});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(out), Lf({"z@QQ.com", "b@Y.COM", "d@x.com"}));
}

TEST_F(CliTest, OutputMayBeASource) {
    // The first list named is also the output. Its old content must be read in full before it is
    // replaced, which the 7 lines read and the 51 bytes below confirm.
    const auto r = Cli({"sort", "-o", b, b, a});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "quillon-cli: sort: 7 lines read, 7 lines written, 1 file written\n");
    const auto text = *ReadFile(b);
    EXPECT_EQ(text.size(), 51u);
    EXPECT_EQ(text.substr(0, 1), "\n");
    EXPECT_EQ(text.substr(text.size() - 9), "z@QQ.com\n");
}

TEST_F(CliTest, ProgressLinesOnStderr) {
    const auto big = d.Write("big.txt", Numbered(5000));
    const auto r = Cli({"group", "--progress", "-o", out, big});
    EXPECT_EQ(r.code, 0);
    // Not a terminal: whole lines, the first as soon as the run starts.
    ASSERT_EQ(r.err.rfind("quillon-cli: progress: ", 0), 0u) << r.err;
    const std::string first = r.err.substr(0, r.err.find('\n'));
    // Any of the four stage names will do, as the test does not fix which stage the first line
    // reports.
    EXPECT_TRUE(Contains(first, "reading") || Contains(first, "sorting") || Contains(first, "writing") ||
                Contains(first, "transforming"))
        << first;
    EXPECT_TRUE(Contains(first, " lines, 0:0")) << first;
    // A carriage return would mean a line redrawn in place, which has no use in a stream that is
    // not a terminal.
    EXPECT_FALSE(Contains(r.err, "\r")) << r.err;
    EXPECT_TRUE(Contains(r.err, "quillon-cli: group: 5000 lines read, 5000 lines written, 1 file written\n"));
    // Without --progress, no progress line.
    EXPECT_FALSE(Contains(Cli({"group", "-o", out, big}).err, "progress"));
}

// A name made of escape sequences must not drive the terminal.
TEST_F(CliTest, ControlCharactersInPathsAreShownEscaped) {
    // The newline in the name matters as much as the escape: shown raw, it would split the warning
    // in two and could pass for a message of its own.
    const auto r = Cli({"merge", "--skip-unreadable", "-o", out, d / "red\x1b[31m\nname.txt", a});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(Contains(r.err, "warning: skipped source \"" + d.Path() +
                                    "/red\\e[31m\\nname.txt\": No such file or directory\n"))
        << r.err;
    // The folder does not exist, so the path turns up in an error instead of a warning, and both
    // ways of printing a path are covered.
    const auto w = Cli({"merge", "-o", d / "no\x1b]0;title\x07\t/out.txt", a});
    EXPECT_EQ(w.code, 1);
    EXPECT_TRUE(Contains(w.err, "cannot write \"" + d.Path() + "/no\\e]0;title\\x07\\t/out.txt\": ")) << w.err;
    // The warning and the summary; the error alone.
    for (const auto& [text, lines] : {std::pair{r.err, 2}, std::pair{w.err, 1}}) {
        // The newline is left out of this set because the messages themselves end with it. The
        // count on the next line covers it.
        EXPECT_EQ(text.find_first_of("\x1b\x07\t"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), lines) << text;
    }
}

// ---- failures (exit 1) ----

TEST_F(CliTest, UnwritableOutputExitsOne) {
    const auto r = Cli({"merge", "-o", d / "no/out.txt", a});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "quillon-cli: error: cannot write \"" + (d / "no/out.txt") +
                         "\": No such file or directory; no file was changed\n");
    for (const char* t : {"group", "sort", "dedupe"}) EXPECT_EQ(Cli({t, "-o", d / "no/out.txt", a}).code, 1);
    EXPECT_EQ(Cli({"split", "--size", "2", "-o", d / "no/out.txt", a}).code, 1);
    EXPECT_EQ(Cli({"delete", "--keyword", "x", "-o", d / "no/out.txt", a}).code, 1);
}

TEST_F(CliTest, UnreadableExclusionExitsOneAndWritesNothing) {
    // An output that already exists, so that a failed run can be seen to keep the old bytes and
    // not only to create nothing.
    d.Write("out.txt", "before\r\n");
    const auto r = Cli({"exclude", "--exclusion", d / "nope.txt", "-o", out, a});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "quillon-cli: error: cannot read the exclusion file \"" + (d / "nope.txt") +
                         "\": No such file or directory; nothing written\n");
    EXPECT_EQ(ReadFile(out), "before\r\n");
    const auto dir = d.MakeDir("exdir");
    const auto r2 = Cli({"exclude", "--exclusion", dir, "-o", out, a});
    EXPECT_EQ(r2.code, 1);
    EXPECT_TRUE(Contains(r2.err, "not a regular file")) << r2.err;
}

TEST_F(CliTest, InterruptedRunWritesNothing) {
    d.Write("out.txt", "before\r\n");
    // Already set before the run starts, so the result does not depend on timing.
    std::atomic<bool> stop{true};
    const auto r = Cli({"merge", "-o", out, a}, &stop);
    EXPECT_EQ(r.code, cli::kExitInterrupted);
    EXPECT_EQ(r.err, "quillon-cli: interrupted; nothing written\n");
    EXPECT_EQ(ReadFile(out), "before\r\n");
    EXPECT_TRUE(TempLeftovers(d).empty());
}

// ---- as a process ----

int RunProcess(const std::string& command, std::string* output) {
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
    // The loop above reads to the end of the output first, so the child cannot be stuck on a full
    // pipe. pclose then waits for it and returns a wait status, from which the exit code has to be
    // taken.
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CliTest, AsAProcessExitCodesAndStreams) {
    const std::string exe = QUILLON_CLI_EXE;
    std::string text;
    EXPECT_EQ(RunProcess("'" + exe + "' --version 2>/dev/null", &text), 0);
    EXPECT_EQ(text, std::string("quillon-cli ") + QUILLON_VERSION_TEXT + "\n");
    text.clear();
    // The summary goes to stderr, so it is merged into the captured stream. An exact match then
    // also shows that nothing was written to stdout.
    EXPECT_EQ(RunProcess("'" + exe + "' dedupe -o '" + out + "' '" + a + "' '" + b + "' 2>&1", &text), 0);
    EXPECT_EQ(text, "quillon-cli: dedupe: 7 lines read, 5 lines written, 2 removed, 1 file written\n");
    text.clear();
    EXPECT_EQ(RunProcess("'" + exe + "' merge -o '" + (d / "no/x") + "' '" + a + "' 2>/dev/null", &text), 1);
    EXPECT_EQ(RunProcess("'" + exe + "' frobnicate 2>/dev/null", &text), 2);
    // The text was not cleared between the two failing runs, so this one check covers both:
    // neither wrote to stdout.
    EXPECT_EQ(text, "");
    // With neither a source nor an output, sort works as a filter from standard input to standard
    // output. Split, by contrast, is refused without -o.
    EXPECT_EQ(RunProcess("'" + exe + "' sort 2>/dev/null <'" + a + "'", &text), 0);
    EXPECT_EQ(text, "\nA@x.com\na@X.com\nb@y.com\nc@qq.com\n");
}

}  // namespace
