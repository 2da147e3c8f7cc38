// The treatment table: one row per treatment.
#include "quillon/tidy/TreatmentTable.h"

#include <array>

#include "Treatments.h"

namespace tidy {

namespace {

// The variants a request's options choose.
void RunDedupe(detail::RunContext& ctx) {
    if (ctx.Request().keepOrder)
        detail::RunKeepOrder(ctx);
    else
        detail::RunHolding(ctx);
}

void RunAnySplit(detail::RunContext& ctx) {
    if (ctx.Request().byDomain)
        detail::RunSplitByDomain(ctx);
    else
        detail::RunSplit(ctx);
}

constexpr std::array kTable{
    TreatmentInfo{Treatment::Group, "group", "addresses of one domain (the text after the first \"@\") together",
                  true, false, Field::Memory, &detail::RunHolding},
    TreatmentInfo{Treatment::Sort, "sort", "sorted by whole line; repeated lines remain", true, false, Field::Memory,
                  &detail::RunHolding},
    TreatmentInfo{Treatment::Merge, "merge", "the sources joined unchanged", false, false, Field::None,
                  &detail::RunMerge},
    TreatmentInfo{Treatment::Split, "split", "numbered files of N lines (or one file per domain) beside OUTPUT",
                  false, false, Field::SplitSize | Field::ByDomain, &RunAnySplit},
    TreatmentInfo{Treatment::Dedupe, "dedupe", "sorted, each line once", true, true,
                  Field::KeepOrder | Field::Removed | Field::Memory, &RunDedupe},
    TreatmentInfo{Treatment::Exclude, "exclude", "without the lines that stand in the exclusion file", false, true,
                  Field::Exclusion | Field::Removed, &detail::RunExclude},
    TreatmentInfo{Treatment::Delete, "delete", "without the lines that contain the keyword", false, true,
                  Field::Keyword | Field::Removed, &detail::RunDelete},
    TreatmentInfo{Treatment::Clean, "clean",
                  "addresses unwrapped, domains in normal form, invalid ones dropped (mistyped domains, role and "
                  "disposable mailboxes on request)",
                  false, true,
                  Field::Removed | Field::FixDomains | Field::DropRoles | Field::DropDisposable |
                      Field::DisposableList | Field::Report,
                  &detail::RunClean},
};

}  // namespace

std::span<const TreatmentInfo> Treatments() noexcept { return kTable; }

const TreatmentInfo& Info(Treatment treatment) noexcept {
    for (const TreatmentInfo& row : kTable)
        if (row.treatment == treatment) return row;
    return kTable[2];  // unreachable: every enumerator has a row
}

std::optional<Treatment> FindTreatment(std::string_view name) noexcept {
    for (const TreatmentInfo& row : kTable)
        if (row.name == name) return row.treatment;
    return std::nullopt;
}

bool HoldsList(const RunRequest& request) noexcept {
    return Info(request.treatment).holdsList && !request.keepOrder;
}

std::string_view TreatmentName(Treatment treatment) noexcept { return Info(treatment).name; }
std::optional<Treatment> ParseTreatment(std::string_view name) noexcept { return FindTreatment(name); }

}  // namespace tidy
