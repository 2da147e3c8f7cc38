// quillon-cli as a process that ends badly or starts oddly: standard error
// closed, killed at random moments, stopped by a second signal or killed
// by a fatal one, stopped past its last cancel point or while a reader
// stalls, writing to a terminal it does not have, two splits into one
// folder at once. Whatever happens, every output is its complete old or
// its complete new content, and no temporary file is left.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "RobustTestUtil.h"
#include "quillon/cli/Signals.h"
#include "quillon/core/FileWriter.h"
#include "quillon/core/Seams.h"
#include "quillon/core/TempFileMaker.h"

using namespace robust;
using testsupport::TempLeftovers;

namespace {

// How a child starts besides its arguments: its limit of open files (soft
// and hard; 0 leaves it as it is) and descriptors it inherits open.
struct ChildSetup {
    rlim_t openFiles = 0;
    int inherited = 0;
};

// Starts the built quillon-cli with `args` (no shell); its standard streams
// are /dev/null, except those of `closed` (bit k: descriptor k), which it
// finds closed, and its standard error when `err` is given: the read end
// of a pipe from it is put there.
pid_t StartCli(const std::vector<std::string>& args, int closed = 0, int* err = nullptr, ChildSetup setup = {}) {
    std::vector<std::string> all{QUILLON_CLI_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int errPipe[2] = {-1, -1};
    if (err && ::pipe(errPipe) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) {
            if (closed & (1 << fd))
                ::close(fd);
            else
                ::dup2(fd == 2 && err ? errPipe[1] : null, fd);
        }
        if (null > 2) ::close(null);
        for (int i = 0; i < setup.inherited; ++i) ::open("/dev/null", O_RDONLY);  // not close-on-exec
        if (setup.openFiles != 0) {
            const rlimit lim{setup.openFiles, setup.openFiles};
            if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (err) {
        ::close(errPipe[1]);
        *err = errPipe[0];
    }
    return pid;
}

// The wait status of a child, or -1.
int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

std::string Describe(int status) {
    if (status == -1) return "no end in time";
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// ---- standard descriptors ----

// A closed standard error must not become the output's temporary file, or
// the progress lines would land in the output.
TEST(ClosedStandardStreams, TheOutputHoldsOnlyTheList) {
    TempDir d;
    const std::string source = d.Write("src.txt", Numbered(5000));
    const std::string out = d / "out.txt";
    for (const int closed : {0b100, 0b111, 0b110}) {
        d.Write("out.txt", "old\r\n");
        const int status = Wait(StartCli({"merge", "--progress", "--eol", "crlf", "-o", out, source}, closed));
        EXPECT_EQ(Describe(status), "exit 0") << "closed " << closed;
        EXPECT_EQ(ReadFile(out), Numbered(5000)) << "closed " << closed;
        EXPECT_TRUE(TempLeftovers(d).empty());
    }
}

// ---- SIGKILL at random moments ----

// The process id a temporary file's name gives (".quillon-BOOT-NS-PID-..."),
// -1 when it gives none.
long OwnerPid(const std::string& name) {
    std::size_t at = std::string(".quillon-").size();
    for (int dash = 0; dash < 2; ++dash) {
        at = name.find('-', at);
        if (at == std::string::npos) return -1;
        ++at;
    }
    return std::strtol(name.c_str() + at, nullptr, 16);
}

// Kills runs at moments spread over a whole run: before, while and after
// the sources are read and the outputs written and renamed. A kill can
// leave at most the temporary name of a finished file whose rename it
// interrupted; such a name says whose it is, and the next run into the
// folder removes it, so that no leftover survives.
class KilledRuns : public ::testing::Test {
protected:
    TempDir d;
    std::mt19937 random{20240611};

    // A killed process cannot remove a named temporary file: only unnamed
    // ones leave nothing behind.
    void SetUp() override {
        const int fd = ::open(d.Path().c_str(), O_TMPFILE | O_WRONLY, 0600);
        if (fd < 0) GTEST_SKIP() << "no unnamed temporary files on the file system of " << d.Path();
        ::close(fd);
    }

    // The wall time of one whole run, to spread the kills over.
    std::chrono::microseconds RunTime(const std::vector<std::string>& args, ChildSetup setup = {}) {
        const auto start = std::chrono::steady_clock::now();
        const int status = Wait(StartCli(args, 0, nullptr, setup));
        EXPECT_EQ(Describe(status), "exit 0");
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    }
    // Starts a run and kills it after a random time up to 1.2 run times;
    // true when it was killed before its end. `pid` receives its id.
    bool KillSomewhere(const std::vector<std::string>& args, std::chrono::microseconds runTime, pid_t& pid,
                       ChildSetup setup = {}) {
        std::uniform_int_distribution<long> at(0, runTime.count() * 6 / 5);
        pid = StartCli(args, 0, nullptr, setup);
        std::this_thread::sleep_for(std::chrono::microseconds(at(random)));
        ::kill(pid, SIGKILL);
        const int status = Wait(pid);
        return WIFSIGNALED(status);
    }
    // What the killed run `pid` left: each name must say it is that run's.
    // Then a run into the folder (`next`, which must succeed) leaves no
    // temporary file at all. Returns how many the kill left.
    std::size_t LeftAndReclaimed(pid_t pid, const std::vector<std::string>& next, ChildSetup setup = {}) {
        const std::vector<std::string> left = TempLeftovers(d);
        for (const std::string& name : left) EXPECT_EQ(OwnerPid(name), pid) << name;
        EXPECT_EQ(Describe(Wait(StartCli(next, 0, nullptr, setup))), "exit 0");
        EXPECT_EQ(TempLeftovers(d), std::vector<std::string>{});
        return left.size();
    }
};

TEST_F(KilledRuns, AReplacedFileIsWholeOldOrWholeNew) {
    // About a MB, so that the writing and its flush take a while.
    const std::string fresh = Numbered(60000);
    const std::string old = Numbered(50000, "\r\n", 1000000);
    const std::string source = d.Write("src.txt", fresh);
    const std::string out = d / "out.txt";
    const std::vector<std::string> args{"merge", "--eol", "crlf", "-o", out, source};
    // The next run writes another file into the same folder.
    const std::vector<std::string> next{"merge", "-o", d / "next.txt", source};
    d.Write("out.txt", old);
    const auto runTime = RunTime(args);
    int killed = 0, replaced = 0;
    std::size_t left = 0;
    for (int run = 0; run < 50; ++run) {
        d.Write("out.txt", old);
        pid_t pid = -1;
        killed += KillSomewhere(args, runTime, pid);
        const auto bytes = ReadFile(out).value_or("<missing>");
        const bool isNew = bytes == fresh;
        ASSERT_TRUE(isNew || bytes == old) << "run " << run << ": a mixed or cut output of " << bytes.size()
                                           << " bytes";
        replaced += isNew;
        left += LeftAndReclaimed(pid, next);
        if (HasFailure()) FAIL() << "run " << run;
    }
    std::printf("[ figures  ] 50 merges: %d killed before their end, %d outputs replaced, %zu temporary names "
                "left by a kill and removed by the next run\n",
                killed, replaced, left);
}

// More parts than half the limit of open files: every part is held open,
// unnamed, until the last is written.
TEST_F(KilledRuns, EverySplitFileIsWholeOldOrWholeNew) {
    constexpr std::size_t kLines = 40000, kSize = 250, kParts = kLines / kSize;
    const ChildSetup setup{.openFiles = 256};
    static_assert(kParts > 256 / 2);
    const std::string source = d.Write("src.txt", Numbered(kLines));
    const std::string out = d / "out.txt";
    const std::vector<std::string> args{"split", "--size", std::to_string(kSize), "--eol", "crlf", "-o", out, source};
    const std::vector<std::string> next{"merge", "-o", d / "next.txt", source};
    auto part = [&](std::size_t k) { return d / ("out" + std::to_string(k) + ".txt"); };
    auto oldPart = [&](std::size_t k) { return "old part " + std::to_string(k) + "\r\n"; };
    auto newPart = [&](std::size_t k) { return Numbered(kSize, "\r\n", (k - 1) * kSize); };
    auto writeOld = [&] {
        for (std::size_t k = 1; k <= kParts; ++k) d.Write("out" + std::to_string(k) + ".txt", oldPart(k));
    };
    writeOld();
    const auto runTime = RunTime(args, setup);
    int killed = 0, mixed = 0;
    std::size_t left = 0;
    for (int run = 0; run < 20; ++run) {
        writeOld();
        pid_t pid = -1;
        killed += KillSomewhere(args, runTime, pid, setup);
        std::size_t fresh = 0;
        for (std::size_t k = 1; k <= kParts; ++k) {
            const auto bytes = ReadFile(part(k)).value_or("<missing>");
            ASSERT_TRUE(bytes == oldPart(k) || bytes == newPart(k)) << "run " << run << ", part " << k;
            fresh += bytes == newPart(k);
        }
        EXPECT_FALSE(testsupport::Exists(part(kParts + 1)));
        left += LeftAndReclaimed(pid, next, setup);
        if (HasFailure()) FAIL() << "run " << run;
        mixed += fresh != 0 && fresh != kParts;  // a kill inside the commit loop
    }
    std::printf("[ figures  ] 20 splits into %zu parts: %d killed before their end, %d left a mix of old and new "
                "parts, %zu temporary names left by a kill and removed by the next run\n",
                kParts, killed, mixed, left);
}

// All a pipe gives until its end.
std::string ReadAll(int fd) {
    std::string all;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
    return all;
}

// A split holds each of its parts open until the last is written. One
// whose parts do not all fit in the descriptors free (the child's limit
// less those open, inherited ones included, less a reserve of 16) fails
// before it changes anything, saying so; one that fits is written.
struct DescriptorCase {
    const char* name;
    std::vector<std::string> mode;  // split's options besides -o
    rlim_t openFiles;
    int inherited;
    bool fits;
};

class SplitDescriptors : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(SplitDescriptors, AreCountedAsTheyAreFree) {
    const DescriptorCase& c = GetParam();
    TempDir d;
    std::vector<std::string> lines;  // 150 parts either way
    for (int i = 0; i < 150; ++i) lines.push_back("u@d" + std::to_string(i) + ".com");
    const std::string source = d.Write("src.txt", Crlf(lines));
    d.Write("out1.txt", "old\r\n");
    d.Write("out-d0.com.txt", "old\r\n");
    std::vector<std::string> args{"split", "--eol", "crlf"};
    args.insert(args.end(), c.mode.begin(), c.mode.end());
    args.insert(args.end(), {"-o", d / "out.txt", source});
    int err = -1;
    const int status = Wait(StartCli(args, 0, &err, ChildSetup{.openFiles = c.openFiles, .inherited = c.inherited}));
    const std::string message = ReadAll(err);
    ::close(err);
    if (c.fits) {
        EXPECT_EQ(Describe(status), "exit 0") << message;
        EXPECT_EQ(ReadFile(d / "out-d0.com.txt").value_or("") + ReadFile(d / "out1.txt").value_or(""),
                  "u@d0.com\r\nold\r\n");
        EXPECT_EQ(d.Entries().size(), 152u);
        return;
    }
    EXPECT_EQ(Describe(status), "exit 1") << message;
    EXPECT_NE(message.find("Too many open files"), std::string::npos) << message;
    EXPECT_NE(message.find("descriptors free"), std::string::npos) << message;
    EXPECT_EQ(ReadFile(d / "out1.txt"), "old\r\n");
    EXPECT_EQ(ReadFile(d / "out-d0.com.txt"), "old\r\n");
    EXPECT_EQ(d.Entries(), (std::vector<std::string>{"out-d0.com.txt", "out1.txt", "src.txt"}));
    if (c.mode.front() == "--by-domain") {
        // Ended at the first file too many, before the last lines were read.
        const std::size_t at = message.find(" files need");
        ASSERT_NE(at, std::string::npos) << message;
        const std::size_t from = message.find_last_not_of("0123456789", at - 1) + 1;
        EXPECT_LT(std::stoul(message.substr(from, at - from)), lines.size()) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Splits, SplitDescriptors,
    ::testing::Values(DescriptorCase{"NumberedPastTheLimit", {"--size", "1"}, 128, 0, false},
                      DescriptorCase{"ByDomainPastTheLimit", {"--by-domain"}, 128, 0, false},
                      // 150 parts would fit under 256 without the 150 inherited
                      DescriptorCase{"NumberedPastWhatInheritedOnesLeave", {"--size", "1"}, 256, 150, false},
                      DescriptorCase{"ByDomainPastWhatInheritedOnesLeave", {"--by-domain"}, 256, 150, false},
                      DescriptorCase{"ByDomainWithinWhatInheritedOnesLeave", {"--by-domain"}, 256, 60, true}),
    [](const ::testing::TestParamInfo<DescriptorCase>& p) { return std::string(p.param.name); });

// Makes a named temporary file in `dir` in a child that SIGKILL then
// ends, as a run killed between naming a file and renaming it leaves one.
void LeaveAsAKilledRun(const std::string& dir) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        TTempFile f;
        if (CreateNamedTempFile(dir, TempAccess::WriteOnly, f) != 0) ::_exit(1);
        ::raise(SIGKILL);
    }
    Wait(pid);
}

// The next run that writes into a folder removes what a killed run left
// there; a folder it does not write into keeps it.
struct NextRunCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    std::vector<std::string> swept, kept;  // subfolders
};

class NextRun : public ::testing::TestWithParam<NextRunCase> {};

TEST_P(NextRun, RemovesWhatAKilledOneLeftInItsFolders) {
    const NextRunCase& c = GetParam();
    TempDir d;
    for (const char* sub : {"out", "removed", "other"}) d.MakeDir(sub);
    d.Write("src.txt", Crlf({"b@x.com", "a@y.com", "a@y.com"}));
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a.front() == '@' ? d.Path() + a.substr(1) : a);
    for (const auto* subs : {&c.swept, &c.kept})
        for (const std::string& sub : *subs) {
            LeaveAsAKilledRun(d / sub);
            ASSERT_EQ(TempLeftovers(d, sub).size(), 1u) << sub;
        }
    EXPECT_EQ(Describe(Wait(StartCli(args))), "exit 0");
    for (const std::string& sub : c.swept) EXPECT_EQ(TempLeftovers(d, sub), std::vector<std::string>{}) << sub;
    for (const std::string& sub : c.kept) EXPECT_EQ(TempLeftovers(d, sub).size(), 1u) << sub;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NextRun,
    ::testing::Values(NextRunCase{"Merge", {"merge", "-o", "@/out/o.txt", "@/src.txt"}, {"out"}, {"other"}},
                      NextRunCase{"Split", {"split", "--size", "1", "-o", "@/out/o.txt", "@/src.txt"}, {"out"}, {"other"}},
                      NextRunCase{"SplitByDomain", {"split", "--by-domain", "-o", "@/out/o.txt", "@/src.txt"}, {"out"},
                                  {"other"}},
                      NextRunCase{"DedupeAndItsRemovedLines",
                                  {"dedupe", "-o", "@/out/o.txt", "--removed", "@/removed/r.txt", "@/src.txt"},
                                  {"out", "removed"},
                                  {"other"}}),
    [](const ::testing::TestParamInfo<NextRunCase>& p) { return std::string(p.param.name); });

// ---- signals and named temporary files ----

// A child that holds a finished, named temporary file for `target` under
// quillon-cli's signal handling, and tells its parent through a pipe when
// it is ready ('r') and when the first stop signal was seen ('1').
struct Child {
    pid_t pid = -1;
    int fromChild = -1;
    // The child's next word; '\0' when it ended or said nothing for 20 s.
    char Next() const {
        pollfd p{fromChild, POLLIN, 0};
        char c = 0;
        if (::poll(&p, 1, 20000) != 1 || ::read(fromChild, &c, 1) != 1) return '\0';
        return c;
    }
    ~Child() {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);  // a failed test must not leave it behind
            ::waitpid(pid, nullptr, 0);
        }
        if (fromChild >= 0) ::close(fromChild);
    }
};

