#pragma once
// The seven treatments and the run frame's window-free work: checking the
// fields, reading the sources, transforming, writing. Shared by the window
// and the command line; no Qt here.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidy {

enum class Treatment { Group, Sort, Merge, Split, Dedupe, Exclude, Delete };
inline constexpr Treatment kAllTreatments[] = {Treatment::Group, Treatment::Sort,    Treatment::Merge, Treatment::Split,
                                               Treatment::Dedupe, Treatment::Exclude, Treatment::Delete};

// A treatment's short name ("group", "sort", "merge", "split", "dedupe",
// "exclude", "delete"), and back.
std::string_view TreatmentName(Treatment treatment) noexcept;
std::optional<Treatment> ParseTreatment(std::string_view name) noexcept;

// The phases of a run. The pump hears Reading, Transforming (a filter's or
// group's key loop) and Writing; progress also reports Sorting.
enum class Phase { Reading, Transforming, Writing, Sorting };

// How far a run has come, written by the run's thread and read by any
// other (a window's timer, a command line's progress line).
struct RunProgress {
    std::atomic<Phase> phase{Phase::Reading};
    std::atomic<std::uint64_t> lines{0};       // lines read, or written while writing
    std::atomic<std::uint64_t> bytes{0};       // bytes of the sources read so far
    std::atomic<std::uint64_t> totalBytes{0};  // the sources' size, 0 when not known
    std::atomic<std::uint64_t> totalLines{0};  // lines to write once writing began
    // The share of the run's work done, 0 to 1, or a negative number when
    // it is not known. Reading counts for the first half of a holding run.
    double Fraction(bool holding) const noexcept;
};

// Called before every 2000th line a loop handles (index 0 included) and
// once more before each split file is written. Returning false stops the
// run at once: nothing is written and existing files stay as they were.
using Pump = std::function<bool(Phase phase, std::uint64_t index, std::uint64_t linesSoFar)>;

struct RunRequest {
    Treatment treatment = Treatment::Merge;
    std::vector<std::string> sources;  // the source field's lines, untrimmed
    std::string output;                // the output field's text, untrimmed
    std::int64_t splitSize = 0;        // Split only
    std::string exclusionPath;         // Exclude only, untrimmed
    std::string keyword;               // Delete only, as typed
    Pump pump;                         // may be empty
    // When it becomes true the run stops within some milliseconds, in any
    // phase: nothing is written, and the result is Cancelled.
    const std::atomic<bool>* cancel = nullptr;
    RunProgress* progress = nullptr;   // may be null
    // Delete only: called with the normalised keyword (trimmed, A..Z) once
    // the sources are being read, so the window can show it.
    std::function<void(const std::string&)> keywordReady;
};

struct SkippedSource {
    std::string path;    // the source line as given
    std::string reason;  // the system's reason, or "not a regular file"
};

struct FileFailure {
    std::string path;    // absolute path
    std::string reason;  // the system's reason
    std::string message; // full error text, e.g. Cannot create file "...". ...
};

enum class RunStatus {
    Done,                 // written (or, for Split/Delete, nothing to write)
    Cancelled,            // the pump stopped the run; nothing written
    WriteFailed,          // an output or split file could not be written
    ReadFailed,           // a source failed after it was opened; nothing written
    NothingRead,          // every listed source was skipped; nothing written
    ExclusionUnreadable,  // the exclusion file is missing, not a file or unreadable
};

struct RunResult {
    RunStatus status = RunStatus::Done;
    std::uint64_t linesRead = 0;
    std::uint64_t linesWritten = 0;
    std::uint64_t linesRemoved = 0;  // by dedupe, exclude and delete
    std::uint64_t filesWritten = 0;
    std::vector<SkippedSource> skipped;
    std::optional<FileFailure> failure;  // WriteFailed / ReadFailed / ExclusionUnreadable
    std::string keyword;                 // Delete: the normalised keyword
};

// What keeps a run from starting: a field left blank (only blanks and
// line breaks count as blank).
enum class FieldProblem { SourceBlank, OutputBlank, ExclusionBlank };
// The problems of the two path fields, the source field's first; empty
// when both are filled.
std::vector<FieldProblem> CheckPaths(const std::string& sourceText, const std::string& outputText);
// ExclusionBlank when the exclusion path is blank.
std::optional<FieldProblem> CheckExclusion(const std::string& exclusionPath);
// The keyword as the run uses it: trimmed, a..z upper-cased.
std::string NormaliseKeyword(const std::string& keyword);

// Runs one treatment. Validation is the caller's (the messages above, and
// for Split a size of 0 or less ends the run silently before it starts:
// the result is Done with nothing read). Throws only on exhausted memory.
RunResult Run(const RunRequest& request);

}  // namespace tidy
