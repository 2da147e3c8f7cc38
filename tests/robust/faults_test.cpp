// Writes that fail: the output's folder missing or read-only, the target
// read-only, the disk full, a split failing in the middle. Every treatment,
// through the engine and through quillon-cli; each must report the failure
// with the path and the reason, change no existing file (sources included:
// the output is one of them), and leave no temporary file behind.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <tuple>

#include <gtest/gtest.h>

#include "RobustTestUtil.h"

using namespace robust;
using tidy::RunStatus;
using tidy::Treatment;

namespace {

enum class Fault { MissingFolder, ReadOnlyFolder, ReadOnlyTarget, DiskFull };
enum class Via { Engine, Cli };

const char* FaultName(Fault f) {
    switch (f) {
        case Fault::MissingFolder: return "MissingFolder";
        case Fault::ReadOnlyFolder: return "ReadOnlyFolder";
        case Fault::ReadOnlyTarget: return "ReadOnlyTarget";
        case Fault::DiskFull: return "DiskFull";
    }
    return "?";
}

void PrintTo(Fault f, std::ostream* os) { *os << FaultName(f); }
void PrintTo(Via v, std::ostream* os) { *os << (v == Via::Engine ? "engine" : "command line"); }

using FaultParam = std::tuple<Treatment, Fault, Via>;

// The folder out/ holds the output out.txt, which is also the biggest
// source, and the split files out1.txt (also a source) and out2.txt of an
// earlier run; src/ holds another source and the exclusion file.
class WriteFaults : public ::testing::TestWithParam<FaultParam> {
protected:
    static constexpr std::size_t kBigLines = 3000;
    static constexpr std::int64_t kSplit = 400;

    TempDir d;
    std::string outDir = d.MakeDir("out");
    std::unique_ptr<Tmpfs> mount;
    std::unique_ptr<ReadOnlyFolder> readOnly;
    std::optional<WriteFaultAt> seam;  // the disk full where no tmpfs may be mounted
    tidy::RunRequest req;
    std::string expectedPath, expectedReason;

    void SetUp() override {
        const auto [treatment, fault, via] = GetParam();
        (void)via;
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        if (fault == Fault::DiskFull || (fault == Fault::ReadOnlyFolder && ::geteuid() == 0)) {
            // Room for the files below (at most 13 pages) and four pages
            // more: the output does not fit, a split fails after its first
            // chunks.
            mount = std::make_unique<Tmpfs>(outDir, std::to_string(17 * page));
        }
        d.MakeDir("src");
        const std::string a = d.Write("src/a.txt", Numbered(20));
        const std::string big = d.Write("out/out.txt", Numbered(kBigLines, "\r\n", 100));
        ASSERT_LE(ReadFile(big)->size(), 13 * page);
        const std::string one = d.Write("out/out1.txt", "one before\r\n");
        d.Write("out/out2.txt", "two before\r\n");

        req = testsupport::Request(treatment, {a, big, one}, big);
        req.splitSize = kSplit;
        req.exclusionPath = d.Write("src/ex.txt", "a3@d3.com\r\n");
        req.keyword = "a1";
        const bool split = treatment == Treatment::Split;

        switch (fault) {
            case Fault::MissingFolder:
                req.output = d / "gone/out.txt";
                expectedPath = split ? d / "gone/out1.txt" : req.output;
                expectedReason = "No such file or directory";
                break;
            case Fault::ReadOnlyFolder:
                readOnly = std::make_unique<ReadOnlyFolder>(outDir, mount.get());
                if (!readOnly->Ok()) GTEST_SKIP() << "root cannot be denied writing here: no tmpfs mount ("
                                                  << (mount ? mount->Why() : "") << ") and no immutable flag";
                expectedPath = split ? d / "out/out1.txt" : req.output;
                expectedReason = readOnly->Reason();
                break;
            case Fault::ReadOnlyTarget:
                for (const char* n : {"out/out.txt", "out/out1.txt", "out/out2.txt"}) ::chmod((d / n).c_str(), 0444);
                expectedPath = split ? d / "out/out1.txt" : req.output;
                expectedReason = "Permission denied";
                break;
            case Fault::DiskFull:
                if (!mount->Mounted()) seam.emplace(split ? 2 : 1);
                expectedPath = split ? "" : req.output;  // a split fails at a later chunk
                expectedReason = "No space left on device";
                break;
        }
    }

    // The failing path of a split on a full disk: out<k>.txt with k >= 2.
    void ExpectFailedPath(const std::string& path) const {
        if (!expectedPath.empty()) {
            EXPECT_EQ(path, expectedPath);
            return;
        }
        const std::string prefix = d / "out/out";
        ASSERT_EQ(path.rfind(prefix, 0), 0u) << path;
        const std::string k = path.substr(prefix.size());
        EXPECT_TRUE(k != "1.txt" && k.size() > 4 && k.substr(k.size() - 4) == ".txt") << path;
    }
};

TEST_P(WriteFaults, FailureIsReportedAndNoFileChanges) {
    const auto [treatment, fault, via] = GetParam();
    const Snapshot before = Snap(d.Path());
    ASSERT_EQ(before.count("out/out.txt"), 1u);

    if (via == Via::Engine) {
        const tidy::RunResult r = tidy::Run(req);
        EXPECT_EQ(r.status, RunStatus::WriteFailed) << testsupport::StatusName(r.status);
        ASSERT_TRUE(r.failure.has_value());
        ExpectFailedPath(r.failure->path);
        EXPECT_EQ(r.failure->reason, expectedReason);
        EXPECT_EQ(r.filesWritten, 0u);
    } else {
        // As a process, unless the disk full is simulated inside this one.
        const CliRun r = seam ? CliInProcess(CliArgs(req)) : CliProcess(CliArgs(req));
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.out, "");
        const std::string head = "quillon-cli: error: cannot write \"";
        const std::size_t at = r.err.find(head);
        ASSERT_NE(at, std::string::npos) << r.err;
        const std::size_t pathEnd = r.err.find('"', at + head.size());
        ASSERT_NE(pathEnd, std::string::npos);
        ExpectFailedPath(r.err.substr(at + head.size(), pathEnd - at - head.size()));
        EXPECT_TRUE(Contains(r.err, "\": " + expectedReason + "; no file was changed\n")) << r.err;
    }

