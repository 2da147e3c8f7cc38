// The domain's normal form and its check (CleanDomain.h).
#include "CleanDomain.h"

#include <idn2.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tidy::detail {

namespace {

// A byte's class as a bit, so that a label's bytes can be or-ed together.
enum ByteClass : std::uint8_t {
    kLower = 1, kUpper = 2, kDigit = 4, kHyphen = 8, kDot = 16, kHigh = 32, kOther = 64,
};

constexpr std::array<std::uint8_t, 256> MakeClasses() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t k = kOther;
        if (c >= 'a' && c <= 'z') k = kLower;
        else if (c >= 'A' && c <= 'Z') k = kUpper;
        else if (c >= '0' && c <= '9') k = kDigit;
        else if (c == '-') k = kHyphen;
        else if (c == '.') k = kDot;
        else if (c >= 0x80) k = kHigh;
        t[static_cast<std::size_t>(c)] = k;
    }
    return t;
}
constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

constexpr std::size_t kMaxLabel = 63;    // RFC 1035
constexpr std::size_t kMaxDomain = 253;  // RFC 5321's path limit less the dots at its ends

struct Scan {
    bool valid = false;
    bool upper = false;   // holds A..Z
    bool high = false;    // holds a byte from 0x80 on: the rest was not looked at
    bool aLabel = false;  // a label starts with "xn--" (any case)
};

bool IsALabelStart(const char* p) noexcept {
    return (p[0] | 0x20) == 'x' && (p[1] | 0x20) == 'n' && p[2] == '-' && p[3] == '-';
}

// One pass over an ASCII domain: the label rules, or where it stops being
// ASCII. Letters and digits only or their class into the label's; dots and
// hyphens, a few a domain, take the branch.
Scan ScanDomain(std::string_view d) noexcept {
    Scan s;
    const std::size_t n = d.size();
    const char* const p = d.data();
    std::size_t labelStart = 0;
    std::size_t labels = 1;
    unsigned label = 0;  // the classes of the current label's bytes
    unsigned all = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned k = kClasses[static_cast<unsigned char>(p[i])];
        if (k & (kHyphen | kDot | kHigh | kOther)) {
            if (k == kDot) {
                const std::size_t len = i - labelStart;
                if (len == 0 || len > kMaxLabel || p[i - 1] == '-') return s;
                ++labels;
                labelStart = i + 1;
                label = 0;
                continue;
            }
            if (k == kHigh) {
                s.high = true;
                return s;
            }
            if (k == kOther || i == labelStart) return s;  // a hyphen may not start a label
            if (i == labelStart + 2 && i + 1 < n && p[i + 1] == '-' && IsALabelStart(p + labelStart)) s.aLabel = true;
        }
        label |= k;
        all |= k;
    }
    const std::size_t len = n - labelStart;
    if (len == 0 || len > kMaxLabel || p[n - 1] == '-') return s;
    s.upper = (all & kUpper) != 0;
    // Two labels at least, the top-level one not all digits.
    s.valid = labels >= 2 && (label & ~unsigned{kDigit}) != 0 && n <= kMaxDomain;
    return s;
}

// A..Z to a..z; whether there was one.
bool LowerAscii(std::string& s) noexcept {
    bool any = false;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
            any = true;
        }
    return any;
}

struct IdnFree {
    void operator()(char* p) const noexcept { idn2_free(p); }
};

}  // namespace

DomainForm NormaliseDomain(std::string_view domain, std::string& buffer) {
    DomainForm f;
    if (!domain.empty() && domain.back() == '.') {
        domain.remove_suffix(1);
        f.changes |= Bit(CleanReason::DomainDot);
    }
    if (domain.empty() || domain.front() == '[') return f;  // an address literal is not taken
    const Scan scan = ScanDomain(domain);
    if (!scan.high && !scan.aLabel) {
        if (!scan.valid) return f;
        if (!scan.upper) {
            f.text = domain;
        } else {
            buffer.assign(domain);
            LowerAscii(buffer);
            f.text = buffer;
            f.changes |= Bit(CleanReason::DomainCase);
        }
        f.valid = true;
        return f;
    }
    // Non-ASCII, or A-labels that must decode: the rare path, through
    // libidn2. An ASCII byte that no label takes stays in its output and
    // fails the check after it, so where the scan stopped does not matter.
    if (!scan.high && !scan.valid) return f;
    buffer.assign(domain);
    const bool lowered = LowerAscii(buffer);
    // libidn2 under the STD3 rules drops the code points those rules refuse
    // (a "_", a space, "≠") instead of failing: a domain is taken only when
    // it gives the same A-labels with and without them.
    const auto lookup = [&](int flags) {
        char* out = nullptr;
        const int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(buffer.c_str()),
                                      reinterpret_cast<std::uint8_t**>(&out), flags);
        std::unique_ptr<char, IdnFree> owned(out);
        if (rc != IDN2_OK) owned.reset();
        return owned;
    };
    const std::unique_ptr<char, IdnFree> plain = lookup(IDN2_NONTRANSITIONAL);
    if (!plain) return f;
    const std::unique_ptr<char, IdnFree> std3 = lookup(IDN2_NONTRANSITIONAL | IDN2_USE_STD3_ASCII_RULES);
    if (!std3 || std::strcmp(plain.get(), std3.get()) != 0) return f;
    std::string_view ascii(plain.get());
    // A full stop of another script at the end maps to a trailing dot.
    if (!ascii.empty() && ascii.back() == '.') ascii.remove_suffix(1);
    const Scan again = ScanDomain(ascii);
    if (!again.valid || again.upper || again.high) return f;
    f.valid = true;
    if (lowered) f.changes |= Bit(CleanReason::DomainCase);
    if (ascii != buffer) {
        f.changes |= Bit(CleanReason::Idn);
        buffer.assign(ascii);
    } else if (!lowered) {
        f.text = domain;  // valid A-labels as they were read
        return f;
    }
    f.text = buffer;
    return f;
}

}  // namespace tidy::detail
