// Path parts in both path styles, the executable directory, the
// file-exists test and absolute paths.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TempDirTest.h"
#include "quillon/core/PathUtil.h"

using namespace testsupport;

namespace {

// Checks how paths are taken apart and put together, with a PathStyle deciding which bytes are
// delimiters. Each PathCase holds a path with its expected parts and the result of a changed
// extension, and one parameterized test runs the tables of both styles. The later tests ask the
// real system: the folder of the running program, which files count as existing, and how a
// relative path is joined to the current directory. Some of them change state of the whole
// process, so they put it back before they end.
struct PathCase {
    const PathStyle* style;
    std::string path, dir, name, ext;
    std::string newExt, changed;  // ChangeFileExt(path, newExt)
};

// gtest prints the parameter of a failed test with this. The style is told by its address, as each
// accessor returns a reference to one object.
std::ostream& operator<<(std::ostream& os, const PathCase& c) {
    return os << (c.style == &PathStyle::Posix() ? "posix " : "win936 ") << '\'' << c.path << '\'';
}

class PathPartsTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathPartsTest, SplitsAtTheLastDelimiter) {
    const PathCase& c = GetParam();
    EXPECT_EQ(ExtractFilePath(c.path, *c.style), c.dir);
    EXPECT_EQ(ExtractFileName(c.path, *c.style), c.name);
    EXPECT_EQ(ExtractFileExt(c.path, *c.style), c.ext);
    EXPECT_EQ(ChangeFileExt(c.path, c.newExt, *c.style), c.changed);
    // The directory and file-name parts always make up the whole path.
    EXPECT_EQ(c.dir + c.name, c.path);
}

const PathStyle* W = &PathStyle::Windows936();
const PathStyle* P = &PathStyle::Posix();

// In this style bytes are read from the left, and a lead byte takes the next byte with it. In a,
// 81, 81, 81, 5C, b the first two 81 bytes pair up and the third takes the 5C, so no delimiter is
// left and the directory is empty. A lone final dot counts as an extension and is replaced, and an
// empty new extension just cuts the old one off.
INSTANTIATE_TEST_SUITE_P(
    Windows936, PathPartsTest,
    ::testing::Values(
        PathCase{W, "C:\\dir.d\\file", "C:\\dir.d\\", "file", "", ".txt", "C:\\dir.d\\file.txt"},
        PathCase{W, "C:\\a\\b.c.txt", "C:\\a\\", "b.c.txt", ".txt", ".log", "C:\\a\\b.c.log"},
        PathCase{W, "name.", "", "name.", ".", ".txt", "name.txt"},
        PathCase{W, "D:file.txt", "D:", "file.txt", ".txt", "", "D:file"},
        PathCase{W, "", "", "", "", ".txt", ".txt"},
        PathCase{W, "C:\\", "C:\\", "", "", ".txt", "C:\\.txt"},
        PathCase{W, "a/b.txt", "", "a/b.txt", ".txt", ".csv", "a/b.csv"},  // "/" is no delimiter here
        // A name ending in a character whose second byte is 0x5C keeps it whole.
        PathCase{W, "C:\\dir\\\xB1\x5C", "C:\\dir\\", "\xB1\x5C", "", ".txt", "C:\\dir\\\xB1\x5C.txt"},
        PathCase{W, "\xD7\x5C\xB1\x5C.txt", "", "\xD7\x5C\xB1\x5C.txt", ".txt", ".log", "\xD7\x5C\xB1\x5C.log"},
        // Two lead bytes make one character: the backslash after them is real.
        PathCase{W, "a\x81\x81\\b", "a\x81\x81\\", "b", "", ".c", "a\x81\x81\\b.c"},
        PathCase{W, "a\x81\x81\x81\\b", "", "a\x81\x81\x81\\b", "", ".c", "a\x81\x81\x81\\b.c"},
        // A dot or colon is never a second byte in code page 936.
        PathCase{W, "\xB0.txt", "", "\xB0.txt", ".txt", ".log", "\xB0.log"},
        PathCase{W, "x\xB0:y", "x\xB0:", "y", "", ".z", "x\xB0:y.z"},
        // A dot inside a directory name never gives an extension.
        PathCase{W, "C:\\v1.2\\readme", "C:\\v1.2\\", "readme", "", ".md", "C:\\v1.2\\readme.md"}));

