/*
 * Checks how TIniFile finds a section and key in INI text and what ReadString returns for them.
 * Most checks come from two tables: each row's text is written to a file in a fresh temporary
 * folder, read through a new TIniFile, and compared with the expected value. The first table
 * covers the format, the second the limit of 2047 bytes. The single tests at the end cover paths
 * without a readable file and a file that appears after the object was made.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "quillon/core/IniFile.h"

namespace {

struct IniCase {
    const char* name;
    // A std::string, because one case has a zero byte in the middle and a plain C string would end
    // there.
    std::string content;
    const char* section;
    const char* key;
    std::string expected;  // "<default>" when the default must come back
};

// No row has this text as a value, so a key that is missing can be told from one whose value is
// empty.
constexpr const char* kDefault = "<default>";

// Lets the test framework print a failing case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const IniCase& c) { return os << c.name; }

class IniReadTest : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniReadTest, ReadsAsTheProfileReader) {
    const IniCase& c = GetParam();
    testsupport::TempDir dir;
    const TIniFile ini(dir.Write("ToolsBig5.ini", c.content));
    EXPECT_EQ(ini.ReadString(c.section, c.key, kDefault), c.expected);
}

// Blanks around a value go first, then one matching pair of quotes, so blanks inside the quotes
// stay and \"\"x\"\" becomes \"x\". The first match decides: if the first [S] lacks the key, a
// second [S] is not searched and the default comes back.
const IniCase kCases[] = {
    {"Plain", "[ToolsFrm]\nBefExit=確定要退出嗎？\n", "ToolsFrm", "BefExit", "確定要退出嗎？"},
    {"SectionAndKeyIgnoreCase", "[TOOLSFRM]\nformcaption=工具\n", "ToolsFrm", "FormCaption", "工具"},
    {"BlanksAroundKeyAndValueDropped", "[ToolsFrm]\n \tBefExit \t=  \t是 否 \t \n", "ToolsFrm", "BefExit", "是 否"},
    {"BlanksInSectionHeaderDropped", "  [ ToolsFrm ] ; note\nA=1\n", "ToolsFrm", "A", "1"},
    {"DoubleQuotesRemoved", "[S]\nA=\"  quoted  \"\n", "S", "A", "  quoted  "},
    {"SingleQuotesRemoved", "[S]\nA='x'\n", "S", "A", "x"},
    {"OnlyOnePairRemoved", "[S]\nA=\"\"x\"\"\n", "S", "A", "\"x\""},
    {"MismatchedQuotesKept", "[S]\nA=\"x'\n", "S", "A", "\"x'"},
    {"LoneQuoteKept", "[S]\nA=\"\n", "S", "A", "\""},
    {"QuoteInsideKept", "[S]\nA=a\"b\"\n", "S", "A", "a\"b\""},
    {"EmptyValueIsNotMissing", "[S]\nA=\n", "S", "A", ""},
    {"EmptyQuotedValue", "[S]\nA=\"\"\n", "S", "A", ""},
    {"ValueKeepsLaterEquals", "[S]\nA=b=c\n", "S", "A", "b=c"},
    {"MissingKey", "[S]\nB=1\n", "S", "A", kDefault},
    {"MissingSection", "[T]\nA=1\n", "S", "A", kDefault},
    {"EmptyFile", "", "S", "A", kDefault},
    {"KeyBeforeAnySection", "A=1\n[S]\nB=2\n", "S", "A", kDefault},
    {"KeyOfAnotherSection", "[S]\nB=1\n[T]\nA=2\n", "S", "A", kDefault},
    {"KeyIsNotAPrefixMatch", "[S]\nAB=1\n", "S", "A", kDefault},
    {"SectionIsNotAPrefixMatch", "[SS]\nA=1\n", "S", "A", kDefault},
    {"FirstOfTwoEqualKeysCounts", "[S]\nA=first\na=second\n", "S", "A", "first"},
    {"OnlyFirstOfTwoEqualSectionsRead", "[S]\nB=1\n[s]\nA=2\n", "S", "A", kDefault},
    {"FirstOfTwoEqualSectionsWins", "[S]\nA=1\n[S]\nA=2\n", "S", "A", "1"},
    {"SemicolonLineIsComment", "[S]\n;A=commented\n  ; A=too\nA=real\n", "S", "A", "real"},
    {"LineWithoutEqualsIgnored", "[S]\nA\nA=real\n", "S", "A", "real"},
    {"CrLfLineEnds", "[S]\r\nA=1\r\nB=2\r\n", "S", "A", "1"},
    {"LoneCrLineEnds", "[S]\rA=1\rB=2\r", "S", "B", "2"},
    {"NoFinalLineBreak", "[S]\nA=last", "S", "A", "last"},
    {"Utf8BomSkipped", "\xEF\xBB\xBF[S]\nA=1\n", "S", "A", "1"},
    {"NulEndsText", std::string("[S]\nB=1\n\0A=2\n", 14), "S", "A", kDefault},
    {"NonUtf8BytesAsTheyStand", "[S]\nA=\xC8\xB7\xB6\xA8\xFF\n", "S", "A", "\xC8\xB7\xB6\xA8\xFF"},
    {"SectionWithoutClosingBracket", "[S\nA=1\n", "S", "A", "1"},
};

INSTANTIATE_TEST_SUITE_P(Format, IniReadTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct LengthCase {
    const char* name;
    std::string line;      // the value as written after "A="
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const LengthCase& c) { return os << c.name; }

class IniLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(IniLengthTest, ValuesAreCutTo2047Bytes) {
    const LengthCase& c = GetParam();
    testsupport::TempDir dir;
    const TIniFile ini(dir.Write("a.ini", "[S]\nA=" + c.line + "\nB=after\n"));
    EXPECT_EQ(ini.ReadString("S", "A", ""), c.expected);
    EXPECT_EQ(ini.ReadString("S", "B", ""), "after");  // the long line ends where it ends
}

// Must stand above the table that uses it, since objects in one source file are initialised from
// top to bottom.
const std::string k2047(2047, 'x');
// The limit counts bytes after the quotes are gone: 2050 bytes as written lose two quotes, leaving
// 2048, and the last is cut. It takes no care of characters: 2046 bytes and a three-byte character
// keep only that character's first byte.
const LengthCase kLengths[] = {
    {"Exactly2047", k2047, k2047},
    {"Longer", k2047 + "yz" + std::string(5000, 'w'), k2047},
    {"QuotedLongerCutAfterQuotesGo", "\"" + k2047 + "y\"", k2047},
    {"Quoted2047", "\"" + k2047 + "\"", k2047},
    {"MultiByteCutAtByte", std::string(2046, 'x') + "\xE4\xB8\xAD", std::string(2046, 'x') + "\xE4"},
};

INSTANTIATE_TEST_SUITE_P(Length, IniLengthTest, ::testing::ValuesIn(kLengths),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(IniFile, DefaultIsCutAndReturnedForAMissingFile) {
    testsupport::TempDir dir;
    const TIniFile ini(dir / "missing.ini");
    EXPECT_EQ(ini.ReadString("S", "A", "dflt"), "dflt");
    // The default obeys the same limit: 2051 bytes go in and 2047 come back.
    EXPECT_EQ(ini.ReadString("S", "A", k2047 + "more"), k2047);
    EXPECT_EQ(ini.FileName(), dir / "missing.ini");
}

// A directory or a FIFO at the path reads as a missing file; opening the
// FIFO for reading would block.
TEST(IniFile, PathThatIsNoRegularFileReadsAsMissing) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir / "dir.ini");
    ASSERT_EQ(mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    for (const char* name : {"dir.ini", "fifo.ini"}) {
        const TIniFile ini(dir / name);
        EXPECT_EQ(ini.ReadString("S", "A", "dflt"), "dflt") << name;
    }
}

TEST(IniFile, ReadsTheFileAtEveryCall) {
    testsupport::TempDir dir;
    const TIniFile ini(dir / "a.ini");
    // The file doesn't exist yet. The same object must find the value once it is written, so
    // neither the text nor its absence may be remembered between calls.
    EXPECT_EQ(ini.ReadString("S", "A", ""), "");
    dir.Write("a.ini", "[S]\nA=1\n");
    EXPECT_EQ(ini.ReadString("S", "A", ""), "1");
}

}  // namespace
