// Temporary names say whose they are, and a later run removes what a
// process killed by SIGKILL left: only names made exactly so, only regular
// files, and only when the process is certainly gone.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "TempDirTest.h"
#include "quillon/core/TempFileMaker.h"

using namespace testsupport;

namespace {

// Checks the names CreateNamedTempFile gives and what RemoveLeftoverTempFiles deletes on the
// strength of such a name. A forked child makes a file and ends without cleanup, and Split takes
// the name apart. Each table case builds a new name from those parts, or from those of a file made
// by this process, and puts a file, folder or link there. One sweep must then remove that entry or
// keep it, and leave the ordinary file beside it alone.
class Leftovers : public TempDirTest {};

std::string Hex(unsigned long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llx", v);
    return buf;
}

// The name (in `dir`) of a named temporary file that a child process made
// and left when it ended without cleaning up, as SIGKILL leaves one.
std::string LeftByAGoneProcess(const std::string& dir) {
    int up[2];
    if (::pipe(up) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        TTempFile f;
        if (CreateNamedTempFile(dir, TempAccess::WriteOnly, f) != 0) ::_exit(1);
        const std::string name = f.path.substr(f.path.rfind('/') + 1);
        (void)!::write(up[1], name.data(), name.size());
        ::_exit(0);  // no destructor runs: the file stays
    }
    ::close(up[1]);
    std::string name(256, '\0');
    // The parent has closed its own write end, so when the child fails and writes nothing, this
    // returns 0 once the child ends instead of waiting for ever.
    const ssize_t n = ::read(up[0], name.data(), name.size());
    ::close(up[0]);
    ::waitpid(pid, nullptr, 0);
    // An error (-1) or end of file (0) gives an empty name, which the tests check for. The child
    // has been reaped by now; until then its pid would still be taken by a zombie.
    name.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return name;
}

// The parts of a name: ".quillon-", boot, pid namespace, pid, start, random.
struct Parts {
    std::string boot, ns, pid, start, random;
    std::string Name(const std::string& stem = ".quillon-") const {
        return stem + boot + "-" + ns + "-" + pid + "-" + start + "-" + random;
    }
};
Parts Split(const std::string& name) {
    // The boot part needs exactly eight digits, so a match never leaves it empty, and callers can
    // take an empty boot to mean that the name did not fit.
    static const std::regex kName(R"(\.quillon-([0-9a-f]{8})-([0-9a-f]+)-([0-9a-f]+)-([0-9a-f]+)-([A-Za-z0-9]{6}))");
    std::smatch m;
    if (!std::regex_match(name, m, kName)) return {};
    return Parts{m[1], m[2], m[3], m[4], m[5]};
}

TEST_F(Leftovers, ANameSaysWhichProcessOfWhichBootMadeIt) {
    TTempFile f;
    ASSERT_EQ(CreateNamedTempFile(dir_, TempAccess::WriteOnly, f), 0);
    const std::string name = f.path.substr(f.path.rfind('/') + 1);
    const Parts p = Split(name);
    ASSERT_FALSE(p.boot.empty()) << name;
    // The pid is hexadecimal without padding: pid 4660 stands in the name as "1234".
    EXPECT_EQ(p.pid, Hex(static_cast<unsigned long long>(::getpid()))) << name;
    std::string bootId(64, '\0');
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY);
    if (fd >= 0) {
        // A failed read (-1) is clamped to 0 before the cast, which would otherwise turn it into a
        // huge size. The kernel gives a UUID here, whose first group is the eight digits compared
        // below.
        bootId.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(fd, bootId.data(), bootId.size()))));
        ::close(fd);
        EXPECT_EQ(p.boot, bootId.substr(0, 8)) << name;
    }
    ::unlink(f.path.c_str());
}

enum class Is { File, Folder, Link };

struct Case {
    // Also becomes part of the gtest name, so it may hold only letters, digits and underscores and
    // must differ from row to row.
    const char* name;
    // Makes the name from one a gone process left and one of this process.
    std::function<std::string(const Parts& gone, const Parts& self)> name_;
    bool removed;
    Is is = Is::File;
    bool old = false;  // dated 2001, before any boot of this machine
};

