// A source that starts with the magic bytes of gzip, bzip2, xz or zstd is
// read as the text it holds, whatever the reader's step; a damaged one is
// a read error naming the file; text that merely starts like a magic is
// text. The compressed files are made by the system's own tools.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "TempDirTest.h"
#include "quillon/core/Errors.h"
#include "quillon/core/SourceFile.h"
#include "quillon/core/TextReader.h"

using namespace testsupport;

namespace {

// Some thousand lines: more than one buffer of the decoder's input.
std::string Lines() {
    std::string text;
    for (int i = 0; i < 60000; ++i) text += "user" + std::to_string(i * 7919 % 100003) + "@d" + std::to_string(i % 13) + ".com\r\n";
    return text;
}

// All of a file's text through TSourceFile::Read in pieces of `step` bytes.
std::string ReadAll(const std::string& path, std::size_t step) {
    TSourceFile file(path);
    std::string text, piece(step, '\0');
    while (const std::size_t got = file.Read(piece.data(), step)) text.append(piece.data(), got);
    return text;
}

void Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

struct Tool {
    const char* name;
    const char* command;  // compresses "$f" to "$f<ext>", keeping it
    const char* ext;
};

class CompressedSource : public TempDirTest, public ::testing::WithParamInterface<Tool> {};

TEST_P(CompressedSource, IsReadAsItsTextAndADamagedOneIsAReadError) {
    const Tool& tool = GetParam();
    const std::string text = Lines();
    const std::string plain = Write("list.txt", text);
    Shell(std::string("f='") + plain + "'; " + tool.command + " >/dev/null 2>&1");
    const std::string packed = plain + tool.ext;
    for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{65536}, std::size_t{1} << 22})
        EXPECT_EQ(ReadAll(packed, step), text) << "step " << step;

    // Kept blocks (the exclusion file's way) hold the same lines.
    const TFileText kept = ReadFileText(packed);
    std::string joined;
    for (std::string_view c : kept.chunks) joined += c;
    EXPECT_EQ(joined, text);
    EXPECT_EQ(kept.lines, 60000u);

    // Cut in the middle: an error that names the file and the format.
    const std::string whole = *ReadFile(packed);
    const std::string cut = Write(std::string("cut") + tool.ext, whole.substr(0, whole.size() / 2));
    try {
        ReadAll(cut, 65536);
        FAIL() << "a cut file was read without an error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Path(), cut);
        EXPECT_NE(e.Reason().find(std::string(tool.name) + " data are damaged or cut short"), std::string::npos)
            << e.Reason();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CompressedSource,
                         ::testing::Values(Tool{"gzip", "gzip -k \"$f\"", ".gz"}, Tool{"bzip2", "bzip2 -k \"$f\"", ".bz2"},
                                           Tool{"xz", "xz -k \"$f\"", ".xz"}, Tool{"zstd", "zstd -q -k \"$f\"", ".zst"}),
                         [](const ::testing::TestParamInfo<Tool>& p) { return std::string(p.param.name); });

// Text whose first bytes begin a magic, or are one cut short, is text.
TEST_F(CompressedSource, TextThatStartsLikeAMagicIsText) {
    for (const std::string& text : {std::string("B"), std::string("BZ"), std::string("BZh"), std::string("BZhx@y.com\n"),
                                   std::string("Bob@x.com\n"), std::string("\x1F", 1), std::string("\xFD" "7zX", 4),
                                   std::string("\x28\xB5", 2), std::string("")}) {
        const std::string path = Write("t.txt", text);
        EXPECT_EQ(ReadAll(path, 3), text);
        TSourceFile file(path);
        EXPECT_EQ(file.TextSize(), text.size());
    }
}

// Members or frames one after the other (`cat a.gz b.gz`) are one text,
// as each format's own tool reads them.
TEST_P(CompressedSource, ConcatenatedMembersAreOneText) {
    const Tool& tool = GetParam();
    const std::string a = Write("a.txt", "a@x.com\n"), b = Write("b.txt", "b@y.com\n");
    for (const std::string& f : {a, b}) Shell("f='" + f + "'; " + tool.command + " >/dev/null 2>&1");
    Shell("cat '" + a + tool.ext + "' '" + b + tool.ext + "' > '" + Path("ab") + "'");
    EXPECT_EQ(ReadAll(Path("ab"), 4096), "a@x.com\nb@y.com\n");
}

}  // namespace
