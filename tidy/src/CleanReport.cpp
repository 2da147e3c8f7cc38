// Clean's report (CleanReport.h).
#include "CleanReport.h"

#include <bit>
#include <charconv>

namespace tidy::detail {

// Builds a tab-separated report: a header, then one line per Row. Source names, originals and
// results are escaped on the way in: plain stretches are copied whole, while backslash, tab,
// newline and carriage return become two characters, so none of them can split a row.
void AppendEscaped(std::string& out, std::string_view field) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        const char* escape = c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : c == '\r' ? "\\r" : nullptr;
        if (!escape) continue;
        out.append(field.substr(start, i - start));
        out.append(escape, 2);
        start = i + 1;
    }
    out.append(field.substr(start));
}

CleanReport::CleanReport(TLineWriter& writer) : writer_(writer) {
    writer_.WriteLine("line\tsource\toriginal\tresult\treason");
}

void CleanReport::StartSource(std::string_view name) {
    // Escaped once here, then reused by each Row until the next source.
    source_.clear();
    AppendEscaped(source_, name);
}

void CleanReport::Row(std::uint64_t number, std::string_view original, std::string_view result,
                      CleanReasons reasons) {
    row_.clear();
    // The largest 64-bit number has 20 digits, so to_chars has room for it.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    row_.append(digits, static_cast<std::size_t>(end - digits));
    row_ += '\t';
    row_ += source_;
    row_ += '\t';
    AppendEscaped(row_, original);
    row_ += '\t';
    AppendEscaped(row_, result);
    row_ += '\t';
    bool first = true;
    // Each turn names the lowest set bit, then clears it: reasons 5 has bits 0 and 2 and gives
    // "unwrapped,domain-case".
    for (CleanReasons rest = reasons; rest != 0; rest &= rest - 1) {
        if (!first) row_ += ',';
        first = false;
        row_ += CleanReasonName(static_cast<CleanReason>(std::countr_zero(rest)));
    }
    writer_.WriteLine(row_);
}

}  // namespace tidy::detail
