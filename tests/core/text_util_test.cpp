// Text helpers, the two separator helpers and the message-box seam.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "quillon/core/MessageBoxes.h"
#include "quillon/core/TextUtil.h"
#include "ScriptedPresenter.h"

using namespace std::string_literals;

namespace {

struct TrimCase {
    std::string in, out;
};
class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, RemovesBytesUpTo32AtBothEnds) {
    EXPECT_EQ(Trim(GetParam().in), GetParam().out);
    // Blank means exactly that trimming leaves nothing, so each case checks both functions against
    // the same expectation.
    EXPECT_EQ(IsBlankText(GetParam().in), GetParam().out.empty());
}

// The s suffix is needed where a case holds a NUL, since a plain literal would end there. Byte
// 0x7F is a control character but lies above 32, so it stays.
INSTANTIATE_TEST_SUITE_P(Cases, TrimTest,
                         ::testing::Values(TrimCase{"\t a b\r\n", "a b"}, TrimCase{"   ", ""}, TrimCase{"", ""},
                                           TrimCase{"\0\x1f x \x20\0"s, "x"}, TrimCase{"a \t b", "a \t b"},
                                           TrimCase{"!x!", "!x!"},
                                           // The double-byte full-width space is not a blank.
                                           TrimCase{"\xA1\xA1x\xA1\xA1", "\xA1\xA1x\xA1\xA1"},
                                           TrimCase{"\x7f\x80", "\x7f\x80"}));

// The change works on bytes, not characters: 0x61 becomes 0x41 even behind 0xB0, which turns one
// double-byte character into another. Bytes above 127 are left alone.
TEST(UpperCaseAscii, ChangesOnlySmallAsciiLettersByteByByte) {
    EXPECT_EQ(UpperCaseAscii("abc-Z1"), "ABC-Z1");
    EXPECT_EQ(UpperCaseAscii("`az{"), "`AZ{");  // the bytes just outside a..z stay
    // A second byte of a double-byte character in a..z is changed too.
    EXPECT_EQ(UpperCaseAscii("\xB0\x61\xC4\xE3"), "\xB0\x41\xC4\xE3");
    EXPECT_EQ(UpperCaseAscii(""), "");
    std::string s = "mail@QQ.com";
    // The in-place form must follow the same rule; '@' and '.' lie outside a..z and stay.
    UpperCaseAsciiInPlace(s);
    EXPECT_EQ(s, "MAIL@QQ.COM");
}

struct EscapeCase {
    std::string in, out;
};
class EscapeControlsTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeControlsTest, NoByteLeftThatDrivesATerminal) {
    EXPECT_EQ(EscapeControls(GetParam().in), GetParam().out);
}

// Escape, newline, CR and tab have short forms; other control bytes become \x and two hex digits.
// Whether C2 80 is a control depends on the whole text: in valid UTF-8 it would be escaped, but
// the text here starts with B5, which cannot begin a UTF-8 character, so it stays. The literal is
// split before "2J" because a hex escape would take the 2 as a further digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeControlsTest,
    ::testing::Values(EscapeCase{"/tmp/a b.txt", "/tmp/a b.txt"}, EscapeCase{"", ""},
                      EscapeCase{"\x1b[31mred\x1b[0m", "\\e[31mred\\e[0m"},
                      EscapeCase{"a\nb\rc\td", "a\\nb\\rc\\td"},
                      EscapeCase{"\0\x01\x1f\x7f"s, "\\x00\\x01\\x1f\\x7f"},
                      // A backslash is doubled: "\\n" in a name reads back apart from a newline.
                      EscapeCase{"a\\nb", "a\\\\nb"},
                      // UTF-8 text: its C1 controls (CSI U+009B here) are escaped, its letters stay.
                      EscapeCase{"\xc2\x9b" "2J caf\xc3\xa9", "\\xc2\\x9b2J caf\xc3\xa9"},
                      // Code page 936 text is not UTF-8: its bytes stay, whatever their value.
                      EscapeCase{"\xb5\xd8\xd6\xb7\xc2\x80", "\xb5\xd8\xd6\xb7\xc2\x80"},
                      EscapeCase{"\xb5\xd8\n", "\xb5\xd8\\n"}));

struct FindCase {
    std::string needle, text;
    // Counted from 1, so that 0 is free to mean not found.
    std::size_t pos;
};
class FindTextTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTextTest, GivesTheFirstBytePositionFromOne) {
    EXPECT_EQ(FindText(GetParam().needle, GetParam().text), GetParam().pos);
}

// "aa" occurs in "baaa" at 2 and at 3, and the lower one counts. An empty needle is not found,
// unlike std::string::find, which would match it at the start. A NUL is searched for like any
// other byte.
INSTANTIATE_TEST_SUITE_P(Cases, FindTextTest,
                         ::testing::Values(FindCase{"B", "ABC", 2}, FindCase{"", "ABC", 0}, FindCase{"b", "ABC", 0},
                                           FindCase{"A", "", 0}, FindCase{"ABC", "ABC", 1}, FindCase{"CD", "ABC", 0},
                                           FindCase{"ABCD", "ABC", 0}, FindCase{"aa", "baaa", 2},
                                           FindCase{"@", "a@b@c", 2}, FindCase{"\0"s, "a\0b"s, 2},
                                           // An occurrence may start on a second byte.
                                           FindCase{"a", "\xB0\x61", 2}));

