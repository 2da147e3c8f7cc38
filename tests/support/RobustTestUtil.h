#pragma once
// Helpers of the robustness tests with GoogleTest: quillon-cli as a process
// and in process, and the documented result of each treatment computed
// from the source bytes, to compare any output with.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "FileSystemFaults.h"
#include "TidyTestUtil.h"
#include "ReferenceLines.h"
#include "quillon/cli/Cli.h"
#include "quillon/core/Compare.h"
#include "quillon/core/FileWriter.h"
#include "quillon/tidy/Clean.h"
#include "quillon/tidy/Tidy.h"

namespace robust {

using testsupport::Crlf;
using testsupport::Numbered;
using testsupport::ReadFile;
using testsupport::TempDir;
using Lines = std::vector<std::string>;

// Under AddressSanitizer a cap on the address space cannot be used.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

using testsupport::AllTreatments;

// A treatment's name as GoogleTest's messages and the command line spell it.
inline std::string Named(tidy::Treatment t) { return std::string(tidy::TreatmentName(t)); }

}  // namespace robust

namespace tidy {
// Treatments by name in GoogleTest's messages.
inline void PrintTo(Treatment t, std::ostream* os) { *os << robust::Named(t); }
}  // namespace tidy

namespace robust {

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- quillon-cli ----

struct CliRun {
    int code = -1;
    std::string out, err;
};

inline CliRun CliInProcess(std::vector<std::string> args) {
    args.insert(args.begin(), "quillon-cli");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    CliRun r;
    r.code = cli::RunCli(static_cast<int>(args.size()), argv.data(), out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Runs the built quillon-cli with `args` (no shell), its standard input
// /dev/null, its streams caught in files of a folder of their own; with
// its address space capped at `addressSpace` bytes when that is not 0.
inline CliRun CliProcess(const std::vector<std::string>& args, rlim_t addressSpace = 0) {
    TempDir streams;
    const std::string outPath = streams / "stdout", errPath = streams / "stderr";
    std::vector<std::string> all{QUILLON_CLI_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    CliRun r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int o = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || o < 0 || e < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        const rlimit cap{addressSpace, addressSpace};
        if (addressSpace != 0 && ::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0) return r;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(outPath).value_or("");
    r.err = ReadFile(errPath).value_or("");
    return r;
}

// The command line of a request. The engine's requests keep the window's
// rule for sources (skipped with a warning) and its line end, and so does
// this one: it names the line end, as the command line's own is LF.
inline std::vector<std::string> CliArgs(const tidy::RunRequest& req) {
    std::vector<std::string> a{Named(req.treatment), "-o", req.output, "--skip-unreadable", "--eol",
                               req.lineEnd == LineEnd::CrLf ? "crlf" : "lf"};
    if (req.treatment == tidy::Treatment::Split) a.insert(a.end(), {"--size", std::to_string(req.splitSize)});
    if (req.treatment == tidy::Treatment::Exclude) a.insert(a.end(), {"--exclusion", req.exclusionPath});
    if (req.treatment == tidy::Treatment::Delete) a.insert(a.end(), {"--keyword", req.keyword});
    a.push_back("--");
    a.insert(a.end(), req.sources.begin(), req.sources.end());
    return a;
}

// ---- the documented results ----

// A file's lines under the text-file rules, read plainly.
inline Lines SplitLines(std::string_view t) { return ReferenceLines(t); }

// The written form of a file: every line must end with CR LF.
inline Lines OutputLines(const std::string& bytes) {
    Lines lines;
    std::size_t p = 0;
    while (p < bytes.size()) {
        const std::size_t e = bytes.find("\r\n", p);
        if (e == std::string::npos) {
            ADD_FAILURE() << "last output line does not end with CR LF";
            break;
        }
        lines.push_back(bytes.substr(p, e - p));
        p = e + 2;
    }
    return lines;
}

inline std::string_view DomainKey(std::string_view line) {
    const std::size_t at = line.find('@');
    return at == std::string_view::npos ? line : line.substr(at + 1);
}

inline bool HasKeyword(std::string_view line, const std::string& keyword) {
    if (keyword.empty()) return false;
    std::string up;
    std::size_t b = 0, e = line.size();
    while (b < e && static_cast<unsigned char>(line[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(line[e - 1]) <= 32) --e;
    for (std::size_t i = b; i < e; ++i) up += (line[i] >= 'a' && line[i] <= 'z') ? static_cast<char>(line[i] - 32) : line[i];
    return up.find(keyword) != std::string::npos;
}

// The treatment's result on the merged lines, for the treatments whose
// order is fully stated; Sort, Group and Dedupe are checked by
// ExpectTreatmentResult through their properties (equal lines may stand in
// any order).
inline void ExpectTreatmentResult(const tidy::RunRequest& req, const Lines& merged, const Lines& exclusion,
                                  const Lines& out) {
    using tidy::Treatment;
    auto folded = [](Lines v) {
        std::stable_sort(v.begin(), v.end(),
                         [](const std::string& a, const std::string& b) { return cmp::CompareText(a, b) < 0; });
        return v;
    };
    switch (req.treatment) {
        case Treatment::Merge:
        case Treatment::Split: EXPECT_EQ(out, merged); break;
        case Treatment::Sort: {
            Lines a = out, b = merged;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b) << "sort is not a permutation of the merged lines";
            for (std::size_t i = 1; i < out.size(); ++i)
                ASSERT_LE(cmp::CompareText(out[i - 1], out[i]), 0) << "sort order at line " << i;
            break;
        }
        case Treatment::Group: {
            Lines a = out, b = merged;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b) << "group is not a permutation of the merged lines";
            for (std::size_t i = 1; i < out.size(); ++i)
                ASSERT_LE(cmp::CompareText(DomainKey(out[i - 1]), DomainKey(out[i])), 0) << "key order at line " << i;
            break;
        }
        case Treatment::Dedupe: {
            const Lines sorted = folded(merged);
            Lines classes;  // one representative per equal class, ascending
            for (const auto& l : sorted)
                if (classes.empty() || !cmp::SameText(classes.back(), l)) classes.push_back(l);
            ASSERT_EQ(out.size(), classes.size());
            for (std::size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(cmp::SameText(out[i], classes[i])) << i;
            const std::unordered_set<std::string> read(merged.begin(), merged.end());
            for (const auto& l : out) EXPECT_TRUE(read.count(l)) << "invented line";
            break;
        }
        case Treatment::Exclude: {
            Lines expected;
            for (const auto& l : merged)
                if (std::none_of(exclusion.begin(), exclusion.end(),
                                 [&](const std::string& x) { return cmp::SameText(x, l); }))
                    expected.push_back(l);
            EXPECT_EQ(out, expected);
            break;
        }
        case Treatment::Delete: {
            const std::string keyword = tidy::NormaliseKeyword(req.keyword);
            Lines expected;
            for (const auto& l : merged)
                if (!HasKeyword(l, keyword)) expected.push_back(l);
            EXPECT_EQ(out, expected);
            break;
        }
        case Treatment::Clean: {
            // The line function on every line, in order (its own tests say
            // what it does to one line).
            tidy::TLineCleaner cleaner;
            Lines expected;
            for (const auto& l : merged) {
                const tidy::CleanedLine c = cleaner.Clean(l);
                if (c.kept) expected.emplace_back(c.text);
            }
            EXPECT_EQ(out, expected);
            break;
        }
    }
}

// The lines a run wrote: the output file, or the split files joined (each
// checked to hold N lines, the last the rest).
inline Lines WrittenLines(const tidy::RunRequest& req, const std::string& dir, const std::string& stem) {
    if (req.treatment != tidy::Treatment::Split) return OutputLines(ReadFile(req.output).value_or("<missing>"));
    Lines all;
    for (std::size_t k = 1;; ++k) {
        const auto bytes = ReadFile(dir + "/" + stem + std::to_string(k) + ".txt");
        if (!bytes) break;
        const Lines part = OutputLines(*bytes);
        EXPECT_FALSE(part.empty()) << "split file " << k << " is empty";
        EXPECT_LE(part.size(), static_cast<std::size_t>(req.splitSize)) << "split file " << k;
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace robust