Child StartHolder(const std::string& target, int probeSignal) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFd[0]);
        const int up = pipeFd[1];
        const rlimit noCore{0, 0};  // the signals that dump core must not leave one
        ::setrlimit(RLIMIT_CORE, &noCore);
        // A handler that is not ours (a sanitizer's) stays: nothing to test.
        struct sigaction old {};
        ::sigaction(probeSignal, nullptr, &old);
        if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) {
            (void)!::write(up, "s", 1);
            ::_exit(0);
        }
        static std::atomic<bool> interrupted{false};
        cli::HandleSignals(interrupted);
        core::seams::Get().namedTempFiles = true;
        TFileWriter w(target);
        w.WriteLine("new");
        w.Finish();
        (void)!::write(up, "r", 1);
        // A signal may come before any wait begins: the flag is polled.
        while (!interrupted.load()) ::usleep(1000);
        (void)!::write(up, "1", 1);
        for (;;) ::pause();
    }
    ::close(pipeFd[1]);
    return {pid, pipeFd[0]};
}

struct SignalCase {
    const char* name;
    int sig;
    bool second;  // a stop signal that ends the program only the second time
};
const SignalCase kSignalCases[] = {
    {"SecondInterrupt", SIGINT, true}, {"SecondTerminate", SIGTERM, true}, {"SecondHangUp", SIGHUP, true},
    {"BrokenPipe", SIGPIPE, false},    {"Abort", SIGABRT, false},         {"BusError", SIGBUS, false},
    {"Segfault", SIGSEGV, false},      {"FileTooBig", SIGXFSZ, false},
};

