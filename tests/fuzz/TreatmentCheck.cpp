/*
 * Turns fuzzer bytes into one to three source files, an exclusion list, a keyword and a split
 * size, runs one treatment on them and checks the result against a simple model. The model is the
 * list of all source lines in source order, and each treatment's output files are compared with it
 * or with what a plain loop makes of it. The line counts in the run's result must agree with the
 * files too. A broken property ends the process, while a return of 0 means that the input passed
 * or was skipped.
 */
#include "TreatmentCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Files.h"
#include "ReferenceLines.h"
#include "TempDir.h"
#include "quillon/core/Compare.h"
#include "quillon/core/Compression.h"
#include "quillon/tidy/Clean.h"
#include "quillon/tidy/TreatmentTable.h"

namespace {

using Lines = std::vector<std::string>;

// Aborting makes the fuzzer stop and keep the input as a crash. Unlike assert, it also works in
// builds with NDEBUG.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

// A file that cannot be read gives an empty text here, so callers test first that the file exists.
std::string ReadAll(const std::string& path) { return testsupport::ReadFile(path).value_or(""); }

// Every output line must end with CR LF; returns the lines.
Lines OutputLines(const std::string& bytes) {
    // Only the pair CR LF ends a line; a lone CR or LF stays inside the line and shows up in the
    // comparison. "a\r\n\r\n" gives "a" and "", and an empty file gives no lines.
    Lines lines;
    std::size_t p = 0;
    while (p < bytes.size()) {
        const std::size_t e = bytes.find("\r\n", p);
        if (e == std::string::npos) Fail("output does not end its last line with CR LF");
        lines.push_back(bytes.substr(p, e - p));
        p = e + 2;
    }
    return lines;
}

// Takes copies because it sorts them. Repeats count: {a, a, b} and {a, b, b} are different.
bool SameMultiset(Lines a, Lines b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// Cuts at the first '@', so "a@b@c" gives "b@c"; a line without one is its own key. The result
// views the caller's line and must not outlive it.
std::string_view Domain(std::string_view line) {
    const std::size_t at = line.find('@');
    return at == std::string_view::npos ? line : line.substr(at + 1);
}

// The keyword must come in normalised, as only the line is trimmed and put in upper case here. An
// empty keyword matches no line, whereas find would report it in every one.
bool ContainsKeyword(std::string_view line, const std::string& keyword) {
    if (keyword.empty()) return false;
    std::string test;
    std::size_t b = 0, e = line.size();
    while (b < e && static_cast<unsigned char>(line[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(line[e - 1]) <= 32) --e;
    for (std::size_t i = b; i < e; ++i) {
        char c = line[i];
        // Only ASCII letters change, by 32: 'a' is 97 and becomes 65.
        test += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    return test.find(keyword) != std::string::npos;
}

}  // namespace

int FuzzTreatment(tidy::Treatment treatment, const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    testsupport::TempDir dir;
    // The values are drawn in a fixed order. Moving one of these calls changes what every stored
    // fuzzer input means.
    const int sourceCount = in.ConsumeIntegralInRange<int>(1, 3);
    const std::int64_t splitSize = in.ConsumeIntegralInRange<std::int64_t>(1, 5);
    std::string keyword = in.ConsumeRandomLengthString(6);
    const std::string exclusion = in.ConsumeRandomLengthString(200);

    tidy::RunRequest req;
    req.treatment = treatment;
    Lines merged;
    for (int i = 0; i < sourceCount; ++i) {
        const std::string bytes = in.ConsumeRandomLengthString(400);
        // Text is the model here; a source that begins as compressed data
        // is decoded (compressed_source_test.cpp covers that).
        if (ReadAsCompressed(bytes)) return 0;
        const std::string path = dir / "src" + std::to_string(i) + ".txt";
        testsupport::WriteFile(path, bytes);
        req.sources.push_back(path);
        const Lines lines = ReferenceLines(bytes);
        // Source order matters: apart from Sort, Group and Dedupe, the treatments checked below
        // must keep it.
        merged.insert(merged.end(), lines.begin(), lines.end());
    }
    req.output = dir / "out.txt";
    req.splitSize = splitSize;
    req.exclusionPath = dir / "exclusion.txt";
    if (ReadAsCompressed(exclusion)) return 0;
    testsupport::WriteFile(req.exclusionPath, exclusion);
    // The keyword goes in as drawn; normalising it is part of the run and is checked under Delete.
    // Keyword, exclusion and split size are set for every treatment.
    req.keyword = keyword;

    const tidy::RunResult result = tidy::Run(req);
    if (result.status != tidy::RunStatus::Done) Fail("run did not succeed");
    if (result.linesRead != merged.size()) Fail("lines read");
    // What the table says of the treatment: every line read is written or
    // counted as removed.
    if (tidy::Info(treatment).removesLines ? result.linesWritten + result.linesRemoved != result.linesRead
                                           : result.linesRemoved != 0)
        Fail("lines removed");

    // Split writes numbered files, so it is checked apart and returns before the test for the
    // single output file.
    if (treatment == tidy::Treatment::Split) {
        Lines joined;
        std::size_t files = 0;
        for (std::size_t k = 1;; ++k) {
            const std::string path = dir / "out" + std::to_string(k) + ".txt";
            // Counting stops at the first missing number. A gap in the numbering would leave the
            // joined list short and fail the comparison below.
            if (::access(path.c_str(), F_OK) != 0) break;
            const Lines part = OutputLines(ReadAll(path));
            // Only the part that completes the list may be short: 7 lines at size 3 give parts of
            // 3, 3 and 1. An empty part is refused even there.
            const bool last = joined.size() + part.size() == merged.size();
            if (part.empty() || part.size() > static_cast<std::size_t>(splitSize) ||
                (!last && part.size() != static_cast<std::size_t>(splitSize)))
                Fail("split file size");
            joined.insert(joined.end(), part.begin(), part.end());
            ++files;
        }
        if (joined != merged) Fail("split files joined differ from the merged list");
        // Rounds up: 7 lines at size 3 give (7 + 2) / 3 = 3 files, and no lines give (0 + 2) / 3 =
        // 0.
        if (files != (merged.size() + splitSize - 1) / splitSize) Fail("split file count");
        return 0;
    }

    // The file must exist even when no line is left to write.
    if (::access(req.output.c_str(), F_OK) != 0) Fail("no output file written");
    const Lines out = OutputLines(ReadAll(req.output));
    switch (treatment) {
        case tidy::Treatment::Merge:
            if (out != merged) Fail("merge");
            break;
        case tidy::Treatment::Sort:
            // Order alone would accept an output that lost or repeated lines, so the contents are
            // compared first. The sequence of lines that compare equal is left open.
            if (!SameMultiset(out, merged)) Fail("sort is not a permutation");
            for (std::size_t i = 1; i < out.size(); ++i)
                if (cmp::CompareText(out[i - 1], out[i]) > 0) Fail("sort order");
            break;
        // Only the part after '@' has to ascend; the order of lines within one group is not
        // checked.
        case tidy::Treatment::Group:
            if (!SameMultiset(out, merged)) Fail("group is not a permutation");
            for (std::size_t i = 1; i < out.size(); ++i)
                if (cmp::CompareText(Domain(out[i - 1]), Domain(out[i])) > 0) Fail("group key order");
            break;
        // Strict order rules out two lines that compare equal, and the two searches rule out
        // invented and lost lines. Which spelling of "A" and "a" survives is left open.
        case tidy::Treatment::Dedupe: {
            for (std::size_t i = 1; i < out.size(); ++i)
                if (cmp::CompareText(out[i - 1], out[i]) >= 0) Fail("dedupe not strictly ascending");
            for (const auto& line : out)
                if (std::find(merged.begin(), merged.end(), line) == merged.end()) Fail("dedupe invented a line");
            for (const auto& line : merged)
                if (std::none_of(out.begin(), out.end(), [&](const std::string& o) { return cmp::SameText(o, line); }))
                    Fail("dedupe lost a line");
            break;
        }
        // The remaining lines keep their order and their repeats; matching uses SameText, not
        // equality of bytes.
        case tidy::Treatment::Exclude: {
            const Lines excluded = ReferenceLines(exclusion);
            Lines expected;
            for (const auto& line : merged)
                if (std::none_of(excluded.begin(), excluded.end(),
                                 [&](const std::string& x) { return cmp::SameText(x, line); }))
                    expected.push_back(line);
            if (out != expected) Fail("exclusion");
            break;
        }
        case tidy::Treatment::Delete: {
            const std::string normalised = tidy::NormaliseKeyword(keyword);
            Lines expected;
            // Trimming and upper case serve the search only. A line that stays is expected exactly
            // as it was read.
            for (const auto& line : merged)
                if (!ContainsKeyword(line, normalised)) expected.push_back(line);
            if (out != expected) Fail("keyword deletion");
            if (result.keyword != normalised) Fail("normalised keyword");
            break;
        }
        case tidy::Treatment::Clean: {
            tidy::TLineCleaner cleaner;
            Lines expected;
            for (const auto& line : merged) {
                const tidy::CleanedLine c = cleaner.Clean(line);
                // The text is copied into the expected list before the cleaner, which is shared by
                // all lines, gets the next one.
                if (c.kept) expected.emplace_back(c.text);
            }
            if (out != expected) Fail("clean is not the line function on every line");
            if (result.linesRemoved != merged.size() - expected.size()) Fail("lines removed");
            break;
        }
        default:  // a treatment with no property checks of its own yet
            break;
    }
    // Reached by every treatment except Split, so the reported count is compared with the lines
    // really found in the file.
    if (result.linesWritten != out.size()) Fail("lines written");
    return 0;
}
