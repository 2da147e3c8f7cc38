/*
 * Lists a folder once and picks out names made of the prefix's file part, digits and ".txt" that a
 * split of the given size does not produce. Written recomputes how the run would have spelt each
 * candidate's number; those that fail the test are counted, and the lowest and highest are kept by
 * numeric value. Directory order is arbitrary, so both ends are tracked throughout the scan.
 */
#include "SplitLeftovers.h"

#include <dirent.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>

#include "quillon/core/PathUtil.h"

namespace tidy::detail {

namespace {

// A number of any length, as its digits without leading zeros: longer is
// larger, and of one length the text orders them.
struct Number {
    std::string_view digits;
    bool operator<(const Number& o) const {
        // Length first puts "9" before "10", which plain text order would reverse.
        return digits.size() != o.digits.size() ? digits.size() < o.digits.size() : digits < o.digits;
    }
};

Number NumberOf(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return Number{first == std::string_view::npos ? std::string_view{} : digits.substr(first)};
}

// True when the run wrote the file whose number is spelt `digits`: it is
// one of 1 to `written`, padded as the run pads.
bool Written(std::string_view digits, int pad, std::uint64_t written) {
    const Number n = NumberOf(digits);
    if (n.digits.empty() || n.digits.size() > 20) return false;
    std::uint64_t value = 0;
    for (const char c : n.digits) {
        // Tested before multiplying, so that value * 10 plus the digit cannot wrap round to a
        // small number that looks written.
        if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(c - '0')) / 10) return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > written) return false;
    // With pad 3, 7 is spelt "007" and 1000 stays "1000"; "07" has the wrong width and counts as a
    // leftover even when 7 was written.
    const std::size_t width = std::max<std::size_t>(n.digits.size(), pad > 0 ? static_cast<std::size_t>(pad) : 1);
    return digits.size() == width;
}

}  // namespace

std::optional<LeftoverParts> FindLeftoverParts(const std::string& prefix, int digits, std::uint64_t written) {
    const std::string folder = ExtractFilePath(prefix);
    const std::string stem = ExtractFileName(prefix);
    constexpr std::string_view kExt = ".txt";
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    LeftoverParts found;
    std::string firstDigits, lastDigits;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        // At least one character must remain between stem and extension: "out.txt" is no numbered
        // file of "out".
        if (e->d_type == DT_DIR || name.size() <= stem.size() + kExt.size()) continue;
        if (!name.starts_with(stem) || !name.ends_with(kExt)) continue;
        const std::string_view number = name.substr(stem.size(), name.size() - stem.size() - kExt.size());
        if (number.find_first_not_of("0123456789") != std::string_view::npos) continue;
        if (Written(number, digits, written)) continue;
        // The first hit sets both ends: count is 0 in this test and 1 in the next.
        if (found.count++ == 0 || NumberOf(number) < NumberOf(firstDigits)) firstDigits = number;
        if (found.count == 1 || NumberOf(lastDigits) < NumberOf(number)) lastDigits = number;
    }
    if (found.count == 0) return std::nullopt;
    found.first = prefix + firstDigits + std::string(kExt);
    found.last = prefix + lastDigits + std::string(kExt);
    return found;
}

}  // namespace tidy::detail