class NamedTemporaryFile : public ::testing::TestWithParam<SignalCase> {};

TEST_P(NamedTemporaryFile, IsRemovedBeforeTheSignalEndsTheProgram) {
    const SignalCase& c = GetParam();
    TempDir d;
    const std::string target = d.Write("out.txt", "old\r\n");
    const Child child = StartHolder(target, c.sig);
    ASSERT_GT(child.pid, 0);
    const char ready = child.Next();
    if (ready == 's') {
        GTEST_SKIP() << "another handler (a sanitizer's) owns this signal";
    }
    ASSERT_EQ(ready, 'r');
    ASSERT_EQ(TempLeftovers(d).size(), 1u);
    if (c.second) {
        ::kill(child.pid, c.sig);
        ASSERT_EQ(child.Next(), '1');  // stopping, the file still there
        EXPECT_EQ(TempLeftovers(d).size(), 1u);
    }
    ::kill(child.pid, c.sig);
    const int status = Wait(child.pid);
    EXPECT_EQ(Describe(status), "signal " + std::to_string(c.sig));
    EXPECT_EQ(TempLeftovers(d), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(target), "old\r\n");
}

std::string SignalCaseName(const ::testing::TestParamInfo<SignalCase>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Signals, NamedTemporaryFile, ::testing::ValuesIn(kSignalCases), SignalCaseName);

