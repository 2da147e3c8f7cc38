// Clean's line function (Clean.h): unwrap, check the local part, put the
// domain in normal form, then the options.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CleanDomain.h"
#include "CleanFixes.h"
#include "CleanQuick.h"
#include "quillon/tidy/Clean.h"

namespace tidy {

std::string_view CleanReasonName(CleanReason reason) noexcept {
    static constexpr std::array<std::string_view, kCleanReasonCount> kNames{
        "unwrapped",     "domain-dot",     "domain-case",    "idn",          "fixed-domain",
        "invalid:encoding", "invalid:no-at", "invalid:many-at", "invalid:local", "invalid:domain",
        "invalid:length", "blank",          "role",           "disposable",
    };
    return kNames[static_cast<std::size_t>(reason)];
}

namespace {

constexpr std::size_t kMaxLocal = 64;     // RFC 5321
constexpr std::size_t kMaxAddress = 254;  // RFC 5321's 256-byte path less its angle brackets

// What a local part may hold: RFC 5322 atext, "." (not at either end, not
// twice in a row), and from 0x80 on the bytes of UTF-8 (RFC 6531; the
// encoding is checked over the whole line).
enum LocalClass : std::uint8_t { kNotLocal, kAtext, kDot, kHigh };

constexpr std::array<std::uint8_t, 256> MakeLocalClasses() {
    std::array<std::uint8_t, 256> t{};
    constexpr std::string_view kSpecials = "!#$%&'*+-/=?^_`{|}~";
    for (int c = 0; c < 256; ++c) {
        std::uint8_t k = kNotLocal;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            kSpecials.find(static_cast<char>(c)) != std::string_view::npos)
            k = kAtext;
        else if (c == '.')
            k = kDot;
        else if (c >= 0x80)
            k = kHigh;
        t[static_cast<std::size_t>(c)] = k;
    }
    return t;
}
constexpr std::array<std::uint8_t, 256> kLocalClasses = MakeLocalClasses();

bool ValidLocal(std::string_view local) noexcept {
    if (local.empty() || local.size() > kMaxLocal || local.front() == '.' || local.back() == '.') return false;
    char previous = 0;
    for (char c : local) {
        const std::uint8_t k = kLocalClasses[static_cast<unsigned char>(c)];
        if (k == kNotLocal || (k == kDot && previous == '.')) return false;
        previous = c;
    }
    return true;
}

// Well-formed UTF-8: no overlong form, no surrogate, nothing above U+10FFFF.
bool IsUtf8(std::string_view s) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const end = p + s.size();
    while (p < end) {
        const unsigned char c = *p++;
        if (c < 0x80) continue;
        std::size_t more = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // the range of the next byte
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < more) return false;
        for (std::size_t i = 0; i < more; ++i, ++p) {
            if (*p < lo || *p > hi) return false;
            lo = 0x80;
            hi = 0xBF;
        }
    }
    return true;
}

bool HasHighByte(std::string_view s) noexcept {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        if (w & 0x8080808080808080ull) return true;
    }
    for (; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return true;
    return false;
}

