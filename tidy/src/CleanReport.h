#pragma once
// Clean's report: one tab-separated row for every line changed or dropped
// (RunRequest::reportPath).
#include <cstdint>
#include <string>
#include <string_view>

#include "quillon/core/LineWriter.h"
#include "quillon/tidy/CleanReason.h"

namespace tidy::detail {

// Appends `field` with a backslash, a tab, an LF and a CR written as \\,
// \t, \n and \r, so that no field breaks its row.
void AppendEscaped(std::string& out, std::string_view field);

class CleanReport {
public:
    // Writes the header row.
    explicit CleanReport(TLineWriter& writer);

    // The source whose lines come next, and their numbers from 1.
    void StartSource(std::string_view name);
    // The row of the source's line `number`; `result` is empty for a
    // dropped line.
    void Row(std::uint64_t number, std::string_view original, std::string_view result, CleanReasons reasons);

private:
    TLineWriter& writer_;
    std::string source_;  // escaped
    std::string row_;     // reused for every row
};

}  // namespace tidy::detail
