// TLineReader streams a file with the same splitting rules as ForEachLine,
// whatever the buffer size; FindLineBreak against a plain byte loop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "SplitCases.h"
#include "TempDirTest.h"
#include "quillon/core/Errors.h"
#include "quillon/core/LineReader.h"
#include "quillon/core/LineScan.h"

using namespace testsupport;

using V = std::vector<std::string>;

namespace {

// Runs the same texts through TLineReader and ForEachLine and expects equal lists of lines.
// Streamed collects what the reader gives from a file with a chosen buffer size, and Scanned
// collects what ForEachLine gives from memory. The texts come from a shared table, from random
// pieces and from line ends placed at buffer and block edges. Further tests cover the byte count,
// the refusal of anything but regular files, and FindLineBreak on its own.
V Streamed(const std::string& path, std::size_t bufferSize) {
    TLineReader reader(path, bufferSize);
    V lines;
    std::string_view line;
    while (reader.Next(line)) lines.emplace_back(line);
    EXPECT_FALSE(reader.Next(line));  // stays at the end
    return lines;
}

V Scanned(std::string_view text) {
    V lines;
    ForEachLine(text, [&](std::string_view l) { lines.emplace_back(l); });
    return lines;
}

class LineReaderCases : public TempDirTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(LineReaderCases, GivesTheLinesOfTheText) {
    const std::string path = Write("in.txt", GetParam().text);
    EXPECT_EQ(Scanned(GetParam().text), GetParam().lines);
    EXPECT_EQ(Streamed(path, 64), GetParam().lines);
    // A buffer of 64 bytes makes longer texts cross refills, while one of 1 MiB takes a short text
    // whole. The lines must not depend on which it was.
    EXPECT_EQ(Streamed(path, 1 << 20), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineReaderCases, ::testing::ValuesIn(kSplitCases));

class LineReaderTest : public TempDirTest {};

// Random texts of CR, LF, the odd NUL and lines both shorter and much
// longer than the buffer, read through buffers of a few sizes.
TEST_F(LineReaderTest, AgreesWithForEachLineOnRandomTexts) {
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int pieces = static_cast<int>(rng() % 80);
        for (int p = 0; p < pieces; ++p) {
            // About a quarter of the pieces are CR and a quarter LF, so pairs in both orders and
            // empty lines are frequent. Most of the rest are runs of 0 to 19 letters; r = 52, for
            // instance, allows up to 299, which spans several 64-byte buffers.
            const auto r = static_cast<unsigned>(rng() % 100);
            if (r < 25) text += '\r';
            else if (r < 50) text += '\n';
            else if (r < 51 && round % 4 == 0) text += '\0';
            else text += std::string(rng() % (r < 55 ? 300 : 20), static_cast<char>('a' + rng() % 26));
        }
        const std::string path = Write("r.txt", text);
        const V expected = Scanned(text);
        for (std::size_t size : {64u, 65u, 100u, 4096u})
            ASSERT_EQ(Streamed(path, size), expected) << "round " << round << " buffer " << size;
    }
}

TEST_F(LineReaderTest, ACrAtTheEndOfABufferWaitsForTheNextByte) {
    for (std::string tail : {"\nb", "b", "\rb", "", "\n"}) {
        // 63 letters and the CR fill the 64-byte buffer exactly, so the reader meets the CR before
        // it can see the tail. The empty tail makes the CR the last byte of the file.
        const std::string text = std::string(63, 'a') + "\r" + tail;
        EXPECT_EQ(Streamed(Write("cr.txt", text), 64), Scanned(text)) << tail.size();
    }
}

// Line ends on both sides of the 64-byte blocks that ForEachLine scans.
TEST_F(LineReaderTest, LineEndsAroundBlockBoundaries) {
    for (std::size_t at = 60; at < 70; ++at)
        for (const std::string& end : {"\r\n"s, "\r"s, "\n"s, "\n\r"s, "\r\r"s, "\0"s, "\r\0"s}) {
            // With at = 63 and CR LF, the CR is the last byte of the first block and the LF the
            // first of the second. There at % 7 is 0, so the next CR LF follows directly; at = 64
            // puts one letter between.
            const std::string text = std::string(at, 'a') + end + std::string(at % 7, 'b') + "\r\n" + std::string(130, 'c');
            const std::string path = Write("b.txt", text);
            ASSERT_EQ(Scanned(text), Streamed(path, 4096)) << at << " " << end.size();
            ASSERT_EQ(Scanned(text), Streamed(path, 64)) << at << " " << end.size();
        }
}

TEST_F(LineReaderTest, CountsTheBytesItRead) {
    const std::string path = Write("in.txt", "one\r\ntwo\r\n");
    TLineReader reader(path);
    EXPECT_EQ(reader.Path(), path);
    std::string_view line;
    while (reader.Next(line)) {
    }
    // Line breaks count too: 3 + 2 + 3 + 2.
    EXPECT_EQ(reader.BytesRead(), 10u);
}

TEST_F(LineReaderTest, OnlyRegularFilesOpen) {
    const std::string fifo = Path("fifo");
    // No process writes to this FIFO, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& p : {Path("missing"), dir_, fifo}) EXPECT_THROW(TLineReader{p}, EFOpenError) << p;
    // The loop above already requires the throw for a missing file; this part checks the exact
    // message.
    try {
        TLineReader r(Path("missing"));
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + Path("missing") + "\". No such file or directory");
    }
}

TEST(FindLineBreak, AgreesWithAByteLoopAtEveryOffset) {
    std::mt19937 rng(23);
    std::string buf(300, 'x');
    for (int round = 0; round < 200; ++round) {
        for (char& c : buf) {
            const auto r = static_cast<unsigned>(rng() % 64);
            // All other bytes have the top bit set. 0x8D and 0x8A differ from CR and LF in that
            // bit alone, so a scan that ignores it would stop too early.
            c = r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? '\0' : static_cast<char>(0x80 | (rng() & 0x7f));
        }
        // The range ends at 39 + 249 = 288 at most, inside the 300 bytes. It can be empty, and
        // without a break the expected answer is its end.
        const std::size_t from = rng() % 40, to = from + rng() % 250;
        const char* expected = buf.data() + from;
        while (expected < buf.data() + to && *expected != '\r' && *expected != '\n' && *expected != '\0') ++expected;
        ASSERT_EQ(FindLineBreak(buf.data() + from, buf.data() + to), expected);
    }
}

}  // namespace
