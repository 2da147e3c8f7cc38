// Loading and saving line lists: the text-file form, the error texts, and
// the safe replacement of an existing file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "SplitCases.h"
#include "ListLines.h"
#include "TempDirTest.h"
#include "quillon/core/Errors.h"
#include "quillon/core/Seams.h"
#include "quillon/core/SourceFile.h"
#include "quillon/core/StringList.h"

using namespace testsupport;

using V = std::vector<std::string>;

namespace {

class LoadCases : public TempDirTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(LoadCases, LoadGivesTheLinesOfTheText) {
    // The list starts with a line of its own, so the two calls can be told apart: a load must drop
    // "before", an append must keep it in front of the file's lines.
    const std::string path = Write("in.txt", GetParam().text);
    TStringList list = ListOf({"before"});
    list.LoadFromFile(path);
    EXPECT_EQ(Lines(list), GetParam().lines);

    TStringList appended = ListOf({"before"});
    appended.AppendFromFile(path);
    // The expected list is "before" followed by the case's lines. An empty text therefore leaves
    // just {"before"} here, while the load above gives an empty list.
    V expected{"before"};
    expected.insert(expected.end(), GetParam().lines.begin(), GetParam().lines.end());
    EXPECT_EQ(Lines(appended), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadCases, ::testing::ValuesIn(kSplitCases));

class TextFileTest : public TempDirTest {
protected:
    // The message and state of a failed load of `path` into a list of one line.
    std::string FailedLoad(const std::string& path, int* code = nullptr) {
        // One line and sorted mode are set first, so a load that cleared the list or reset its
        // mode before opening the file would show in the checks below.
        TStringList list = ListOf({"keep"});
        list.SetSorted(true);
        std::string message = "(no error)";
        try {
            list.LoadFromFile(path);
        } catch (const EFOpenError& e) {
            message = e.what();
            // The code is copied out inside the handler because the exception object is gone after
            // it. Callers that want only the message pass no pointer.
            if (code) *code = e.Code();
        }
        EXPECT_EQ(Lines(list), (V{"keep"}));
        EXPECT_TRUE(list.Sorted());
        // Appending has to fail in the same way, with nothing added before the throw.
        TStringList appended = ListOf({"keep"});
        EXPECT_THROW(appended.AppendFromFile(path), EFOpenError);
        EXPECT_EQ(Lines(appended), (V{"keep"}));
        return message;
    }
    // E is the exact error class expected. An exception of another class is not caught here and
    // fails the calling test.
    template <class E>
    static std::string SaveError(const TStringList& list, const std::string& path) {
        try {
            list.SaveToFile(path);
        } catch (const E& e) {
            return e.what();
        }
        return "(no error)";
    }
};

TEST_F(TextFileTest, LoadErrorsNameTheAbsolutePathAndLeaveTheListAlone) {
    int code = 0;
    EXPECT_EQ(FailedLoad(Path("missing.txt"), &code),
              "Cannot open file \"" + Path("missing.txt") + "\". No such file or directory");
    // The number is kept beside the text, so callers can tell the cause without parsing the
    // message.
    EXPECT_EQ(code, ENOENT);
    EXPECT_EQ(FailedLoad(dir_), "Cannot open file \"" + dir_ + "\". Is a directory");

    // A FIFO would block a reader or never end: it is refused at once.
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(FailedLoad(fifo), "Cannot open file \"" + fifo + "\". Not a regular file");

    // The working directory belongs to the whole process, so it is put back at the end. The check
    // between is an EXPECT, which does not return early and skip that.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    // The expected path is asked for after the change, because the system may name the directory
    // differently from dir_, for instance when a link leads to it. The message must also lose the
    // "./" of the argument.
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(FailedLoad("./nope.txt"), "Cannot open file \"" + here + "/nope.txt\". No such file or directory");
    std::filesystem::current_path(cwd);
}

TEST_F(TextFileTest, LoadKeepsModeAndPolicyAndPlacesLinesInSortedMode) {
    // "A" and "a" compare equal without regard to case. "b" goes in first, "A" before it, then "a"
    // meets "A" and is dropped, and "c" goes last: four lines read, three kept.
    const std::string path = Write("in.txt", "b\r\nA\r\na\r\nc\r\n");
    TStringList list;
    list.SetSorted(true);
    list.LoadFromFile(path);
    EXPECT_EQ(Lines(list), (V{"A", "b", "c"}));
    EXPECT_TRUE(list.Sorted());
    // The lines stay valid after the file is saved over or removed.
    ListOf({"zzz"}).SaveToFile(path);
    std::remove(path.c_str());
    EXPECT_EQ(Lines(list), (V{"A", "b", "c"}));
}

TEST_F(TextFileTest, AppendingSeveralFilesKeepsEveryLineInOrder) {
    TStringList list;
    V expected;
    // Five files of 1000 lines give 5000 different lines, "0-0" to "4-999", so a lost, doubled or
    // misplaced line at a file boundary breaks the comparison.
    for (int f = 0; f < 5; ++f) {
        std::string text;
        for (int i = 0; i < 1000; ++i) {
            const std::string line = std::to_string(f) + "-" + std::to_string(i);
            text += line + "\n";
            expected.push_back(line);
        }
        list.AppendFromFile(Write("part" + std::to_string(f), text));
    }
    EXPECT_EQ(Lines(list), expected);
}

TEST_F(TextFileTest, SaveWritesEveryLineWithCrLf) {
    const std::string path = Path("out.txt");
    // An empty list still creates a file, of zero bytes and without a lone line end.
    TStringList().SaveToFile(path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(ReadFile(path), "");
    // The empty last line gets its own CR LF. Without it {"a", ""} and {"a"} would be the same
    // file.
    ListOf({"a", ""}).SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "a\r\n\r\n");
    // A shorter content replaces a longer file completely.
    Write("out.txt", std::string(100000, 'x'));
    ListOf({"b"}).SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "b\r\n");
}

TEST_F(TextFileTest, SavedListsLoadBackTheSame) {
    // The fixed seed gives the same lines on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    // CR, LF and NUL are left out on purpose: they end a line or the text, so a line holding one
    // could not load back as it was.
    const std::string alphabet = "aZ@. \t\"\xB0\xA1\x5C";
    TStringList list;
    for (int i = 0; i < 20000; ++i) {
        // Every hundredth line has up to 2999 bytes and the others up to 29. Length 0 occurs too,
        // so empty lines make the round trip as well.
        std::string s(rng() % (i % 100 == 0 ? 3000 : 30), ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        list.Add(s);
    }
    const std::string path = Path("round.txt");
    list.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), list.Text());
    TStringList back;
    back.LoadFromFile(path);
    EXPECT_EQ(Lines(back), Lines(list));
}

