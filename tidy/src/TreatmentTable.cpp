// The treatment table: one row per treatment.
#include "quillon/tidy/TreatmentTable.h"

#include <array>

#include "Treatments.h"

namespace tidy {

namespace {

// The variants a request's options choose.
void RunDedupe(detail::RunContext& ctx) {
    // Both variants share the dedupe row, so the choice falls here, at run time, and not in the
    // table. HoldsList repeats the same test on keepOrder; the two must change together.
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

// The array's size is deduced from the rows, so a new treatment needs only its row here, with a
// name no other row has, since lookups stop at the first match. Row order matters: Treatments()
// hands the rows out in this order, and Info's last line picks one by position. A field left out
// of a row takes its default. The table lives as long as the program, which is why the functions
// below can return spans and references into it.
constexpr std::array kTable{
    TreatmentInfo{.treatment = Treatment::Group,
                  .name = "group",
                  .help = "addresses of one domain (the text after the first \"@\") together",
                  .holdsList = true,
                  .fields = Field::Memory,
                  .run = &detail::RunHolding},
    TreatmentInfo{.treatment = Treatment::Sort,
                  .name = "sort",
                  .help = "sorted by whole line; repeated lines remain",
                  .holdsList = true,
                  .fields = Field::Memory,
                  .run = &detail::RunHolding},
    TreatmentInfo{.treatment = Treatment::Merge,
                  .name = "merge",
                  .help = "the sources joined unchanged",
                  .run = &detail::RunMerge},
    TreatmentInfo{.treatment = Treatment::Split,
                  .name = "split",
                  .help = "numbered files of N lines beside OUTPUT, always named with\n"
                          "\".txt\": for out.csv, out1.txt, out2.txt, ...; the last file\n"
                          "holds the rest; OUTPUT itself is not written",
                  .writesBesideOutput = true,
                  .fields = Field::SplitSize | Field::ByDomain,
                  .run = &RunAnySplit},
    TreatmentInfo{.treatment = Treatment::Dedupe,
                  .name = "dedupe",
                  .help = "sorted, each line once",
                  .holdsList = true,
                  .removesLines = true,
                  .fields = Field::KeepOrder | Field::Removed | Field::Memory,
                  .run = &RunDedupe},
    TreatmentInfo{.treatment = Treatment::Exclude,
                  .name = "exclude",
                  .help = "without the lines that stand in FILE: whole lines, compared\n"
                          "with their blanks (\" a@x.com\" is not \"a@x.com\")",
                  .removesLines = true,
                  .fields = Field::Exclusion | Field::Removed,
                  .run = &detail::RunExclude},
    TreatmentInfo{.treatment = Treatment::Delete,
                  .name = "delete",
                  .help = "without the lines that contain TEXT (trimmed, compared in\n"
                          "capitals); a blank TEXT removes nothing",
                  .removesLines = true,
                  .fields = Field::Keyword | Field::Removed,
                  .run = &detail::RunDelete},
    TreatmentInfo{.treatment = Treatment::Clean,
                  .name = "clean",
                  .help = "each address unwrapped (blanks, quotes, <...>, mailto:), its\n"
                          "domain in normal form; lines that are no address dropped",
                  .removesLines = true,
                  .fields = Field::Removed | Field::FixDomains | Field::DropRoles | Field::DropDisposable |
                            Field::DisposableList | Field::Report,
                  .run = &detail::RunClean},
};

}  // namespace

std::span<const TreatmentInfo> Treatments() noexcept { return kTable; }

// Searches by the treatment field, so the rows need not follow the enumerators' order or values.
const TreatmentInfo& Info(Treatment treatment) noexcept {
    for (const TreatmentInfo& row : kTable)
        if (row.treatment == treatment) return row;
    // Index 2 is the merge row; inserting or moving rows above it changes what this returns.
    return kTable[2];  // unreachable: every enumerator has a row
}

std::string_view TreatmentName(Treatment treatment) noexcept { return Info(treatment).name; }

// The match is exact: "sort" is found, while "Sort" or "sort " gives nothing. Names come from the
// same rows that TreatmentName reads, so a name it returns for a row parses back to that row's
// treatment.
std::optional<Treatment> ParseTreatment(std::string_view name) noexcept {
    for (const TreatmentInfo& row : kTable)
        if (row.name == name) return row.treatment;
    return std::nullopt;
}

// The row alone does not settle this: dedupe's row says holdsList, yet with keepOrder set
// RunDedupe takes the other path and the answer is false. Ask here, with the whole request,
// instead of reading holdsList from the row.
bool HoldsList(const RunRequest& request) noexcept {
    return Info(request.treatment).holdsList && !request.keepOrder;
}

}  // namespace tidy