const Case kCases[] = {
    {"OfAGoneProcess", [](const Parts& g, const Parts&) { return g.Name(); }, true},
    {"SpillFileOfAGoneProcess", [](const Parts& g, const Parts&) { return g.Name(".quillon-spill-"); }, true},
    {"OfThisProcess", [](const Parts&, const Parts& s) { return s.Name(); }, false},
    {"OfAPidNowTakenByAProcessStartedLater",
     [](const Parts&, const Parts& s) {
         Parts p = s;
         // The pid is alive, but the name now gives another start: "1f4a0" becomes "1f49f". So a
         // living pid alone must not save the file.
         p.start = Hex(std::stoull(s.start, nullptr, 16) - 1);
         return p.Name();
     },
     true},
    {"OfAnotherBootOlderThanThisOne",
     [](const Parts& g, const Parts&) {
         Parts p = g;
         // Always gives a different digit that is still hexadecimal, so the name keeps its form:
         // "3..." becomes "0...", and "0..." becomes "1...".
         p.boot[0] = p.boot[0] == '0' ? '1' : '0';
         return p.Name();
     },
     true, Is::File, true},
    // Maybe another machine's, on a disk both write to.
    {"OfAnotherBootNewerThanThisOne",
     [](const Parts& g, const Parts&) {
         Parts p = g;
         // Builds the same name as the case above. Only the date of the file differs, so the date
         // must decide between removing and keeping.
         p.boot[0] = p.boot[0] == '0' ? '1' : '0';
         return p.Name();
     },
     false},
    {"OfAnotherPidNamespace",
     [](const Parts& g, const Parts&) {
         Parts p = g;
         // One more digit keeps the part hexadecimal but can never equal the real one, as it is
         // longer.
         p.ns = p.ns + "1";
         return p.Name();
     },
     false},
    {"WithoutAnOwner", [](const Parts& g, const Parts&) { return ".quillon-" + g.random; }, false},
    {"WithAnUnknownStart",
     [](const Parts& g, const Parts&) { return ".quillon-" + g.boot + "-" + g.ns + "-" + g.pid + "-x-" + g.random; },
     false},
    {"WithFiveRandomCharacters", [](const Parts& g, const Parts&) { return g.Name().substr(0, g.Name().size() - 1); },
     false},
    {"NotHidden", [](const Parts& g, const Parts&) { return g.Name().substr(1); }, false},
    {"WithMoreAfterIt", [](const Parts& g, const Parts&) { return g.Name() + ".txt"; }, false},
    {"AFolder", [](const Parts& g, const Parts&) { return g.Name(); }, false, Is::Folder},
    {"ALink", [](const Parts& g, const Parts&) { return g.Name(); }, false, Is::Link},
};

class LeftoverCases : public Leftovers, public ::testing::WithParamInterface<Case> {};

TEST_P(LeftoverCases, AreRemovedOnlyWhenTheirProcessIsCertainlyGone) {
    const Case& c = GetParam();
    const std::string goneName = LeftByAGoneProcess(dir_);
    const Parts gone = Split(goneName);
    ASSERT_FALSE(gone.boot.empty()) << goneName;
    // Success here also proves that the file outlived the child that made it.
    ASSERT_EQ(::unlink(Path(goneName).c_str()), 0);
    TTempFile mine;
    ASSERT_EQ(CreateNamedTempFile(dir_, TempAccess::WriteOnly, mine), 0);
    const Parts self = Split(mine.path.substr(mine.path.rfind('/') + 1));
    ASSERT_FALSE(self.boot.empty());
    ::unlink(mine.path.c_str());
    mine.entry.Reset();

    // Both files that lent their parts are unlinked by now, so the entry made below is the only
    // candidate for removal.
    const std::string name = c.name_(gone, self);
    const std::string path = Path(name);
    switch (c.is) {
        case Is::File: Write(name, "left\n"); break;
        case Is::Folder: ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); break;
        // Nothing here creates the target, so the link dangles.
        case Is::Link: ASSERT_EQ(::symlink("elsewhere", path.c_str()), 0); break;
    }
    if (c.old) {
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    Write("list.txt", "a@b.c\n");
    EXPECT_EQ(RemoveLeftoverTempFiles(dir_), c.removed ? 1u : 0u);
    struct stat st;
    // lstat looks at the link itself; stat would follow the dangling link and report it as missing
    // although it is still there.
    EXPECT_EQ(::lstat(path.c_str(), &st) != 0, c.removed) << name;
    EXPECT_EQ(ReadFile(Path("list.txt")), "a@b.c\n");
}

INSTANTIATE_TEST_SUITE_P(Names, LeftoverCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// "" is the current folder.
TEST_F(Leftovers, TheCurrentFolderIsSweptAsAnyOther) {
    const std::string name = LeftByAGoneProcess(dir_);
    ASSERT_FALSE(name.empty());
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    // The result is kept and checked only after going back, so that a failed expectation is
    // reported from the original folder.
    const std::size_t removed = RemoveLeftoverTempFiles("");
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(removed, 1u);
    EXPECT_EQ(Entries(), std::vector<std::string>{});
}

}  // namespace
