// TTextReader hands out whole lines in chunks with the same splitting rules
// as WalkLines, whatever the step; TSourceFile reads virtual files and
// notices a file that shrinks while it is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "SplitCases.h"
#include "TempDirTest.h"
#include "quillon/core/Errors.h"
#include "quillon/core/LineScan.h"
#include "quillon/core/Seams.h"
#include "quillon/core/SourceFile.h"
#include "quillon/core/TextReader.h"

using namespace testsupport;

using V = std::vector<std::string>;

namespace {

// A way of reading: the blocks, and for kept ones the next step read
// ahead on a thread of its own.
struct Way {
    TTextReader::Blocks blocks;
    bool readAhead = false;
};

// The lines of a file read through a reader, chunk by chunk, up to a NUL.
V Streamed(const std::string& path, std::size_t step, Way way) {
    TSourceFile file(path);
    TTextReader reader(file, way.blocks, step, 0, way.readAhead);
    V lines;
    std::string_view chunk;
    while (reader.Next(chunk)) {
        const std::size_t nul = WalkLines(chunk, [&](std::string_view l, std::string_view) { lines.emplace_back(l); });
        if (nul != kNoNul) break;
    }
    return lines;
}

V Scanned(std::string_view text) {
    V lines;
    ForEachLine(text, [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
}

constexpr Way kAllModes[] = {{TTextReader::Blocks::Reuse}, {TTextReader::Blocks::Keep},
                             {TTextReader::Blocks::Keep, true}, {TTextReader::Blocks::Alternate}};

class TextReaderCases : public TempDirTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(TextReaderCases, GivesTheLinesOfTheText) {
    const std::string path = Write("in.txt", GetParam().text);
    EXPECT_EQ(Scanned(GetParam().text), GetParam().lines);
    for (const Way way : kAllModes) {
        EXPECT_EQ(Streamed(path, 1, way), GetParam().lines);
        EXPECT_EQ(Streamed(path, 1 << 20, way), GetParam().lines);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextReaderCases, ::testing::ValuesIn(kSplitCases));

class TextReaderTest : public TempDirTest {};

// Random texts of CR, LF, the odd NUL and lines both shorter and much
// longer than a step, read in steps of a few sizes.
TEST_F(TextReaderTest, AgreesWithWalkLinesOnRandomTexts) {
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int pieces = static_cast<int>(rng() % 80);
        for (int p = 0; p < pieces; ++p) {
            const auto r = static_cast<unsigned>(rng() % 100);
            if (r < 25) text += '\r';
            else if (r < 50) text += '\n';
            else if (r < 51 && round % 4 == 0) text += '\0';
            else text += std::string(rng() % (r < 55 ? 300 : 20), static_cast<char>('a' + rng() % 26));
        }
        const std::string path = Write("r.txt", text);
        const V expected = Scanned(text);
        for (const Way way : kAllModes)
            for (std::size_t step : {1u, 2u, 63u, 64u, 65u, 100u, 4096u})
                ASSERT_EQ(Streamed(path, step, way), expected) << "round " << round << " step " << step;
    }
}

TEST_F(TextReaderTest, ACrAtTheEndOfAStepWaitsForTheNextByte) {
    for (std::string tail : {"\nb", "b", "\rb", "", "\n"}) {
        const std::string text = std::string(63, 'a') + "\r" + tail;
        for (const Way way : kAllModes)
            EXPECT_EQ(Streamed(Write("cr.txt", text), 64, way), Scanned(text)) << tail.size();
    }
}

// Line ends on both sides of the 64-byte blocks that WalkLines scans.
TEST_F(TextReaderTest, LineEndsAroundBlockBoundaries) {
    for (std::size_t at = 60; at < 70; ++at)
        for (const std::string& end : {"\r\n"s, "\r"s, "\n"s, "\n\r"s, "\r\r"s, "\0"s, "\r\0"s}) {
            const std::string text = std::string(at, 'a') + end + std::string(at % 7, 'b') + "\r\n" + std::string(130, 'c');
            const std::string path = Write("b.txt", text);
            for (const Way way : kAllModes) {
                ASSERT_EQ(Scanned(text), Streamed(path, 4096, way)) << at << " " << end.size();
                ASSERT_EQ(Scanned(text), Streamed(path, 64, way)) << at << " " << end.size();
            }
        }
}

// Kept chunks stay valid while the reader goes on, also while the next
// step is read ahead into the same block; each lies in its block.
TEST_F(TextReaderTest, KeptChunksStayWhereTheyWereRead) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line" + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
    const std::string path = Write("k.txt", text);
    for (const bool readAhead : {false, true}) {
        SCOPED_TRACE(readAhead ? "read ahead" : "read in turn");
        TSourceFile file(path);
        TTextReader reader(file, TTextReader::Blocks::Keep, 100, 1000, readAhead);
        std::vector<std::string_view> chunks;
        std::vector<std::shared_ptr<char>> blocks;  // the caller keeps what it views
        std::string_view chunk;
        while (reader.Next(chunk)) {
            const char* block = reader.Block().get();
            EXPECT_TRUE(chunk.data() >= block && chunk.data() + chunk.size() <= block + reader.BlockSize());
            if (blocks.empty() || blocks.back() != reader.Block()) blocks.push_back(reader.Block());
            chunks.push_back(chunk);
        }
        EXPECT_GT(blocks.size(), 10u);
        std::string joined;
        for (std::string_view c : chunks) joined += c;
        EXPECT_EQ(joined, text);
        EXPECT_EQ(file.BytesRead(), text.size());
        EXPECT_EQ(reader.BytesRead(), text.size());
    }
}

// A read ahead that fails fails the next call, with the file's name; the
// chunks before it are whole.
int FailThirdRead(const std::string&, std::uint64_t offset) { return offset >= 200 ? EIO : 0; }

TEST_F(TextReaderTest, AFailedReadAheadFailsTheNextCall) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line" + std::to_string(i) + "\n";
    const std::string path = Write("f.txt", text);
    core::seams::Get().readFault = &FailThirdRead;
    TSourceFile file(path);
    TTextReader reader(file, TTextReader::Blocks::Keep, 100, 0, true);
    std::string got;
    std::string_view chunk;
    try {
        while (reader.Next(chunk)) got += chunk;
        ADD_FAILURE() << "no failure";
    } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.what()).find("f.txt"), std::string::npos) << e.what();
    }
    core::seams::Get().readFault = nullptr;
    EXPECT_FALSE(got.empty());
    EXPECT_LE(got.size(), 200u);
    EXPECT_EQ(got.back(), '\n');
    EXPECT_EQ(text.compare(0, got.size(), got), 0);
}