// A colon does not split here: "C:file" is all name, while the table above cuts "D:file.txt" after
// the colon. "/" is all directory, so the new extension is added to an empty name.
INSTANTIATE_TEST_SUITE_P(
    Posix, PathPartsTest,
    ::testing::Values(PathCase{P, "/home/u/list.txt", "/home/u/", "list.txt", ".txt", ".out", "/home/u/list.out"},
                      PathCase{P, "/srv/dir.d/file", "/srv/dir.d/", "file", "", ".txt", "/srv/dir.d/file.txt"},
                      PathCase{P, "a\\b.c", "", "a\\b.c", ".c", ".d", "a\\b.d"},  // backslash is a name byte
                      PathCase{P, "C:file", "", "C:file", "", ".txt", "C:file.txt"},
                      PathCase{P, "/", "/", "", "", ".x", "/.x"},
                      // No double-byte rule: every "/" counts.
                      PathCase{P, "/d\xB1/f\xB1.txt", "/d\xB1/", "f\xB1.txt", ".txt", "", "/d\xB1/f\xB1"},
                      PathCase{P, "out.", "", "out.", ".", ".txt", "out.txt"}));

TEST(PathStyle, NativeIsPosixOnThisPlatform) {
    EXPECT_EQ(&PathStyle::Native(), &PathStyle::Posix());
    EXPECT_EQ(ExtractFilePath("/a/b"), "/a/");  // the default style
}

TEST(ExeDir, IsTheFolderOfThisTestProgramWhateverTheCurrentDirectory) {
    const std::string dir = ExeDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.front(), '/');
    EXPECT_EQ(dir.back(), '/');
    // Ties the test to the file name of the built program; renaming the program means changing
    // this too.
    EXPECT_TRUE(FileExists(dir + "core_path_util"));
    const auto cwd = std::filesystem::current_path();
    // An answer worked out from the current directory would change here.
    std::filesystem::current_path("/");
    EXPECT_EQ(ExeDir(), dir);
    std::filesystem::current_path(cwd);

    // An override without a final slash gets one, and the next one, which has it already, gets no
    // second. Callers can thus append a file name directly.
    SetExeDirOverride("/tmp/somewhere");
    EXPECT_EQ(ExeDir(), "/tmp/somewhere/");
    SetExeDirOverride("/tmp/other/");
    EXPECT_EQ(ExeDir(), "/tmp/other/");
    // The override holds for the whole process, so it is taken away last; otherwise later calls
    // would still see it.
    SetExeDirOverride("");
    EXPECT_EQ(ExeDir(), dir);
}

class FileExistsTest : public TempDirTest {};

TEST_F(FileExistsTest, TrueOnlyForRegularFilesAfterLinks) {
    const std::string file = Write("a.txt", "x");
    const std::string empty = Write("empty.txt", "");
    const std::string sub = Path("sub");
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(file.c_str(), Path("to-file").c_str()), 0);
    ASSERT_EQ(::symlink(sub.c_str(), Path("to-dir").c_str()), 0);
    // "gone" is never created, so following this link leads nowhere.
    ASSERT_EQ(::symlink(Path("gone").c_str(), Path("dangling").c_str()), 0);

    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExists(empty));
    EXPECT_TRUE(FileExists(Path("to-file")));
    EXPECT_FALSE(FileExists(sub));
    // The slash must not change the answer for a folder.
    EXPECT_FALSE(FileExists(sub + "/"));
    EXPECT_FALSE(FileExists(Path("to-dir")));
    EXPECT_FALSE(FileExists(Path("dangling")));
    EXPECT_FALSE(FileExists(Path("missing.txt")));
    EXPECT_FALSE(FileExists(fifo));
    // A device exists but is no regular file, just like the FIFO above.
    EXPECT_FALSE(FileExists("/dev/null"));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(FileExistsTest, AbsolutePathJoinsTheCurrentDirectory) {
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    // Asks the system instead of using dir_, which may lead through a symbolic link while the
    // current directory is reported with links resolved.
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(AbsolutePath("a.txt"), here + "/a.txt");
    EXPECT_EQ(AbsolutePath("./sub//a.txt"), here + "/sub/a.txt");
    // "." parts and doubled slashes go, but a final slash stays.
    EXPECT_EQ(AbsolutePath("sub/"), here + "/sub/");
    EXPECT_EQ(AbsolutePath("../x"), here + "/../x");  // ".." is left to the system
    EXPECT_EQ(AbsolutePath("/etc/./hosts"), "/etc/hosts");
    EXPECT_EQ(AbsolutePath("/"), "/");
    // An empty path stays empty and does not become the current directory.
    EXPECT_EQ(AbsolutePath(""), "");
    // Later tests in this process would otherwise start in the folder of this test.
    std::filesystem::current_path(cwd);
}

}  // namespace
