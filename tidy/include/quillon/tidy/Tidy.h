#pragma once
// The treatments' run: checking the fields, reading the sources,
// transforming, writing, without a window. Shared by the window and the
// command line; no Qt here. What each treatment is: TreatmentTable.h.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillon/core/LineEnd.h"
#include "quillon/tidy/CleanReason.h"

namespace tidy {

// Each has a row in the treatment table (TreatmentTable.h).
enum class Treatment { Group, Sort, Merge, Split, Dedupe, Exclude, Delete, Clean };

// The phases of a run. The pump hears Reading, Transforming (a filter's or
// group's key loop) and Writing; progress also reports Sorting, and for a
// list longer than its memory budget Spilling (a sorted part going to the
// spill folder, between stretches of reading) and Merging (the parts
// merged, the last pass writing the output).
enum class Phase { Reading, Transforming, Writing, Sorting, Spilling, Merging };

// How far a run has come, written by the run's thread and read by any
// other (a window's timer, a command line's progress line).
struct RunProgress {
    std::atomic<Phase> phase{Phase::Reading};
    std::atomic<std::uint64_t> lines{0};       // lines read, put in place while sorting, or written while writing
    std::atomic<std::uint64_t> bytes{0};       // bytes of the sources read so far
    std::atomic<std::uint64_t> totalBytes{0};  // the sources' size, 0 when not known
    std::atomic<std::uint64_t> totalLines{0};  // lines to sort (all held at once: twice their count, see Fraction), to merge, or to write
    // Set by the run at its start: it reads its whole list before writing
    // (see HoldsList in TreatmentTable.h).
    std::atomic<bool> holding{false};
    // The share of the run's work done, 0 to 1, or a negative number when
    // it is not known. Reading counts for the first half of a holding run.
    double Fraction() const noexcept;
    // The lines the phase has handled, for a reader: `lines`, but half of
    // it while a held list is sorted (each line is counted there twice,
    // once cut into its piece and once put in its place).
    std::uint64_t LinesHandled() const noexcept;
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
    // Exclude: several exclusion files, whose lines are all left out; when
    // not empty, used instead of exclusionPath.
    std::vector<std::string> exclusionPaths;
    // Delete: several keywords, a line holding any one of them removed;
    // when not empty, used instead of keyword.
    std::vector<std::string> keywords;
    Pump pump;                         // may be empty
    // When it becomes true the run stops within some milliseconds, in any
    // phase: nothing is written, and the result is Cancelled.
    const std::atomic<bool>* cancel = nullptr;
    RunProgress* progress = nullptr;   // may be null
    // Group, sort and dedupe: the memory the list may take, in bytes (read
    // blocks, line records, sort keys, merge buffers); 0 means
    // DefaultMemoryBudget() at the start of the run, and less than
    // kMinMemoryBudget counts as that. A longer list is sorted in parts
    // that are kept in temporary files and merged.
    std::uint64_t memoryBudget = 0;
    // Where those temporary files go; empty means DefaultSpillFolder().
    std::string spillFolder;
    // Delete only: called with the normalised keyword (trimmed, A..Z) once
    // the sources are being read, so the window can show it.
    std::function<void(const std::string&)> keywordReady;

    // The command line's settings; the window leaves them as they are.
    //
    // Streams: a source "-" (or a path that names standard input when that
    // is not a regular file) reads standard input, once per run; a source
    // that is a pipe is read to its end. An output "-", a path that names
    // standard output, or a path that is a pipe, a terminal or a character
    // device is written in place; its bytes are held until every source was
    // read and go out only when the run succeeds. Split writes files only.
    bool allowStreams = false;
    int standardInput = 0;   // the descriptors that "-" names
    int standardOutput = 1;
    // A listed source that cannot be read fails the run (ReadFailed, with
    // the source and the reason) before anything is written; otherwise it
    // is skipped and recorded.
    bool strictSources = false;
    LineEnd lineEnd = LineEnd::CrLf;  // of every line written
    // Dedupe: each line once, the first occurrence kept, in input order.
    bool keepOrder = false;
    // Dedupe, Exclude, Delete, Clean: also write the removed lines here, in
    // the order of the output list (clean: as they were read); empty: they
    // are not written.
    std::string removedPath;
    // Split: one file per domain instead of numbered files.
    bool byDomain = false;
    // Split: the numbers of the files padded with zeros to this many
    // digits (3: p001.txt); 0 or 1: not padded.
    int splitDigits = 0;

