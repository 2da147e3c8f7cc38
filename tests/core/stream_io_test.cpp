// Streams: a source read from a pipe or a descriptor, an output written in
// place that holds its bytes until the commit, and the written line end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "TempDirTest.h"
#include "quillon/core/Errors.h"
#include "quillon/core/FileWriter.h"
#include "quillon/core/LineScan.h"
#include "quillon/core/Seams.h"
#include "quillon/core/SourceFile.h"
#include "quillon/core/StreamWriter.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDirTest;

struct Pipe {
    int r = -1, w = -1;
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        r = fds[0];
        w = fds[1];
    }
    ~Pipe() {
        CloseWrite();
        if (r >= 0) ::close(r);
    }
    void CloseWrite() {
        if (w >= 0) ::close(w);
        w = -1;
    }
    bool Readable() const {
        pollfd p{r, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    std::string ReadAll() {
        std::string s;
        char buf[65536];
        ssize_t n;
        while ((n = ::read(r, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
        return s;
    }
};

std::string ReadAllOf(TSourceFile& f) {
    std::string s;
    char buf[4096];
    while (std::size_t n = f.Read(buf, sizeof buf)) s.append(buf, n);
    return s;
}

// ---- sources ----

TEST(StreamSource, ADescriptorIsReadToItsEndAsAStream) {
    Pipe p;
    std::thread writer([&] {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_EQ(::write(p.w, "ab\r\n", 4), 4);
        }
        p.CloseWrite();
    });
    TSourceFile f(TSourceFile::FromDescriptor{}, p.r, "standard input");
    EXPECT_TRUE(f.IsStream());
    EXPECT_EQ(f.Size(), 0u);
    EXPECT_EQ(ReadAllOf(f), "ab\r\nab\r\nab\r\n");
    writer.join();
    // The caller's descriptor stays open.
    EXPECT_GE(::fcntl(p.r, F_GETFD), 0);
}

TEST(StreamSource, AWaitEndsWhenTheAbortFlagIsSet) {
    Pipe p;
    std::atomic<bool> abort{false};
    TSourceFile f(TSourceFile::FromDescriptor{}, p.r, "standard input");
    f.SetAbort(&abort);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        abort = true;
    });
    char buf[16];
    EXPECT_THROW(f.Read(buf, sizeof buf), EAbort);
    stopper.join();
}

class StreamSourceFiles : public TempDirTest {};

TEST_F(StreamSourceFiles, AFifoIsReadOnlyWherePipesAreAllowed) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Regular files only: refused without waiting for a writer.
    try {
        TSourceFile f(fifo);
        FAIL() << "a FIFO was opened";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Reason(), "Not a regular file");
    }
    // Pipes allowed: a writer that comes late is waited for.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int w = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(w, 0);
        ASSERT_EQ(::write(w, "x@y\n", 4), 4);
        ::close(w);
    });
    TSourceFile f(fifo, TSourceFile::Kinds::RegularOrPipe);
    EXPECT_EQ(ReadAllOf(f), "x@y\n");
    writer.join();
}

TEST_F(StreamSourceFiles, ADeviceIsNoPipe) {
    try {
        TSourceFile f("/dev/zero", TSourceFile::Kinds::RegularOrPipe);
        FAIL() << "a device was opened";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Reason(), "Not a regular file or a pipe");
    }
    const std::string file = Write("a.txt", "a\r\n");
    TSourceFile f(file, TSourceFile::Kinds::RegularOrPipe);
    EXPECT_FALSE(f.IsStream());
    EXPECT_EQ(f.Size(), 3u);
}

// ---- the stream writer ----

struct HoldCase {
    const char* name;
    std::size_t buffer, hold, lines;
};
const HoldCase kHolds[] = {
    {"InMemory", 4096, std::size_t{1} << 20, 2000},
    {"Spilled", 4096, 8192, 20000},  // past the allowance: the spill file
};

class StreamWriterHolds : public ::testing::TestWithParam<HoldCase> {};

TEST_P(StreamWriterHolds, NothingReachesTheStreamBeforeTheCommit) {
    const HoldCase& c = GetParam();
    Pipe p;
    std::string expected;
    std::thread reader;
    std::string got;
    {
        TStreamWriter w(p.w, "standard output", c.buffer, c.hold);
        w.SetLineEnd(LineEnd::Lf);
        for (std::size_t i = 0; i < c.lines; ++i) {
            const std::string line = "line" + std::to_string(i) + "@x";
            w.WriteLine(line);
            expected += line + "\n";
        }
        w.Write("raw\r\n");
        expected += "raw\r\n";
        EXPECT_FALSE(p.Readable()) << "bytes went out before the commit";
        reader = std::thread([&] { got = p.ReadAll(); });
        w.Commit();
        EXPECT_EQ(w.BytesOut(), expected.size());
        EXPECT_EQ(w.Lines(), c.lines);
    }
    p.CloseWrite();
    reader.join();
    EXPECT_EQ(got, expected);
}

