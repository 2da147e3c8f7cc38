// The streaming treatments read the sources 64 bytes at a time from a
// mapping: random texts with line ends at every place (block edges, CR LF
// across them, NUL, final CR) must give what the text-file rules give.
#include <random>

#include <gtest/gtest.h>

#include "ReferenceLines.h"
#include "TidyTestUtil.h"
#include "quillon/core/TextUtil.h"

using namespace testsupport;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

std::string RandomText(std::mt19937& rng, std::size_t lines, bool withNul) {
    static const std::string ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", "\n\r", "\r\r"};
    std::string t;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t len = rng() % 4 == 0 ? rng() % 150 : rng() % 30;
        for (std::size_t k = 0; k < len; ++k) t += "abQq @.xyZ"[rng() % 10];
        t += ends[rng() % 7];
    }
    if (rng() % 3 == 0 && !t.empty()) t.pop_back();  // no end, or a lone CR at the very end
    if (withNul && !t.empty()) t.insert(rng() % t.size(), 1, '\0');
    return t;
}

TEST(Stream, RandomTextsGiveThePartsLines) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 60; ++round) {
        TempDir d;
        const std::string ta = RandomText(rng, rng() % 400, round % 5 == 0);
        const std::string tb = RandomText(rng, rng() % 50, false);
        const auto a = d.Write("a.txt", ta);
        const auto b = d.Write("b.txt", tb);
        auto lines = ReferenceLines(ta);
        for (const auto& l : ReferenceLines(tb)) lines.push_back(l);

        const auto out = d / "out.txt";
        auto r = tidy::Run(Request(Treatment::Merge, {a, b}, out));
        ASSERT_EQ(ReadFile(out), Crlf(lines)) << "round " << round;
        ASSERT_EQ(r.linesRead, lines.size());

        auto del = Request(Treatment::Delete, {a, b}, out);
        del.keyword = "q";
        r = tidy::Run(del);
        std::vector<std::string> kept;
        for (const auto& l : lines)
            if (UpperCaseAscii(TrimView(l)).find('Q') == std::string::npos) kept.push_back(l);
        ASSERT_EQ(ReadFile(out), Crlf(kept)) << "round " << round;

        auto split = Request(Treatment::Split, {a, b}, d / "s.txt");
        split.splitSize = 7;
        r = tidy::Run(split);
        ASSERT_EQ(r.filesWritten, (lines.size() + 6) / 7);
        for (std::size_t k = 0; k * 7 < lines.size(); ++k) {
            std::vector<std::string> chunk(lines.begin() + static_cast<std::ptrdiff_t>(k * 7),
                                           lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), k * 7 + 7)));
            ASSERT_EQ(ReadFile(d / ("s" + std::to_string(k + 1) + ".txt")), Crlf(chunk)) << "round " << round;
        }

        // The exclusion file read with the same rules.
        auto ex = Request(Treatment::Exclude, {b}, out);
        ex.exclusionPath = a;
        r = tidy::Run(ex);
        ASSERT_EQ(r.status, RunStatus::Done);
    }
}

TEST(Stream, CrLfAcrossEveryBlockEdge) {
    TempDir d;
    // A line of n bytes, then CR LF: the CR lands on every offset of a
    // 64-byte block, the LF on the next block when n = 63.
    std::string t;
    std::vector<std::string> lines;
    for (int n = 0; n < 200; ++n) {
        lines.push_back(std::string(static_cast<std::size_t>(n), 'x'));
        t += lines.back() + "\r\n";
    }
    const auto a = d.Write("a.txt", t);
    const auto out = d / "out.txt";
    tidy::Run(Request(Treatment::Merge, {a}, out));
    EXPECT_EQ(ReadFile(out), t);
    // Lone CRs and LFs at the edges.
    std::string u;
    for (int n = 60; n < 70; ++n) u += std::string(static_cast<std::size_t>(n), 'y') + (n % 2 ? "\r" : "\n");
    const auto b = d.Write("b.txt", u);
    tidy::Run(Request(Treatment::Merge, {b}, out));
    EXPECT_EQ(ReadFile(out), Crlf(ReferenceLines(u)));
}

TEST(Stream, LargeSourcesAreStreamedWhole) {
    TempDir d;
    // About 20 MB, past the points where mapped pages are given back.
    std::string t = Numbered(600000, "\r\n");
    t += "tail\n";
    t += Numbered(300000, "\n", 600000);
    const auto a = d.Write("a.txt", t);
    const auto out = d / "out.txt";
    auto r = tidy::Run(Request(Treatment::Merge, {a}, out));
    EXPECT_EQ(r.linesRead, 900001u);
    EXPECT_EQ(ReadFile(out), Numbered(600000) + "tail\r\n" + Numbered(300000, "\r\n", 600000));
    auto del = Request(Treatment::Delete, {a}, out);
    del.keyword = "@D3";
    r = tidy::Run(del);
    std::string kept;
    for (std::size_t i = 0; i < 900000; ++i) {
        if (i == 600000) kept += "tail\r\n";
        if (i % 7 != 3) kept += Numbered(1, "\r\n", i);
    }
    EXPECT_EQ(ReadFile(out), kept);
}

}  // namespace