    // Clean (see Clean.h): a mistyped provider or top-level label put
    // right; role mailboxes dropped; domains of the shipped disposable-mail
    // list dropped.
    bool fixDomains = false;
    bool dropRoles = false;
    bool dropDisposable = false;
    // Clean: a file of one's own disposable domains (one a line, "#" for a
    // comment); their lines are dropped too, with or without
    // dropDisposable. Empty: none. A file that cannot be read fails the run
    // (ReadFailed, naming it) before anything is written.
    std::string disposableListPath;
    // Clean: a tab-separated report of every line changed or dropped,
    // written like the output; empty: none. Its header is
    // "line\tsource\toriginal\tresult\treason"; `line` counts from 1 in
    // its source, `result` is the line written (empty for a dropped line),
    // `reason` the line's reasons joined by "," (CleanReason.h). A tab, a
    // line break or a backslash in a field is written \t, \n, \r, \\.
    std::string reportPath;
};

// The names that stand for the standard streams where a path would stand
// (SkippedSource, FileFailure).
inline constexpr std::string_view kStandardInput = "standard input";
inline constexpr std::string_view kStandardOutput = "standard output";

struct SkippedSource {
    std::string path;    // the source line as given
    std::string reason;  // the system's reason, or "not a regular file" ("... or a pipe")
};

// A source whose text ended at a NUL byte before the end of the file: the
// bytes after it were ignored, as the text-file rules say.
struct NulSource {
    std::string path;             // the source line as given
    std::uint64_t offset = 0;     // of the NUL byte
    std::uint64_t ignored = 0;    // bytes after it
};

struct FileFailure {
    std::string path;    // absolute path
    std::string givenPath;  // the path as the request gave it (relative stays relative)
    std::string reason;  // the system's reason
    std::string message; // full error text, e.g. Cannot create file "...". ...
};

// Split: files named as the numbered files of the output that this run
// did not write (an earlier, longer split's), left beside the new ones.
struct LeftoverParts {
    std::string first, last;  // the lowest and highest numbered, named as the output is
    std::uint64_t count = 0;
};

enum class RunStatus {
    Done,                 // written (or, for Split/Delete, nothing to write)
    Cancelled,            // the pump stopped the run; nothing written
    WriteFailed,          // an output or split file could not be written
    ReadFailed,           // a source failed after it was opened, or (strictSources)
                          // could not be read at all; nothing written
    NothingRead,          // every listed source was skipped; nothing written
    ExclusionUnreadable,  // the exclusion file is missing, not a file or unreadable
};

struct RunResult {
    RunStatus status = RunStatus::Done;
    std::uint64_t linesRead = 0;
    std::uint64_t linesWritten = 0;
    std::uint64_t linesRemoved = 0;  // by dedupe, exclude, delete and clean
    std::uint64_t filesWritten = 0;    // files replaced or created
    std::uint64_t streamsWritten = 0;  // outputs written in place (allowStreams)
    // What reached stream outputs, also when the run then failed or was
    // stopped: merge, exclude, delete, dedupe keeping the order and clean
    // write a stream as they read (the others hold it to their end), so
    // such a run's stream output may be incomplete.
    std::uint64_t bytesStreamed = 0;
    std::uint64_t linesStreamed = 0;
    // Split by domain: files whose domain was too long for a file name and
    // that were named by its start and a hash of it instead.
    std::uint64_t namesShortened = 0;
    std::vector<SkippedSource> skipped;
    std::vector<NulSource> nulSources;
    std::optional<FileFailure> failure;  // WriteFailed / ReadFailed / ExclusionUnreadable
    std::string keyword;                 // Delete: the normalised keyword (the first one)
    std::vector<std::string> keywords;   // Delete: every normalised keyword
    std::optional<LeftoverParts> leftoverParts;  // Split, numbered files, when done
    // Group, sort and dedupe: sorted parts written to the spill folder (0
    // when the list fitted its memory budget) and merge passes over them.
    std::uint64_t partsSpilled = 0;
    std::uint64_t mergePasses = 0;
    // Clean: the lines written in another form than they were read, and
    // for each reason (indexed by CleanReason) the lines it applies to; a
    // line changed in two ways counts under both.
    std::uint64_t linesChanged = 0;
    std::array<std::uint64_t, kCleanReasonCount> cleanReasons{};
};

// The smallest memory budget a run takes.
inline constexpr std::uint64_t kMinMemoryBudget = std::uint64_t{1} << 20;
// Half of the memory available now (MemAvailable), at least 64 MiB.
std::uint64_t DefaultMemoryBudget();
// A size as "64M": a whole number of bytes; of KiB, MiB or GiB with the
// suffix K, M, G or KiB, MiB, GiB; of 1000, 1000^2, 1000^3 bytes with KB,
// MB, GB (suffixes in any case); or "N%", N of 0 to 100, that share of
// `physicalMemory` (by default the machine's). Nothing when it is not one.
std::optional<std::uint64_t> ParseMemorySize(std::string_view text);
std::optional<std::uint64_t> ParseMemorySize(std::string_view text, std::uint64_t physicalMemory);
// The machine's physical memory in bytes, 0 when it is not known.
std::uint64_t PhysicalMemory();
// $TMPDIR when it is set and not empty, else /tmp.
std::string DefaultSpillFolder();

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
