// The checks before a run and the keyword's normal form.
#include <gtest/gtest.h>

#include "quillon/tidy/Tidy.h"

namespace {

TEST(CheckPathsMessage, BothFilledIsEmpty) {
    EXPECT_EQ(tidy::CheckPathsMessage("a.txt", "out.txt"), "");
    EXPECT_EQ(tidy::CheckPathsMessage("\r\n  a.txt\r\n", " out.txt "), "");
}

TEST(CheckPathsMessage, SourceBlankCountsSpacesAndEmptyLines) {
    EXPECT_EQ(tidy::CheckPathsMessage("", "out.txt"), "源地址地址为空！");
    EXPECT_EQ(tidy::CheckPathsMessage("   \r\n\r\n \t", "out.txt"), "源地址地址为空！");
}

TEST(CheckPathsMessage, OutputBlank) {
    EXPECT_EQ(tidy::CheckPathsMessage("a.txt", ""), "输出地址为空！");
    EXPECT_EQ(tidy::CheckPathsMessage("a.txt", "  \t"), "输出地址为空！");
}

TEST(CheckPathsMessage, BothBlankSourceMessageFirstOneALine) {
    EXPECT_EQ(tidy::CheckPathsMessage(" ", ""), "源地址地址为空！\r输出地址为空！");
}

TEST(CheckExclusionMessage, BlankAndFilled) {
    EXPECT_EQ(tidy::CheckExclusionMessage(""), "排除地址文件为空，请输入！");
    EXPECT_EQ(tidy::CheckExclusionMessage(" \t "), "排除地址文件为空，请输入！");
    EXPECT_EQ(tidy::CheckExclusionMessage("ex.txt"), "");
}

TEST(NormaliseKeyword, TrimmedAndAsciiUpperCased) {
    EXPECT_EQ(tidy::NormaliseKeyword("  qq.Com \t"), "QQ.COM");
    EXPECT_EQ(tidy::NormaliseKeyword("a b,c"), "A B,C");  // one keyword, not split
    EXPECT_EQ(tidy::NormaliseKeyword("   "), "");
    // Only a..z change: other bytes (here UTF-8 "é") stay as they are.
    EXPECT_EQ(tidy::NormaliseKeyword("\xC3\xA9x"), "\xC3\xA9X");
}

}  // namespace