    const Snapshot after = Snap(d.Path());
    EXPECT_EQ(Changed(before, after), std::vector<std::string>{}) << "files changed, added or removed";
}

std::string FaultCaseName(const ::testing::TestParamInfo<FaultParam>& info) {
    const auto [t, f, v] = info.param;
    return std::string(Named(t)) + "_" + FaultName(f) + (v == Via::Engine ? "_Engine" : "_Cli");
}

INSTANTIATE_TEST_SUITE_P(All, WriteFaults,
                         ::testing::Combine(::testing::ValuesIn(AllTreatments()),
                                            ::testing::Values(Fault::MissingFolder, Fault::ReadOnlyFolder,
                                                              Fault::ReadOnlyTarget, Fault::DiskFull),
                                            ::testing::Values(Via::Engine, Via::Cli)),
                         FaultCaseName);

// A split whose k-th file cannot be written: 11 lines in files of 3 make
// four files; a failure at any of them commits none, and the files of an
// earlier run (out1.txt to out5.txt, out2.txt also a source) stay as they
// were. With no failure (k = 5) the four files are replaced and out5.txt,
// beyond this run's files, stays.
struct MidSplitCase {
    int failAt;
    Via via;
};

void PrintTo(const MidSplitCase& c, std::ostream* os) {
    *os << "write " << c.failAt << (c.via == Via::Engine ? ", engine" : ", command line");
}

class MidSplit : public ::testing::TestWithParam<MidSplitCase> {};

TEST_P(MidSplit, NoFileIsReplacedUnlessEveryChunkIsWritten) {
    const MidSplitCase c = GetParam();
    TempDir d;
    const std::string a = d.Write("a.txt", Numbered(10));
    for (int k = 1; k <= 5; ++k) d.Write("o" + std::to_string(k) + ".txt", "before " + std::to_string(k) + "\r\n");
    auto req = testsupport::Request(Treatment::Split, {a, d / "o2.txt"}, d / "o.txt");
    req.splitSize = 3;
    const Snapshot before = Snap(d.Path());

    int code = -1;
    std::string err;
    tidy::RunResult r;
    {
        WriteFaultAt fault(c.failAt);
        if (c.via == Via::Engine) {
            r = tidy::Run(req);
        } else {
            const CliRun run = CliInProcess(CliArgs(req));
            code = run.code;
            err = run.err;
        }
    }
    const bool fails = c.failAt <= 4;
    const std::string failed = d / ("o" + std::to_string(c.failAt) + ".txt");
    if (c.via == Via::Engine) {
        EXPECT_EQ(r.status, fails ? RunStatus::WriteFailed : RunStatus::Done);
        if (fails) {
            ASSERT_TRUE(r.failure.has_value());
            EXPECT_EQ(r.failure->path, failed);
            EXPECT_EQ(r.failure->reason, "No space left on device");
        }
        EXPECT_EQ(r.filesWritten, fails ? 0u : 4u);
    } else {
        EXPECT_EQ(code, fails ? 1 : 0) << err;
        if (fails) {
            EXPECT_TRUE(Contains(err, "cannot write \"" + failed + "\": No space left on device; no file was changed"))
                << err;
        }
    }

    const Snapshot after = Snap(d.Path());
    if (fails) {
        EXPECT_EQ(Changed(before, after), std::vector<std::string>{});
        return;
    }
    EXPECT_EQ(Changed(before, after), (std::vector<std::string>{"o1.txt", "o2.txt", "o3.txt", "o4.txt"}));
    const std::string all = Numbered(10) + "before 2\r\n";
    EXPECT_EQ(ReadFile(d / "o1.txt").value() + ReadFile(d / "o2.txt").value() + ReadFile(d / "o3.txt").value() +
                  ReadFile(d / "o4.txt").value(),
              all);
    EXPECT_EQ(ReadFile(d / "o5.txt"), "before 5\r\n");
}

INSTANTIATE_TEST_SUITE_P(Chunks, MidSplit,
                         ::testing::Values(MidSplitCase{1, Via::Engine}, MidSplitCase{2, Via::Engine},
                                           MidSplitCase{3, Via::Engine}, MidSplitCase{4, Via::Engine},
                                           MidSplitCase{5, Via::Engine}, MidSplitCase{2, Via::Cli},
                                           MidSplitCase{4, Via::Cli}, MidSplitCase{5, Via::Cli}));

}  // namespace