// Trimmed at both ends: the bytes 0 to 32, and the no-break space (U+00A0)
// and the byte-order mark (U+FEFF) in UTF-8, which text copied from pages
// and editors brings along.
std::string_view Trim(std::string_view s) noexcept {
    for (;;) {
        if (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
        else if (s.substr(0, 2) == "\xC2\xA0") s.remove_prefix(2);
        else if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
        else break;
    }
    for (;;) {
        const std::size_t n = s.size();
        if (n > 0 && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
        else if (n >= 2 && s.substr(n - 2) == "\xC2\xA0") s.remove_suffix(2);
        else if (n >= 3 && s.substr(n - 3) == "\xEF\xBB\xBF") s.remove_suffix(3);
        else break;
    }
    return s;
}

bool StartsWithMailto(std::string_view s) noexcept {
    constexpr std::string_view kMailto = "mailto:";
    if (s.size() < kMailto.size()) return false;
    for (std::size_t i = 0; i < kMailto.size(); ++i)
        if ((s[i] | 0x20) != kMailto[i]) return false;  // ':' | 0x20 is ':' again
    return true;
}

// Whether a line may need unwrapping at all: looks at its two ends only.
bool MayBeWrapped(std::string_view s) noexcept {
    if (s.empty()) return true;
    const auto first = static_cast<unsigned char>(s.front());
    const auto last = static_cast<unsigned char>(s.back());
    return first <= 32 || last <= 32 || first >= 0x80 || last >= 0x80 || first == '"' || first == '\'' ||
           last == '>' || last == ',' || last == ';' || (first | 0x20) == 'm';
}

// The address inside the wrapping, taken off layer by layer until nothing
// changes: blanks, "mailto:", "Display Name <addr>" or "<addr>", one pair
// of quotes around the whole, trailing "," and ";", blanks again. Every
// step only shortens the text, so it ends.
std::string_view Unwrap(std::string_view s) noexcept {
    for (;;) {
        const std::size_t before = s.size();
        s = Trim(s);
        if (StartsWithMailto(s)) s.remove_prefix(7);
        if (!s.empty() && s.back() == '>') {
            const std::size_t open = s.rfind('<');
            if (open != std::string_view::npos) s = s.substr(open + 1, s.size() - open - 2);
        }
        if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
            s = s.substr(1, s.size() - 2);
        while (!s.empty() && (s.back() == ',' || s.back() == ';')) s.remove_suffix(1);
        s = Trim(s);
        if (s.size() == before) return s;  // parts of one text: the same size is the same text
    }
}

CleanedLine Dropped(CleanReasons changes, CleanReason reason) noexcept {
    CleanedLine r;
    r.reasons = changes | Bit(reason);
    return r;
}

}  // namespace

TLineCleaner::TLineCleaner(const CleanOptions& options)
    : options_(options), shipped_(options.dropDisposable ? &ShippedDisposableDomains() : nullptr) {}

CleanedLine TLineCleaner::Clean(std::string_view line) {
    CleanReasons changes = 0;
    std::string_view text = line;
    if (MayBeWrapped(line)) {
        text = Unwrap(line);
        if (text.size() != line.size()) changes |= Bit(CleanReason::Unwrapped);
    }
    if (text.empty()) return Dropped(changes, CleanReason::Blank);
    if (quick_ && text.size() < detail::kQuickBytes) {
        // 64 bytes from the line's start are read: where they are not known
        // to be readable, from a copy.
        const char* p = text.data();
        if (!readableEnd_ || readableEnd_ - p < static_cast<std::ptrdiff_t>(detail::kQuickBytes)) {
            std::memcpy(quickCopy_, p, text.size());
            p = quickCopy_;
        }
        detail::QuickAddress q;
        if (detail::ReadQuickAddress(p, text.size(), q)) {
            std::string_view domain = text.substr(q.at + 1, q.domainEnd - q.at - 1);
            if (q.domainEnd != text.size()) changes |= Bit(CleanReason::DomainDot);
            if (q.upperDomain) {
                domain_.assign(domain);
                for (char& c : domain_)
                    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
                domain = domain_;
                changes |= Bit(CleanReason::DomainCase);
            }
            return Finish(text, q.at, domain, changes);
        }
    }
    return Checked(text, changes);
}

CleanedLine TLineCleaner::Checked(std::string_view text, CleanReasons changes) {
    if (HasHighByte(text) && !IsUtf8(text)) return Dropped(changes, CleanReason::InvalidEncoding);
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) return Dropped(changes, CleanReason::InvalidNoAt);
    if (text.find('@', at + 1) != std::string_view::npos) return Dropped(changes, CleanReason::InvalidManyAt);
    if (!ValidLocal(text.substr(0, at))) return Dropped(changes, CleanReason::InvalidLocal);
    const detail::DomainForm form = detail::NormaliseDomain(text.substr(at + 1), domain_);
    if (!form.valid) return Dropped(changes, CleanReason::InvalidDomain);
    return Finish(text, at, form.text, changes | form.changes);
}

CleanedLine TLineCleaner::Finish(std::string_view text, std::size_t at, std::string_view domain,
                                 CleanReasons changes) {
    const std::string_view local = text.substr(0, at);
    const std::string_view domainRead = text.substr(at + 1);
    // An invalid line reports no change to its domain.
    if (local.size() + 1 + domain.size() > kMaxAddress)
        return Dropped(changes & Bit(CleanReason::Unwrapped), CleanReason::InvalidLength);
    // Half of most lists is at a provider: once known, it needs neither
    // fixing nor a look in the shipped set (which holds no provider, nor a
    // domain a provider lies under).
    bool provider = (options_.fixDomains || shipped_) && detail::IsMailProvider(domain);
    // The shipped set is too large for the nearest cache: its first read
    // is started now, to arrive while the domain is fixed and the local
    // part looked at.
    if (shipped_ && !provider) shipped_->Prefetch(domain);
    if (options_.fixDomains && !provider) {
        const std::string_view fixed = detail::FixDomain(domain, fixed_, false);
        if (fixed != domain) {
            domain = fixed;
            changes |= Bit(CleanReason::FixedDomain);
            provider = detail::IsMailProvider(domain);
        }
    }
    if (options_.dropRoles && detail::IsRoleMailbox(local)) return Dropped(changes, CleanReason::Role);
    if ((shipped_ && !provider && shipped_->Covers(domain)) ||
        (options_.ownDisposable && options_.ownDisposable->Covers(domain)))
        return Dropped(changes, CleanReason::Disposable);

    CleanedLine r;
    r.kept = true;
    r.reasons = changes;
    if (domain.data() == domainRead.data() && domain.size() == domainRead.size()) {
        r.text = text;  // the address as read, or a part of the line
    } else {
        result_.assign(local);
        result_ += '@';
        result_ += domain;
        r.text = result_;
    }
    return r;
}

}  // namespace tidy
