#pragma once
// What each treatment is, in one row: its name, its help, how it runs,
// which request fields and options it takes. Run, the command line (its
// option checks, help and report), the progress fraction, the tests and the
// benchmarks read this table; adding a treatment is adding an enumerator
// (Tidy.h), a row and its entry function.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "quillon/tidy/Tidy.h"

namespace tidy {

namespace detail {
class RunContext;
}

// The request fields and command-line options beyond sources and output,
// as bits; a row says which of them a treatment takes.
enum class Field : std::uint32_t {
    None = 0,
    SplitSize = 1u << 0,     // splitSize (--size)
    ByDomain = 1u << 1,      // byDomain (--by-domain)
    Exclusion = 1u << 2,     // exclusionPath (--exclusion)
    Keyword = 1u << 3,       // keyword (--keyword)
    KeepOrder = 1u << 4,     // keepOrder (--keep-order)
    Removed = 1u << 5,       // removedPath (--removed)
    Memory = 1u << 6,        // memoryBudget, spillFolder (--memory, --temp-dir)
    FixDomains = 1u << 7,      // fixDomains
    DropRoles = 1u << 8,       // dropRoles
    DropDisposable = 1u << 9,  // dropDisposable
    DisposableList = 1u << 10, // disposableListPath (--disposable-list)
    Report = 1u << 11,         // reportPath
};
constexpr Field operator|(Field a, Field b) noexcept {
    return static_cast<Field>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool Has(Field set, Field f) noexcept {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(f)) != 0;
}

struct TreatmentInfo {
    Treatment treatment = Treatment::Merge;
    std::string_view name{};  // the command line's word: "group", "dedupe", ...
    // What it makes of the sources, as the command line's help says it; a
    // line break where the help breaks the line.
    std::string_view help{};
    // Reads every line before it writes one (it sorts), so it has a memory
    // budget and its progress splits into reading, sorting and writing.
    // Otherwise it streams: lines go out as they are read.
    bool holdsList = false;
    bool removesLines = false;  // counts removed lines (RunResult::linesRemoved)
    // Writes files named after the output, beside it, and never the output
    // itself: it needs an output path, and a stream cannot be one.
    bool writesBesideOutput = false;
    Field fields = Field::None;  // what it takes beyond sources and output
    void (*run)(detail::RunContext& ctx) = nullptr;
};

// Every treatment, in the order of the window's buttons.
std::span<const TreatmentInfo> Treatments() noexcept;
const TreatmentInfo& Info(Treatment treatment) noexcept;

// A treatment's name, and back (names are lower case).
std::string_view TreatmentName(Treatment treatment) noexcept;
std::optional<Treatment> ParseTreatment(std::string_view name) noexcept;

// Whether this request's run holds its list: the treatment's row, less the
// ways that stream (dedupe --keep-order).
bool HoldsList(const RunRequest& request) noexcept;

}  // namespace tidy