// Alternate blocks: the chunk before the last one is still as it was read
// (a writer may be copying it out), also when a long line makes a block
// grow, and the chunks lie in the block the reader names.
TEST_F(TextReaderTest, AnAlternateChunkStaysValidUntilTheSecondCallAfterIt) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += std::string(i % 97 == 0 ? 700 : 1 + i % 13, static_cast<char>('a' + i % 26)) + (i % 3 ? "\r\n" : "\n");
    for (std::size_t step : {64u, 100u, 1000u}) {
        TSourceFile file(Write("a.txt", text));
        TTextReader reader(file, TTextReader::Blocks::Alternate, step);
        std::string_view chunk, before;
        std::string beforeCopy, joined;
        while (reader.Next(chunk)) {
            ASSERT_EQ(before, beforeCopy) << "step " << step << " at " << joined.size();
            EXPECT_TRUE(chunk.data() >= reader.Block().get() && chunk.data() + chunk.size() <= reader.Block().get() + reader.BlockSize());
            joined += chunk;
            before = chunk;
            beforeCopy.assign(chunk);
        }
        EXPECT_EQ(joined, text) << "step " << step;
    }
}

TEST_F(TextReaderTest, OnlyRegularFilesOpen) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& p : {Path("missing"), dir_, fifo}) EXPECT_THROW(TSourceFile{p}, EFOpenError) << p;
    try {
        TSourceFile f(Path("missing"));
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + Path("missing") + "\". No such file or directory");
    }
}