std::string HoldName(const ::testing::TestParamInfo<HoldCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(All, StreamWriterHolds, ::testing::ValuesIn(kHolds), HoldName);

// A pipe as output is asked to hold a whole buffer of the writer, so that
// writer and reader do not take turns every 64 KiB; a file is left alone.
TEST(StreamWriter, APipeIsWidenedToTheBuffer) {
    Pipe p;
    ASSERT_EQ(::fcntl(p.w, F_SETPIPE_SZ, 65536), 65536);
    {
        TStreamWriter w(p.w, "standard output", std::size_t{256} << 10);
        EXPECT_GE(::fcntl(p.w, F_GETPIPE_SZ), 256 << 10);
    }
    testsupport::TempDir d;
    const int file = ::open((d / "f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    TStreamWriter w(file, "f", std::size_t{256} << 10);
    EXPECT_LT(::fcntl(file, F_GETPIPE_SZ), 0);  // still no pipe
    ::close(file);
}

TEST(StreamWriter, DiscardWritesNothing) {
    Pipe p;
    {
        TStreamWriter w(p.w, "standard output", 4096, 8192);
        for (int i = 0; i < 5000; ++i) w.WriteLine("abcdefgh");
        w.Discard();
    }
    p.CloseWrite();
    EXPECT_EQ(p.ReadAll(), "");
}

// Stopped before the release began (the run past its last cancel point):
// the held bytes never begin to go out, since the reader might never take
// them, and the commit fails with the reason of an interrupted write.
TEST(StreamWriter, AStopBeforeTheReleaseWritesNothing) {
    Pipe p;
    const std::atomic<bool> stop{true};
    TStreamWriter w(p.w, "standard output", 4096, 8192, {}, &stop);
    for (int i = 0; i < 5000; ++i) w.WriteLine("abcdefgh");
    EXPECT_FALSE(TStreamWriter::WriteUnderway());
    try {
        w.Commit();
        ADD_FAILURE() << "the commit wrote";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Code(), EINTR);
        EXPECT_EQ(e.Path(), "standard output");
    }
    EXPECT_FALSE(TStreamWriter::WriteUnderway());
    EXPECT_EQ(w.BytesOut(), 0u);
    p.CloseWrite();
    EXPECT_EQ(p.ReadAll(), "");
}

// Held bytes past the allowance go to the spill folder given, in a file
// without a name or under one removed at once: the folder stays empty.
class StreamWriterSpillFolder : public TempDirTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { core::seams::Get().namedTempFiles = GetParam(); }
    void TearDown() override { core::seams::Get().Reset(); }
};

TEST_P(StreamWriterSpillFolder, TakesTheHeldBytesAndKeepsNoName) {
    Pipe p;
    std::string expected, got;
    std::thread reader;
    {
        TStreamWriter w(p.w, "standard output", 4096, 8192, dir_);
        for (int i = 0; i < 5000; ++i) {
            w.WriteLine("line" + std::to_string(i));
            expected += "line" + std::to_string(i) + "\r\n";
        }
        EXPECT_EQ(Entries(), std::vector<std::string>{});
        reader = std::thread([&] { got = p.ReadAll(); });
        w.Commit();
    }
    p.CloseWrite();
    reader.join();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// The failure is the spill folder's: it names the folder, and says what
// was held there.
TEST_P(StreamWriterSpillFolder, AMissingFolderFailsTheWriteNamingTheFolder) {
    Pipe p;
    {
        TStreamWriter w(p.w, "standard output", 4096, 8192, Path("missing"));
        try {
            for (int i = 0; i < 5000; ++i) w.WriteLine("abcdefgh");
            ADD_FAILURE() << "the held bytes found a place";
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Path(), Path("missing"));
            EXPECT_EQ(e.Reason(),
                      "No such file or directory (the temporary folder, holding the lines of standard output)");
        }
    }
    p.CloseWrite();
    EXPECT_EQ(p.ReadAll(), "");
}

std::string NamedOrNot(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Named" : "Unnamed"; }

INSTANTIATE_TEST_SUITE_P(UnnamedOrNamed, StreamWriterSpillFolder, ::testing::Bool(), NamedOrNot);

TEST(StreamWriter, AFullDeviceFailsAtTheCommitWithItsReason) {
    TStreamWriter w("/dev/full", nullptr);
    w.WriteLine("a");
    try {
        w.Commit();
        FAIL() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Path(), "/dev/full");
        EXPECT_EQ(e.Reason(), "No space left on device");
    }
}

TEST_F(StreamSourceFiles, AFifoOutputWithoutAReaderIsWaitedForUntilTheAbortFlag) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> abort{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        abort = true;
    });
    EXPECT_THROW(TStreamWriter(fifo, &abort), EAbort);
    stopper.join();
}

// ---- the written line end ----

class LineEnds : public TempDirTest {};

TEST_F(LineEnds, AFileWriterEndsLinesAsSet) {
    const std::string target = Path("out.txt");
    TFileWriter w(target, 4096);
    w.SetLineEnd(LineEnd::Lf);
    w.WriteLine("a");
    w.WriteLine(std::string(5000, 'b'));  // past the buffer: the slow path
    w.WriteLine("");
    w.Commit();
    EXPECT_EQ(ReadFile(target), "a\n" + std::string(5000, 'b') + "\n\n");
}

// `raw` is the line with its end where that end is the written one.
TEST(LineScanEnds, WalkLinesGivesRawLinesOfTheWrittenEnd) {
    const std::string text = "a\r\nb\nc\rd\n\re";
    std::vector<std::string> crlf, lf;
    WalkLines<LineEnd::CrLf>(text, [&](std::string_view, std::string_view raw) { crlf.emplace_back(raw); });
    WalkLines<LineEnd::Lf>(text, [&](std::string_view, std::string_view raw) { lf.emplace_back(raw); });
    EXPECT_EQ(crlf, (std::vector<std::string>{"a\r\n", "", "", "", "", ""}));
    EXPECT_EQ(lf, (std::vector<std::string>{"", "b\n", "", "d\n", "", ""}));
}

}  // namespace