TEST_F(TextFileTest, ALoadedFileCanBeSavedOverItself) {
    // The three lines end in LF, CR LF and a lone CR. All are accepted on loading, and saving
    // turns each into CR LF.
    const std::string path = Write("same.txt", "b\nA\r\nc\r");
    TStringList list;
    list.LoadFromFile(path);
    list.Sort();
    list.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "A\r\nb\r\nc\r\n");
    // Read after the save, this shows that the list does not depend on the file contents it has
    // just replaced.
    EXPECT_EQ(Lines(list), (V{"A", "b", "c"}));
}

TEST_F(TextFileTest, SaveErrorsLeaveNoFileAndTheTargetUnchanged) {
    const TStringList list = ListOf({"new"});
    const std::string noDir = Path("no/such/dir/out.txt");
    EXPECT_EQ(SaveError<EFCreateError>(list, noDir),
              "Cannot create file \"" + noDir + "\". No such file or directory");

    const std::string sub = Path("sub");
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    EXPECT_EQ(SaveError<EFCreateError>(list, sub), "Cannot create file \"" + sub + "\". Is a directory");

    // Replacing a directory entry needs write permission on the directory only, so a save that
    // swaps files must still respect the target's own mode.
    const std::string readOnly = Write("ro.txt", "old\r\n");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    EXPECT_EQ(SaveError<EFCreateError>(list, readOnly),
              "Cannot create file \"" + readOnly + "\". Permission denied");
    EXPECT_EQ(ReadFile(readOnly), "old\r\n");

    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(SaveError<EFCreateError>(list, fifo), "Cannot create file \"" + fifo + "\". Not a regular file");
    // A save that swapped in a new file would leave a regular file under this name, so the type is
    // checked as well as the message.
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // The full listing also catches a temporary file left behind by one of the four failed saves.
    EXPECT_EQ(Entries(), (V{"fifo", "ro.txt", "sub"}));
}

// Write hook that fails at any size. The number it returns becomes the cause of the error, as the
// reason text checked below shows.
int FailAlways(std::size_t) { return ENOSPC; }

