// The memory budget of the treatments that hold the whole list, and the
// spill folder that takes what does not fit.
#include "Budget.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <limits>
#include <string>

#include "quillon/core/TempFileMaker.h"
#include "quillon/tidy/Seams.h"
#include "quillon/tidy/Tidy.h"

namespace tidy {

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kDefaultFloor = 64 * kMiB;

// MemAvailable of /proc/meminfo in bytes, 0 when it cannot be read.
std::uint64_t MemAvailable() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib) {
        if (key == "MemAvailable:") return kib * 1024;
        std::getline(meminfo, unit);
    }
    return 0;
}

}  // namespace

std::uint64_t DefaultMemoryBudget() { return std::max(MemAvailable() / 2, kDefaultFloor); }

std::uint64_t PhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::optional<std::uint64_t> ParseMemorySize(std::string_view text) { return ParseMemorySize(text, PhysicalMemory()); }

std::optional<std::uint64_t> ParseMemorySize(std::string_view text, std::uint64_t physicalMemory) {
    // The suffixes of coreutils: K, KiB powers of 1024, KB of 1000 (any
    // case), and sort -S's share of the physical memory.
    struct Suffix {
        std::string_view text;
        std::uint64_t unit;  // 0: a percentage
    };
    constexpr std::uint64_t kKi = 1024, kK = 1000;
    constexpr Suffix kSuffixes[] = {
        {"%", 0},           {"KiB", kKi},       {"MiB", kKi * kKi}, {"GiB", kKi * kKi * kKi},
        {"KB", kK},         {"MB", kK * kK},    {"GB", kK * kK * kK},
        {"K", kKi},         {"M", kKi * kKi},   {"G", kKi * kKi * kKi},
    };
    auto endsWith = [&](std::string_view suffix) {
        if (text.size() < suffix.size()) return false;
        const std::string_view tail = text.substr(text.size() - suffix.size());
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        for (std::size_t i = 0; i < suffix.size(); ++i)
            if (lower(tail[i]) != lower(suffix[i])) return false;
        return true;
    };
    std::optional<std::uint64_t> unit = 1;
    for (const Suffix& s : kSuffixes)
        if (endsWith(s.text)) {
            unit = s.unit == 0 ? std::nullopt : std::optional(s.unit);
            text.remove_suffix(s.text.size());
            break;
        }
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        n = n * 10 + digit;
    }
    if (!unit) {
        if (n > 100 || physicalMemory == 0) return std::nullopt;
        return physicalMemory / 100 * n + physicalMemory % 100 * n / 100;
    }
    if (n > std::numeric_limits<std::uint64_t>::max() / *unit) return std::nullopt;
    return n * *unit;
}

std::string DefaultSpillFolder() { return DefaultTempFolder(); }

namespace detail {

MemoryPlan PlanMemory(std::uint64_t budget) {
    MemoryPlan plan;
    plan.budget = std::max(budget == 0 ? DefaultMemoryBudget() : budget, kMinMemoryBudget);
    const std::uint64_t b = plan.budget;
    // Read blocks of an eighth of the budget: a part holds several, so
    // little of the budget lies in the one that is being filled. From
    // 2 MiB on a block is a whole number of huge pages (MemoryBlock.h).
    std::uint64_t block = std::min<std::uint64_t>(b / 8, 64 * kMiB);
    if (block >= 2 * kMiB) block = block / (2 * kMiB) * (2 * kMiB);
    plan.readBlock = static_cast<std::size_t>(std::max<std::uint64_t>(block, 64 << 10));
    // Buffers of a 64th of the budget, from 64 KiB to 1 MiB: a merge of
    // 1 MiB reads per part costs some hundred system calls per gigabyte.
    const auto buffer = static_cast<std::size_t>(std::clamp<std::uint64_t>(b / 64, 64 << 10, kMiB));
    plan.spillBuffer = buffer;
    plan.mergeBuffer = buffer;
    const std::size_t width = seams::Get().mergeWidth.load(std::memory_order_relaxed);
    plan.mergeWidth = width != 0 ? width : static_cast<std::size_t>((b - plan.spillBuffer) / plan.mergeBuffer);
    plan.mergeWidth = std::max<std::size_t>(plan.mergeWidth, 2);
    return plan;
}

}  // namespace detail

}  // namespace tidy