// A file cut short after its last bytes were read, before its end was seen
// (a reader that reads ahead has them early), was changed while it was read.
TEST_F(TextReaderTest, AFileCutAfterItsLastBytesWereReadIsAnError) {
    const std::string path = Write("c.txt", std::string(1000, 'a'));
    TSourceFile file(path);
    char buf[1000];
    std::size_t got = 0;
    while (got < sizeof buf) {
        const std::size_t step = file.Read(buf + got, sizeof buf - got);
        ASSERT_GT(step, 0u);
        got += step;
    }
    ASSERT_EQ(::truncate(path.c_str(), 10), 0);
    try {
        file.Read(buf, sizeof buf);
        ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Reason(), "changed while it was being read");
    }
}

// A file cut short after it was opened is an error, not a shorter text.
TEST_F(TextReaderTest, AFileThatShrinksWhileReadIsAnError) {
    const std::string path = Write("s.txt", std::string(10000, 'a') + "\n");
    for (const Way way : kAllModes) {
        TSourceFile file(path);
        TTextReader reader(file, way.blocks, 4096, 0, way.readAhead);
        std::string_view chunk;
        ASSERT_EQ(::truncate(path.c_str(), 5000), 0);
        try {
            while (reader.Next(chunk)) {
            }
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Reason(), "changed while it was being read");
            EXPECT_EQ(e.Path(), path);
            EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + path + "\". changed while it was being read");
        }
        ASSERT_EQ(::truncate(path.c_str(), 10001), 0);
    }
}

// The kernel's virtual files have a size of 0 but a text.
TEST(SourceFile, AVirtualFileIsReadToItsEnd) {
    TSourceFile status("/proc/self/status");
    EXPECT_EQ(status.Size(), 0u);
    const TFileText text = ReadFileText("/proc/self/status");
    EXPECT_GT(text.lines, 5u);
    ASSERT_FALSE(text.chunks.empty());
    EXPECT_EQ(text.chunks.front().substr(0, 5), "Name:");
}

TEST(CompleteLinesEnd, AgreesWithAByteLoop) {
    std::mt19937 rng(23);
    for (int round = 0; round < 2000; ++round) {
        std::string chunk(rng() % 40, 'x');
        for (char& c : chunk) {
            const auto r = static_cast<unsigned>(rng() % 8);
            c = r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? '\0' : 'x';
        }
        std::size_t expected = 0;
        for (std::size_t i = 0; i < chunk.size(); ++i) {
            const bool crAtEnd = chunk[i] == '\r' && i + 1 == chunk.size();
            if ((chunk[i] == '\r' && !crAtEnd) || chunk[i] == '\n' || chunk[i] == '\0') expected = i + 1;
        }
        ASSERT_EQ(CompleteLinesEnd(chunk), expected) << round;
    }
}

// The chunk-wide scans (16 bytes at a time, counts summed before a lane
// overflows) against a byte loop, on texts long enough to pass 255 rounds
// of a lane and with a CR or NUL at any place.
TEST(LfOnlyLines, AgreesWithAByteLoop) {
    std::mt19937 rng(29);
    for (int round = 0; round < 400; ++round) {
        std::string text(rng() % (round < 300 ? 100 : 9000), 'x');
        const unsigned oddOnes = round % 3 == 0 ? 1 : 0;  // a CR or NUL somewhere in a third of them
        for (char& c : text) c = rng() % 9 == 0 ? '\n' : 'x';
        if (oddOnes && !text.empty()) text[rng() % text.size()] = rng() % 2 ? '\r' : '\0';
        if (rng() % 4 != 0) text += '\n';
        std::uint64_t lf = 0;
        bool odd = false;
        for (char c : text) {
            lf += c == '\n';
            odd = odd || c == '\r' || c == '\0';
        }
        ASSERT_EQ(CountLineFeeds(text.data(), text.size()), lf) << round;
        const std::optional<std::uint64_t> lines = LfOnlyLines(text);
        if (odd || text.empty() || text.back() != '\n') {
            ASSERT_FALSE(lines) << round;
        } else {
            ASSERT_EQ(lines, lf) << round;
        }
    }
}

}  // namespace