TEST_F(TextFileTest, AFailedWriteKeepsTheOldFile) {
    const std::string path = Write("out.txt", "precious\r\n");
    // The hook is global, so it is removed again right after the save, before other tests write
    // files.
    core::seams::Get().fileWriteFault = &FailAlways;
    std::string reason;
    EXPECT_EQ(([&] {
                  try {
                      ListOf({"a", "b"}).SaveToFile(path);
                  } catch (const EWriteError& e) {
                      // The message is a fixed text. The system's cause is available only through
                      // Reason().
                      reason = e.Reason();
                      return std::string(e.what());
                  }
                  return std::string("(no error)");
              }()),
              "Stream write error");
    core::seams::Get().fileWriteFault = nullptr;
    EXPECT_EQ(reason, "No space left on device");
    EXPECT_EQ(ReadFile(path), "precious\r\n");
    EXPECT_EQ(Entries(), (V{"out.txt"}));
}

TEST_F(TextFileTest, SavingKeepsThePermissionBitsAndFollowsLinks) {
    const std::string path = Write("out.txt", "old");
    // 0640 differs from what a new file gets under the common umask of 022, so finding it
    // afterwards means it was taken over from the old file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ListOf({"x"}).SaveToFile(path);
    EXPECT_EQ(Mode(path), 0640u);

    // The umask is process-wide and differs between machines. It is set to 022 for this save,
    // where 0666 without those bits gives 0644, and then restored.
    const mode_t old = ::umask(022);
    const std::string fresh = Path("fresh.txt");
    ListOf({"x"}).SaveToFile(fresh);
    ::umask(old);
    EXPECT_EQ(Mode(fresh), 0644u);

    const std::string link = Path("link.txt");
    // The link's target is relative and is resolved from the link's directory, not from the
    // working directory.
    ASSERT_EQ(::symlink("out.txt", link.c_str()), 0);
    ListOf({"via link"}).SaveToFile(link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(path), "via link\r\n");
    EXPECT_EQ(Mode(path), 0640u);
}

// Sizes are 64-bit: a file over 4 GiB (sparse, so it costs no disk) has
// its whole size, and its text ends at the first NUL as any other.
TEST_F(TextFileTest, FilesOver4GiBAreNotCutToTheirLow32Bits) {
    const std::string path = Write("big.txt", "ab\r\ncd");
    // The low 32 bits of this size are 5. A size cut to them would end the text at "ab\r\nc" and
    // give "c" instead of "cd" as the second line.
    const std::uint64_t size = (std::uint64_t{1} << 32) + 5;
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    TSourceFile file(path);
    EXPECT_EQ(file.Size(), size);
    char head[6];
    ASSERT_EQ(file.Read(head, 6), 6u);
    EXPECT_EQ(std::string(head, 6), "ab\r\ncd");
    TStringList list;
    list.LoadFromFile(path);
    EXPECT_EQ(Lines(list), (V{"ab", "cd"}));
}

#if !defined(__SANITIZE_ADDRESS__)
// Loads `path` under a limit of 64 MiB more address space than the process
// uses now; exits 0 when that gives the clear error and the list is kept.
[[noreturn]] void LoadUnderMemoryLimit(const std::string& path) {
    // The first field of statm is the total program size in pages. 0 stands for a failed read and
    // leads to exit code 3.
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    // With 5000 pages of 4096 bytes the limit is 20480000 + 67108864 = 87588864 bytes.
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (64u << 20);
    const struct rlimit rl{limit, limit};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &rl) != 0) std::_Exit(3);
    TStringList list = ListOf({"keep"});
    try {
        list.LoadFromFile(path);
    } catch (const EFOpenError& e) {
        const bool clear = std::string(e.what()) == "Cannot open file \"" + path + "\". Cannot allocate memory";
        // Exit codes keep the outcomes apart: 0 for the right error with the list intact, 2 for
        // another message or a changed list, 1 for no error, 3 for a limit that could not be set.
        std::_Exit(clear && list.Count() == 1 && list[0] == "keep" ? 0 : 2);
    }
    std::_Exit(1);
}

// A file whose lines cannot be held is a clear error, not a crash, and the
// list keeps its lines. The memory is limited in a child process.
TEST_F(TextFileTest, AFileTooLargeForMemoryIsAnErrorNotACrash) {
    std::string text;
    // The text is exactly 16 MiB, 8 Mi lines of two bytes, so one reservation avoids regrowing.
    // The file itself fits under the 64 MiB allowance; the records do not.
    text.reserve(16u << 20);
    for (int i = 0; i < (8 << 20); ++i) text += "a\n";  // 8 Mi lines need 128 MiB of records
    const std::string path = Write("huge.txt", text);
    // Assigning a new string gives up the 16 MiB buffer, where clear() would keep its capacity, so
    // the text does not count in the size the child measures.
    text = std::string();
    EXPECT_EXIT(LoadUnderMemoryLimit(path), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
