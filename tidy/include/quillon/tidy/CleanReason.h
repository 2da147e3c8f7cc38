#pragma once
// Why clean changed or dropped a line: the words of its report and the
// keys of its counts.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tidy {

// In the order a line meets them; a report row lists a line's reasons in
// this order. The first five change a line that is kept, the others drop it.
enum class CleanReason : std::uint8_t {
    Unwrapped,        // "unwrapped": blanks, mailto:, a display name, quotes or trailing , ; taken off
    DomainDot,        // "domain-dot": the trailing dot of the domain dropped
    DomainCase,       // "domain-case": the domain in lower case
    Idn,              // "idn": a non-ASCII domain in its A-label form
    FixedDomain,      // "fixed-domain": a mistyped provider or top-level label put right (fix-domains)
    InvalidEncoding,  // "invalid:encoding": bytes that are not UTF-8
    InvalidNoAt,      // "invalid:no-at"
    InvalidManyAt,    // "invalid:many-at"
    InvalidLocal,     // "invalid:local"
    InvalidDomain,    // "invalid:domain"
    InvalidLength,    // "invalid:length": more than 254 bytes in all
    Blank,            // "blank": nothing left once unwrapped
    Role,             // "role": a role mailbox (drop-roles)
    Disposable,       // "disposable": a disposable-mail domain (drop-disposable)
};
inline constexpr std::size_t kCleanReasonCount = 14;

// A set of reasons, one bit each (bit n for the reason of value n).
using CleanReasons = std::uint32_t;
constexpr CleanReasons Bit(CleanReason reason) noexcept { return CleanReasons{1} << static_cast<unsigned>(reason); }
inline constexpr CleanReasons kCleanChanges = Bit(CleanReason::Unwrapped) | Bit(CleanReason::DomainDot) |
                                              Bit(CleanReason::DomainCase) | Bit(CleanReason::Idn) |
                                              Bit(CleanReason::FixedDomain);

// The report's word for a reason: "unwrapped", "invalid:local", ...
std::string_view CleanReasonName(CleanReason reason) noexcept;

}  // namespace tidy
