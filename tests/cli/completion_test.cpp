// quillon-cli's bash completion: the script the build installs is the one
// written from the option table, and bash completes with it every
// treatment, every option where it applies, their values and files.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OptionTable.h"
#include "TidyTestUtil.h"
#include "quillon/cli/Completion.h"

using namespace testsupport;

namespace {

using Words = std::set<std::string>;

// Gathers in memory what the generator writes to a stream, so that it can be compared byte for
// byte with the script on disk.
std::string Script() {
    std::ostringstream out;
    cli::WriteBashCompletion(out);
    return out.str();
}

// What bash offers for the command line `words`, the last being the word
// completed, in `folder`.
Words Complete(const std::string& folder, const std::vector<std::string>& words) {
    std::string array;
    // The quotes keep each word one array element, an empty one included. A word must hold no
    // single quote itself.
    for (const std::string& w : words) array += " '" + w + "'";
    const TempDir scripts;  // beside the folder: its files are what is offered
    const std::string script = scripts / "complete.sh";
    // Stands in for a press of Tab: bash fills COMP_WORDS and COMP_CWORD before it calls a
    // completion function and takes the answer from COMPREPLY. The index counts from 0, so
    // quillon-cli, merge, --eol and an empty word give 3. `words` must not be empty, or the
    // subtraction wraps round.
    WriteFile(script, "source '" QUILLON_CLI_COMPLETION "'\nCOMP_WORDS=(" + array + ")\nCOMP_CWORD=" +
                          std::to_string(words.size() - 1) + "\n_quillon_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n");
    const std::string command =
        "cd '" + folder + "' && bash --norc --noprofile '" + script + "' 2>'" + (scripts / "stderr") + "'";
    FILE* p = ::popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr);
    if (!p) return {};
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << command << "\n" << ReadFile(scripts / "stderr").value_or("");
    Words offered;
    std::istringstream lines(text);
    // With nothing to offer, printf still prints one blank line; it is dropped so that the result
    // is an empty set. A set shows neither order nor repeats.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) offered.insert(line);
    return offered;
}

// The folder holds a file, a file whose name looks like an option, and a folder, so the cases can
// tell a file from an option after "--" and a folder from a file after --temp-dir.
class Completion : public ::testing::Test {
protected:
    void SetUp() override {
        d.Write("a.txt", "a@x\n");
        d.Write("-dash.txt", "d@x\n");
        d.MakeDir("adir");
    }
    TempDir d;
};

TEST_F(Completion, TheInstalledScriptIsTheOneOfTheTable) {
    // A missing script reads as no value, which equals no string, so that fails here too.
    EXPECT_EQ(ReadFile(QUILLON_CLI_COMPLETION), Script());
}

TEST_F(Completion, OffersEveryTreatmentFirst) {
    Words treatments;
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) treatments.insert(std::string(row.name));
    EXPECT_EQ(Complete(d.Path(), {"quillon-cli", ""}), treatments);
    EXPECT_EQ(Complete(d.Path(), {"quillon-cli", "de"}), (Words{"dedupe", "delete"}));
    EXPECT_EQ(Complete(d.Path(), {"quillon-cli", "--"}), (Words{"--help", "--version"}));
}

// Every option of the table, long and short, where it applies and nowhere
// else.
TEST_F(Completion, OffersEachTreatmentTheOptionsOfTheTable) {
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) {
        SCOPED_TRACE(row.name);
        Words expected;
        for (const cli::OptionSpec& s : cli::OptionTable()) {
            if (!cli::AppliesTo(s, row.treatment)) continue;
            expected.insert(std::string(s.longName));
            if (!s.shortName.empty()) expected.insert(std::string(s.shortName));
        }
        // Keeps the comparison below from passing on two nearly empty sets if AppliesTo turned
        // almost everything away.
        EXPECT_GE(expected.size(), 8u);
        EXPECT_EQ(Complete(d.Path(), {"quillon-cli", std::string(row.name), "a.txt", "-"}), expected);
    }
    EXPECT_EQ(Complete(d.Path(), {"quillon-cli", "split", "--d"}), (Words{"--digits"}));
    EXPECT_EQ(Complete(d.Path(), {"quillon-cli", "clean", "--d"}), (Words{"--drop-roles", "--drop-disposable", "--disposable-list"}));
}

TEST_F(Completion, OffersValuesAndFiles) {
    // An empty `offered` is a demand as well: --keyword takes free text, so "a" must not bring up
    // a.txt.
    const struct {
        std::vector<std::string> words;
        Words offered;
    } cases[] = {
        {{"quillon-cli", "merge", "--eol", ""}, {"lf", "crlf"}},
        {{"quillon-cli", "merge", "--eol", "c"}, {"crlf"}},
        {{"quillon-cli", "merge", "--eol", "=", ""}, {"lf", "crlf"}},  // --eol=, as bash splits it
        {{"quillon-cli", "merge", "--eol", "=", "l"}, {"lf"}},
        {{"quillon-cli", "merge", "-o", "a"}, {"a.txt", "adir"}},
        {{"quillon-cli", "exclude", "--exclusion", ""}, {"a.txt", "adir", "-dash.txt"}},
        {{"quillon-cli", "sort", "--temp-dir", "a"}, {"adir"}},
        {{"quillon-cli", "split", "--size", ""}, {}},
        {{"quillon-cli", "delete", "--keyword", "a"}, {}},
        {{"quillon-cli", "merge", "a"}, {"a.txt", "adir"}},
        {{"quillon-cli", "merge", "--", "-d"}, {"-dash.txt"}},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& w : c.words) line += w + " ";
        EXPECT_EQ(Complete(d.Path(), c.words), c.offered) << line;
    }
}

}  // namespace
