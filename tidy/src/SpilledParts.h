#pragma once
// The sorted parts of a list longer than its memory budget: written one
// after the other to temporary files in the spill folder, then merged k
// ways, in as many passes as the budget's merge width needs, into the
// output. Equal lines come out in the order of their parts, and within a
// part in its own order, so the result is that of one stable sort of the
// whole list; dedupe keeps the first line of each set of equal lines.
//
// The files have no names (SpillFile.h); they are gone when this object
// is, whether the run ends well, fails or is cancelled. A folder that
// cannot take them ends the run with an EFileError naming the folder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Budget.h"
#include "RunContext.h"
#include "quillon/core/StringList.h"

class TLineWriter;
class TSpillFile;

namespace tidy::detail {

class SpilledParts {
public:
    SpilledParts(std::string folder, const MemoryPlan& plan, TStringList::KeyFn key, bool dedupe);
    ~SpilledParts();
    SpilledParts(const SpilledParts&) = delete;
    SpilledParts& operator=(const SpilledParts&) = delete;

    bool Empty() const noexcept { return parts_.empty(); }
    std::size_t Count() const noexcept { return parts_.size(); }

    // Writes a sorted list as the next part.
    void Add(RunContext& ctx, const TStringList& sorted);
    // Merges every part into the output; returns the lines written. With
    // `pump`, pumps (Writing) before every 2000th line written, as the
    // output loop of a list does. With dedupe, the lines dropped go to
    // `removed` when given, in the output's order; the parts must then
    // hold every line (no part dropped its repeats).
    std::uint64_t MergeInto(RunContext& ctx, TLineWriter& out, bool pump, TLineWriter* removed = nullptr);

    struct Part {
        std::shared_ptr<TSpillFile> file;
        std::uint64_t offset = 0;
        std::uint64_t bytes = 0;
        std::uint64_t lines = 0;
    };

private:
    std::shared_ptr<TSpillFile> NewFile() const;

    std::string folder_;
    MemoryPlan plan_;
    TStringList::KeyFn key_;
    bool dedupe_;
    std::vector<Part> parts_;
    std::shared_ptr<TSpillFile> file_;  // where Add() writes
};

}  // namespace tidy::detail
