// TFileWriter: buffered writing into a temporary file beside the target,
// which replaces the target only on Commit().
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDirTest.h"
#include "quillon/core/Errors.h"
#include "quillon/core/FileWriter.h"

using namespace testsupport;

using V = std::vector<std::string>;

namespace {

class FileWriterTest : public TempDirTest {
protected:
    void TearDown() override {
        TFileWriter::SetWriteFault(nullptr);
        TempDirTest::TearDown();
    }
};

TEST_F(FileWriterTest, LinesAndBlocksAcrossTheBufferLandInOrder) {
    const std::string path = Path("out.txt");
    std::string expected;
    {
        TFileWriter w(path, 4096);  // the smallest buffer
        for (int i = 0; i < 5000; ++i) {
            const std::string line(static_cast<std::size_t>(i % 37 == 0 ? 9000 : i % 50), static_cast<char>('a' + i % 26));
            w.WriteLine(line);
            expected += line + "\r\n";
        }
        w.Write("raw bytes, no line end");
        expected += "raw bytes, no line end";
        EXPECT_EQ(w.Lines(), 5000u);
        w.Commit();
    }
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(Entries(), (V{"out.txt"}));
}

TEST_F(FileWriterTest, NothingChangesWithoutCommit) {
    const std::string path = Write("out.txt", "old\r\n");
    {
        TFileWriter w(path);
        w.WriteLine("new");
        w.Finish();
        // The bytes wait in a temporary file in the same folder.
        EXPECT_EQ(Entries().size(), 2u);
    }
    EXPECT_EQ(ReadFile(path), "old\r\n");
    EXPECT_EQ(Entries(), (V{"out.txt"}));

    TFileWriter w(Path("never.txt"));
    w.WriteLine("x");
    w.Discard();
    EXPECT_EQ(Entries(), (V{"out.txt"}));
}

int gFailAfter = 0;  // writes that succeed before the injected failure
int FailLater(std::size_t) { return gFailAfter-- > 0 ? 0 : EIO; }

TEST_F(FileWriterTest, AFailedWriteMidwayDiscardsTheTemporaryFile) {
    const std::string path = Write("out.txt", "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    gFailAfter = 2;
    TFileWriter::SetWriteFault(&FailLater);
    TFileWriter w(path, 4096);
    int code = 0;
    try {
        for (int i = 0; i < 10000; ++i) w.WriteLine("line that fills several buffers");
        w.Commit();
    } catch (const EWriteError& e) {
        code = e.Code();
        EXPECT_STREQ(e.what(), "Stream write error");
        EXPECT_EQ(e.Path(), path);
    }
    EXPECT_EQ(code, EIO);
    EXPECT_EQ(ReadFile(path), "old\r\n");
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Entries(), (V{"out.txt"}));
    EXPECT_THROW(w.Commit(), EWriteError);  // a failed writer stays failed
    EXPECT_EQ(ReadFile(path), "old\r\n");
}

TEST_F(FileWriterTest, AReplaceThatFailsKeepsTheTarget) {
    const std::string path = Path("out.txt");
    TFileWriter w(path);
    w.WriteLine("x");
    // The target turns into a non-empty folder before the commit.
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    Write("out.txt/inside", "kept");
    EXPECT_THROW(w.Commit(), EWriteError);
    EXPECT_EQ(ReadFile(Path("out.txt/inside")), "kept");
    EXPECT_EQ(Entries(), (V{"out.txt"}));
}

TEST_F(FileWriterTest, CreateErrorsComeBeforeAnyByteIsWritten) {
    struct {
        std::string target;
        std::string reason;
    } cases[] = {
        {Path("missing/out.txt"), "No such file or directory"},
        {dir_, "Is a directory"},
        {"", "No such file or directory"},
    };
    for (const auto& c : cases) {
        try {
            TFileWriter w(c.target);
            ADD_FAILURE() << "no error for '" << c.target << "'";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Reason(), c.reason) << c.target;
        }
    }
    // A file without any write bit is not replaced, also not by root.
    const std::string ro = Write("ro.txt", "old");
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    EXPECT_THROW(TFileWriter{ro}, EFCreateError);
    EXPECT_THROW(TFileWriter{"/dev/null"}, EFCreateError);  // a device is never replaced
    EXPECT_EQ(Entries(), (V{"ro.txt"}));
}

}  // namespace
