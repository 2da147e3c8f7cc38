// The treatments that hold the whole list: group by domain, sort and
// sort without duplicates. The lines are 16-byte
// records viewing the line bytes, copied end to end (Sources.cpp); sorting
// moves records only.
#include <cstring>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <string_view>

#include "Engine.h"
#include "quillon/core/FileWriter.h"
#include "quillon/core/StringList.h"

namespace tidy::detail {

// The domain key: the text after the first "@", or the whole line when it
// holds none. Upper-casing the key changes nothing under the list's
// case-insensitive comparison, so the key is a view into the line.
static std::string_view DomainKey(std::string_view line) {
    const void* at = line.empty() ? nullptr : std::memchr(line.data(), '@', line.size());
    if (!at) return line;
    return line.substr(static_cast<std::size_t>(static_cast<const char*>(at) - line.data()) + 1);
}

static std::string_view WholeLine(std::string_view line) { return line; }

// The treatment's transform of one part of the list.
static void Transform(Treatment treatment, TStringList& part) {
    switch (treatment) {
        case Treatment::Group:
            part.SortByKey(&DomainKey);
            break;
        case Treatment::Sort:
            part.Sort();
            break;
        case Treatment::Dedupe:
            // Ignore duplicates, sorted mode (which sorts), then the
            // rebuild: keeps the first line of each run of equal lines.
            part.SetDuplicates(TDuplicates::dupIgnore);
            part.SetSorted(true);
            part.RemoveAdjacentDuplicates();
            break;
        default:
            break;
    }
}

void RunHolding(RunContext& ctx) {
    const RunRequest& request = ctx.Request();
    const Treatment treatment = request.treatment;
    // Created first so that an output that cannot be written is reported
    // before the sources are read; the target itself is replaced only by
    // the commit at the end.
    std::unique_ptr<TFileWriter> writer = OpenOutput(request.output);

    // Two parts, each line in the one its sort key's first bytes choose:
    // every line of the first sorts before every line of the second.
    TStringList parts[2];
    LoadSources(ctx, parts, treatment == Treatment::Group ? &DomainKey : &WholeLine);
    const std::uint64_t count = parts[0].Count() + parts[1].Count();

    // Group: the Part's key loop (one pump per 2000 keys) before its sort;
    // the keys are views that the sort computes itself. Sort and dedupe
    // pump only while reading.
    if (treatment == Treatment::Group) ctx.PumpLoop(Phase::Transforming, count);

    // The parts are transformed at the same time, the second on a thread
    // of its own (it only touches its own list); the result is the same
    // as one transform of the whole list.
    if (!parts[1].Empty()) {
        std::exception_ptr failed;
        std::thread helper;
        try {
            helper = std::thread([&] {
                try {
                    Transform(treatment, parts[1]);
                } catch (...) {
                    failed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            Transform(treatment, parts[1]);  // no thread to be had: one after the other
        }
        try {
            Transform(treatment, parts[0]);
        } catch (...) {
            if (helper.joinable()) helper.join();
            throw;
        }
        if (helper.joinable()) helper.join();
        if (failed) std::rethrow_exception(failed);
    } else {
        Transform(treatment, parts[0]);
    }

    // Group's output loop pumps, its index running on over both parts.
    const bool pump = treatment == Treatment::Group;
    WriteList(ctx, *writer, parts[0], pump, 0);
    WriteList(ctx, *writer, parts[1], pump, parts[0].Count());
    CommitOutput(ctx, *writer, parts[0].Count() + parts[1].Count());
}

}  // namespace tidy::detail