// The first stop signal cancels the run, which writes nothing and ends by
// that signal, so that the shell sees 128 + its number.
TEST(StopSignal, CancelsTheRunAndEndsTheProgramByIt) {
    TempDir d;
    const std::string source = d.Write("src.txt", Numbered(300000));
    const std::string out = d.Write("out.txt", "old\r\n");
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        int err = -1;
        const pid_t pid = StartCli({"sort", "--progress", "-o", out, source}, 0, &err);
        ASSERT_GT(pid, 0);
        // The first progress line comes once the handlers are in place.
        char c = 0;
        while (::read(err, &c, 1) == 1 && c != '\n') {
        }
        ::kill(pid, sig);
        std::string rest;
        while (::read(err, &c, 1) == 1) rest += c;
        ::close(err);
        const int status = Wait(pid);
        EXPECT_EQ(Describe(status), "signal " + std::to_string(sig)) << rest;
        EXPECT_EQ(ReadFile(out), "old\r\n");
        EXPECT_TRUE(TempLeftovers(d).empty());
    }
}

// ---- stops that come late, and writes that wait ----

// The child's wait status, or -1 when it did not end within `seconds` (it
// is killed then).
int WaitAtMost(pid_t pid, int seconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Starts the built quillon-cli with `args`: standard input /dev/null,
// standard output `out` and standard error `err` (-1: /dev/null), in a
// session of its own, without a controlling terminal, when `newSession`.
pid_t SpawnCli(const std::vector<std::string>& args, int out, int err, bool newSession = false) {
    std::vector<std::string> all{QUILLON_CLI_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (newSession && ::setsid() < 0) ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(err >= 0 ? err : null, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Reads `fd` up to the end of its first line (or its end).
std::string FirstLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// A stop that comes once the run has begun replacing its outputs (raised
// from inside the run, right before its first rename): the run completes
// its commit, says so, and the program still ends by that signal.
struct LateStopCase {
    const char* name;
    std::vector<std::string> args;  // "{d}/" begins the names in the case's folder
    int sig;
    std::vector<std::pair<const char*, std::string>> files;  // name, bytes afterwards
};

const LateStopCase kLateStopCases[] = {
    {"MergeInterrupted", {"merge", "--eol", "crlf", "-o", "{d}/out.txt", "{d}/src.txt"}, SIGINT,
     {{"out.txt", Crlf({"b@x.com", "a@x.com", "b@x.com"})}}},
    {"SplitTerminated", {"split", "--eol", "crlf", "--size", "2", "-o", "{d}/out.txt", "{d}/src.txt"}, SIGTERM,
     {{"out1.txt", Crlf({"b@x.com", "a@x.com"})}, {"out2.txt", Crlf({"b@x.com"})}}},
    {"DedupeHungUp", {"dedupe", "--eol", "crlf", "--removed", "{d}/rem.txt", "-o", "{d}/out.txt", "{d}/src.txt"}, SIGHUP,
     {{"out.txt", Crlf({"a@x.com", "b@x.com"})}, {"rem.txt", Crlf({"b@x.com"})}}},
};

int gLateSignal = 0;
std::atomic<bool> gLateRaised{false};
// The replace seam of core: the first rename of the run is about to come.
int RaiseBeforeTheFirstRename() {
    if (!gLateRaised.exchange(true)) ::raise(gLateSignal);
    return 0;
}

void PrintTo(const LateStopCase& c, std::ostream* os) { *os << c.name; }

class LateStop : public ::testing::TestWithParam<LateStopCase> {};

TEST_P(LateStop, CompletesTheCommitAndEndsByTheSignal) {
    const LateStopCase& c = GetParam();
    TempDir d;
    d.Write("src.txt", Crlf({"b@x.com", "a@x.com", "b@x.com"}));
    d.Write("out.txt", "old\r\n");
    std::vector<std::string> args{"quillon-cli"};
    for (std::string a : c.args) {
        if (a.rfind("{d}/", 0) == 0) a = d / a.substr(4);
        args.push_back(a);
    }
    const std::string report = d / "report.txt";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // quillon-cli's main() in this child, with the stop raised by the seam.
        static std::atomic<bool> interrupted{false};
        cli::HandleSignals(interrupted);
        gLateSignal = c.sig;
        core::seams::Get().replaceFault = &RaiseBeforeTheFirstRename;
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::ostringstream out, err;
        const int code = cli::RunCli(static_cast<int>(args.size()), argv.data(), out, err, &interrupted);
        const std::string text = std::to_string(code) + "\n" + err.str();
        const int fd = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(125);
        ::close(fd);
        cli::ExitProgram(code);
    }
    const int status = WaitAtMost(pid, 60);
    EXPECT_EQ(Describe(status), "signal " + std::to_string(c.sig));
    const std::string said = ReadFile(report).value_or("<none>");
    EXPECT_EQ(said.substr(0, 4), "130\n") << said;
    EXPECT_TRUE(Contains(said, "quillon-cli: interrupted while the outputs were being replaced; they were written in "
                               "full\n"))
        << said;
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(ReadFile(d / name), bytes) << name;
    EXPECT_TRUE(TempLeftovers(d).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, LateStop, ::testing::ValuesIn(kLateStopCases),
                         [](const ::testing::TestParamInfo<LateStopCase>& p) { return std::string(p.param.name); });

// A stream whose reader stalls: the held bytes are being released into a
// full pipe when the first stop signal comes, which ends the write and the
// program by that signal.
struct StalledCase {
    const char* name;
    bool fifo;  // a FIFO named as the output, else standard output
    int sig;
};
const StalledCase kStalledCases[] = {
    {"StandardOutputInterrupted", false, SIGINT},
    {"FifoTerminated", true, SIGTERM},
    {"StandardOutputHungUp", false, SIGHUP},
};

void PrintTo(const StalledCase& c, std::ostream* os) { *os << c.name; }

class StalledReader : public ::testing::TestWithParam<StalledCase> {};

TEST_P(StalledReader, TheFirstStopSignalEndsTheWrite) {
    const StalledCase& c = GetParam();
    TempDir d;
    // More than the 1 MiB a writer asks its pipe to hold.
    const std::string source = d.Write("src.txt", Numbered(200000));
    int readEnd = -1, writeEnd = -1;
    std::vector<std::string> args{"sort"};
    if (c.fifo) {
        const std::string fifo = d / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        args.insert(args.end(), {"-o", fifo});
    } else {
        int p[2];
        ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
        readEnd = p[0];
        writeEnd = p[1];
    }
    ASSERT_GE(readEnd, 0);
    // A small pipe; the writer widens it (to its buffer, or as far as the
    // system lets it) before its first byte, and the sorted lines fill it.
    ASSERT_GT(::fcntl(readEnd, F_SETPIPE_SZ, 4096), 0);
    args.push_back(source);
    const pid_t pid = SpawnCli(args, writeEnd, -1);
    ASSERT_GT(pid, 0);
    if (writeEnd >= 0) ::close(writeEnd);

    // Full: the run is releasing its bytes and waits for the reader. The
    // size is read after the bytes: once any came, it is the widened one.
    int queued = 0, capacity = -1;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        if (::ioctl(readEnd, FIONREAD, &queued) != 0) queued = 0;
        capacity = ::fcntl(readEnd, F_GETPIPE_SZ);
        if ((queued > 0 && queued == capacity) || std::chrono::steady_clock::now() >= limit) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(queued, capacity) << "the pipe never filled";

    ::kill(pid, c.sig);
    const int status = WaitAtMost(pid, 30);
    ::close(readEnd);
    EXPECT_EQ(Describe(status), "signal " + std::to_string(c.sig));
    EXPECT_TRUE(TempLeftovers(d).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, StalledReader, ::testing::ValuesIn(kStalledCases),
                         [](const ::testing::TestParamInfo<StalledCase>& p) { return std::string(p.param.name); });

// A stream output that cannot be opened yet: a terminal or device that
// answers "No such device or address" (/dev/tty of a process without a
// controlling terminal, as under cron or setsid) fails at once; a FIFO
// without a reader is waited for, until a stop.
struct UnopenedCase {
    const char* name;
    bool fifo;  // else /dev/tty
    int stop;   // the signal sent once the run began, 0 for none
    const char* status;
    const char* errPart;
};
const UnopenedCase kUnopenedCases[] = {
    {"TerminalWithoutControllingTerminal", false, 0, "exit 1",
     "quillon-cli: error: cannot write \"/dev/tty\": No such device or address; no file was changed\n"},
    {"FifoWithoutReaderUntilAStop", true, SIGTERM, "signal 15", "quillon-cli: interrupted; nothing written\n"},
};

void PrintTo(const UnopenedCase& c, std::ostream* os) { *os << c.name; }

class UnopenedStream : public ::testing::TestWithParam<UnopenedCase> {};

TEST_P(UnopenedStream, FailsAtOnceOrWaitsUntilAStop) {
    const UnopenedCase& c = GetParam();
    TempDir d;
    const std::string source = d.Write("src.txt", Crlf({"b@x.com", "a@x.com"}));
    std::string output = "/dev/tty";
    if (c.fifo) {
        output = d / "fifo";
        ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
    }
    int err[2];
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    const pid_t pid = SpawnCli({"sort", "--progress", "-o", output, source}, -1, err[1], true);
    ASSERT_GT(pid, 0);
    ::close(err[1]);
    // The first progress line comes once the signal handlers are in place.
    std::string said = FirstLine(err[0]);
    if (c.stop != 0) ::kill(pid, c.stop);
    const int status = WaitAtMost(pid, 30);
    char buf[4096];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
    ::close(err[0]);
    EXPECT_EQ(Describe(status), c.status);
    EXPECT_TRUE(Contains(said, c.errPart)) << said;
    EXPECT_TRUE(TempLeftovers(d).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, UnopenedStream, ::testing::ValuesIn(kUnopenedCases),
                         [](const ::testing::TestParamInfo<UnopenedCase>& p) { return std::string(p.param.name); });

// ---- two splits into one folder ----

// Their renames never interleave: the set of whichever committed last is
// whole, and the files past its end are the whole rest of the other's.
// Many small parts make the commit loops long enough to overlap.
TEST(ConcurrentSplits, NeverMixTheirSets) {
    constexpr std::size_t kLines = 6000;
    struct Run {
        std::size_t size, parts;
    } runs[] = {{100, 60}, {120, 50}};
    constexpr std::size_t kMostParts = 60;
    TempDir d;
    const std::string source = d.Write("src.txt", Numbered(kLines));
    // On a tmpfs where root may mount one: no disk flush there to make
    // the runs' paces drift apart.
    const std::string dir = d.MakeDir("out");
    const Tmpfs mount(dir, "64m");
    const std::string out = dir + "/out.txt";
    auto name = [&](std::size_t k) { return dir + "/out" + std::to_string(k) + ".txt"; };
    auto partOf = [&](const Run& r, std::size_t k) { return Numbered(r.size, "\r\n", (k - 1) * r.size); };
    // A mix needs the two commit loops to overlap: about one pair in ten
    // does. The sanitizer build, many times slower, only looks for memory
    // faults on a few pairs.
    const int attempts = kAddressSanitizer ? 5 : 50;
    int mixed = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        for (std::size_t k = 1; k <= kMostParts; ++k) ::unlink(name(k).c_str());
        pid_t pids[2];
        for (int i = 0; i < 2; ++i)
            pids[i] = StartCli({"split", "--size", std::to_string(runs[i].size), "--eol", "crlf", "-o", out, source});
        for (const pid_t pid : pids) ASSERT_EQ(Describe(Wait(pid)), "exit 0");
        // The run whose first part stands must own all of its parts.
        const int last = ReadFile(name(1)) == partOf(runs[0], 1) ? 0 : 1;
        const int first = 1 - last;
        bool whole = true;
        for (std::size_t k = 1; k <= kMostParts; ++k) {
            const Run& owner = k <= runs[last].parts ? runs[last] : runs[first];
            whole = whole && ReadFile(name(k)) == partOf(owner, k);
        }
        mixed += !whole;
        ASSERT_TRUE(TempLeftovers(d, "out").empty());
    }
    EXPECT_EQ(mixed, 0) << "of " << attempts << " pairs of splits";
}

}  // namespace