TEST(IntToStr, DecimalWithMinusOnlyForNegatives) {
    EXPECT_EQ(IntToStr(-5), "-5");
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(200000), "200000");
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
    EXPECT_EQ(IntToStr(INT32_MAX), "2147483647");
    // The smallest value has no positive counterpart in 64 bits, so a conversion that simply
    // negates its argument would overflow here.
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
}

// The negative range reaches one further than the positive: 9223372036854775808 fits only with a
// minus sign. Blanks are not skipped and nothing may follow the digits, so " 5", "5 " and "1e3"
// are all refused.
TEST(TryParseInt, AcceptsWholeDecimalNumbersThatFit) {
    struct {
        const char* text;
        bool ok;
        std::int64_t value;
    } cases[] = {
        {"300", true, 300},
        {"+5", true, 5},
        {"-12", true, -12},
        {"0007", true, 7},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"1e3", false, 0},
        {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        // The start value occurs in no row, so a call that reports success without storing a
        // number is noticed. In rows that must fail the value is not compared.
        std::int64_t v = -777;
        EXPECT_EQ(TryParseInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// The fields after and before hold the expected results for the first occurrence of sep in text.
struct SepCase {
    std::string text, sep, after, before;
};
class SeparatorTest : public ::testing::TestWithParam<SepCase> {};

TEST_P(SeparatorTest, TextAfterAndBeforeTheFirstOccurrence) {
    const SepCase& c = GetParam();
    // When the separator is missing, both functions return the whole text, so a caller cannot tell
    // from one result alone whether it was there.
    EXPECT_EQ(TPub::TextAfter(c.text, c.sep), c.after);
    EXPECT_EQ(TPub::TextBefore(c.text, c.sep), c.before);
    EXPECT_EQ(Pub.TextAfter(c.text, c.sep), c.after);  // also named through the instance
}

// "a.txt.txt" is cut at its first ".txt", leaving "a" before it and ".txt" after it. "xy-" gives
// an empty text after the separator, while "xyz" without one gives "xyz". An empty separator
// counts as not found.
INSTANTIATE_TEST_SUITE_P(Cases, SeparatorTest,
                         ::testing::Values(SepCase{"x-y-z", "-", "y-z", "x"}, SepCase{"xyz", "-", "xyz", "xyz"},
                                           SepCase{"xy-", "-", "", "xy"}, SepCase{"abc", "", "abc", "abc"},
                                           SepCase{"name.txt", ".txt", "", "name"},
                                           SepCase{"a.txt.txt", ".txt", ".txt", "a"},
                                           SepCase{".txt", ".txt", "", ""}, SepCase{"", "@", "", ""},
                                           SepCase{"user@Mail.com", "@", "Mail.com", "user"},
                                           // Case matters: "@MAIL" is not found in "@mail".
                                           SepCase{"u@mail.com", "@MAIL", "u@mail.com", "u@mail.com"}));

// The rule compares the last byte with '.', which is 46: '/' is 47 and gets a full stop, '-' is 45
// and does not. An empty text has no last byte and stays empty.
TEST(ErrorBoxText, AppendsAFullStopAfterACharacterAboveIt) {
    EXPECT_EQ(ErrorBoxText("Disk full"), "Disk full.");
    EXPECT_EQ(ErrorBoxText("Done."), "Done.");
    EXPECT_EQ(ErrorBoxText("Why?"), "Why?.");   // '?' lies above '.'
    EXPECT_EQ(ErrorBoxText("Oops!"), "Oops!");  // '!' lies below
    EXPECT_EQ(ErrorBoxText("a-"), "a-");        // the byte just below '.'
    EXPECT_EQ(ErrorBoxText("a/"), "a/.");       // the byte just above
    EXPECT_EQ(ErrorBoxText(""), "");
    // The last byte is 0xA5, or 165 unsigned. Compared as a signed char it would be -91, below
    // '.', and the full stop would be missing.
    EXPECT_EQ(ErrorBoxText("\xE5\xA4\xB1\xE8\xB4\xA5"), "\xE5\xA4\xB1\xE8\xB4\xA5.");
}


TEST(Pub, BoxesGoThroughTheInstalledPresenter) {
    TScriptedPresenter p;
    // The presenter is installed by address and lives on this stack frame, so it has to be taken
    // out again before the test ends.
    TPub::SetPresenter(&p);
    Pub.ShowInfo("整理完成！");
    // An answer is queued before each question; yes and no are both tried to show that Confirm
    // passes the presenter's answer on.
    p.answers.push_back(true);
    EXPECT_TRUE(Pub.Confirm("Exit?"));
    p.answers.push_back(false);
    EXPECT_FALSE(Pub.Confirm("Exit?"));
    Pub.ShowError("Cannot create file \"/x\". Permission denied");
    TPub::SetPresenter(nullptr);
    // The error text arrives with a full stop added, as its last letter lies above '.'. The info
    // and confirm texts arrive unchanged.
    EXPECT_EQ(p.Shown(), (std::vector<std::string>{"info:整理完成！", "confirm:Exit?", "confirm:Exit?",
                                                   "error:Cannot create file \"/x\". Permission denied."}));
    EXPECT_EQ(TPub::Presenter(), nullptr);
    // Without a presenter nobody can answer Yes.
    EXPECT_FALSE(Pub.Confirm("Exit?"));
}

}  // namespace
