// fix-domains and drop-roles (CleanFixes.h), with their built-in lists.
#include "CleanFixes.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <cstdint>
#include <cstring>

#include "quillon/tidy/Clean.h"

namespace tidy {

namespace {

struct Provider {
    std::string_view domain;
    // A real domain that lies one edit from a provider: listed so that it
    // is never changed, but nothing is put right towards it.
    bool guardOnly = false;
};

// Large mail providers, and the real mail domains one edit from one of
// them (ymail.com, email.com and mail.com lie one edit from gmail.com and
// from each other), so that none of these is ever changed.
constexpr std::array kProviders{
    Provider{"gmail.com"},     Provider{"googlemail.com"}, Provider{"yahoo.com"},     Provider{"ymail.com"},
    Provider{"rocketmail.com"}, Provider{"hotmail.com"},   Provider{"outlook.com"},   Provider{"live.com"},
    Provider{"msn.com"},       Provider{"icloud.com"},     Provider{"me.com"},        Provider{"mac.com"},
    Provider{"aol.com"},       Provider{"gmx.com"},        Provider{"gmx.de"},        Provider{"gmx.net"},
    Provider{"gmx.at"},        Provider{"gmx.ch"},         Provider{"web.de"},        Provider{"mail.com"},
    Provider{"email.com"},     Provider{"mail.ru"},        Provider{"inbox.ru"},      Provider{"list.ru"},
    Provider{"bk.ru"},         Provider{"yandex.ru"},      Provider{"yandex.com"},    Provider{"ya.ru"},
    Provider{"rambler.ru"},    Provider{"qq.com"},         Provider{"vip.qq.com"},    Provider{"163.com"},
    Provider{"126.com"},       Provider{"yeah.net"},       Provider{"139.com"},       Provider{"sina.com"},
    Provider{"sina.cn"},       Provider{"sohu.com"},       Provider{"foxmail.com"},   Provider{"aliyun.com"},
    Provider{"21cn.com"},      Provider{"naver.com"},      Provider{"hanmail.net"},   Provider{"daum.net"},
    Provider{"nate.com"},      Provider{"protonmail.com"}, Provider{"proton.me"},     Provider{"pm.me"},
    Provider{"zoho.com"},      Provider{"comcast.net"},    Provider{"verizon.net"},   Provider{"att.net"},
    Provider{"sbcglobal.net"}, Provider{"cloud.com", true},
};

constexpr std::array<std::string_view, kProviders.size()> ProviderNames() {
    std::array<std::string_view, kProviders.size()> names{};
    for (std::size_t i = 0; i < kProviders.size(); ++i) names[i] = kProviders[i].domain;
    return names;
}
constexpr std::array kProviderNames = ProviderNames();

// In order of length (IsRoleMailbox compares only those of a local part's length).
constexpr std::array<std::string_view, 19> kRoles{
    "noc",     "help",    "info",     "root",     "abuse",    "admin",     "sales",
    "contact", "billing", "noreply",  "support",  "no-reply", "security",  "marketing",
    "webmaster", "hostmaster", "postmaster", "administrator", "mailer-daemon",
};
static_assert(std::is_sorted(kRoles.begin(), kRoles.end(),
                             [](std::string_view a, std::string_view b) { return a.size() < b.size(); }));

// Where the roles of each length start, up to one past the longest.
constexpr std::array<std::size_t, 15> kFirstRoleOfLength = [] {
    std::array<std::size_t, 15> first{};
    for (std::size_t n = 0; n < first.size(); ++n) {
        std::size_t i = 0;
        while (i < kRoles.size() && kRoles[i].size() < n) ++i;
        first[n] = i;
    }
    return first;
}();
static_assert(kRoles.back().size() + 2 == kFirstRoleOfLength.size());

// For each length, the first letters of the roles of that length (bit
// c - 'a'): most local parts are turned away by one test.
constexpr std::array<std::uint32_t, 15> kRoleInitials = [] {
    std::array<std::uint32_t, 15> bits{};
    for (std::string_view role : kRoles) bits[role.size()] |= std::uint32_t{1} << (role[0] - 'a');
    return bits;
}();

// The first three bytes of a local part with bit 0x20 set (which puts A..Z
// in lower case and leaves the role names' bytes as they are), as a bit of
// a small filter that holds those of the role names: one test turns nearly
// every local part away.
constexpr unsigned kRolePrefixBits = 1024;
constexpr std::size_t RolePrefixBit(std::string_view s) noexcept {
    const std::uint32_t v = (static_cast<std::uint32_t>(static_cast<unsigned char>(s[0]) | 0x20) << 16) |
                            (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1]) | 0x20) << 8) |
                            (static_cast<unsigned char>(s[2]) | 0x20);
    return ((v * 0x9E3779B1u) >> 22) % kRolePrefixBits;
}
constexpr std::array<std::uint64_t, kRolePrefixBits / 64> kRolePrefixes = [] {
    std::array<std::uint64_t, kRolePrefixBits / 64> bits{};
    for (std::string_view role : kRoles) {
        const std::size_t b = RolePrefixBit(role);
        bits[b / 64] |= std::uint64_t{1} << (b % 64);
    }
    return bits;
}();
static_assert(kRoles.front().size() >= 3);

}  // namespace

std::span<const std::string_view> MailProviders() noexcept { return kProviderNames; }
std::span<const std::string_view> RoleNames() noexcept { return kRoles; }

namespace detail {

namespace {

// One bit for each byte a domain may hold (a..z, 0..9, "-", "."): a domain
// one edit from another differs from it in at most two of these bits.
constexpr std::uint64_t ByteBit(unsigned char c) noexcept {
    if (c >= 'a' && c <= 'z') return std::uint64_t{1} << (c - 'a');
    if (c >= '0' && c <= '9') return std::uint64_t{1} << (26 + c - '0');
    return std::uint64_t{1} << (c == '-' ? 36 : 37);
}

constexpr std::array<std::uint64_t, 256> MakeByteBits() {
    std::array<std::uint64_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = ByteBit(static_cast<unsigned char>(c));
    return t;
}
constexpr std::array<std::uint64_t, 256> kByteBits = MakeByteBits();

constexpr std::uint64_t ByteBits(std::string_view s) noexcept {
    std::uint64_t bits = 0;
    for (char c : s) bits |= kByteBits[static_cast<unsigned char>(c)];
    return bits;
}

constexpr bool AtMostTwoBits(std::uint64_t x) noexcept {
    x &= x - 1;
    return (x & (x - 1)) == 0;
}

// The name before the top-level label.
constexpr std::size_t NameLength(std::string_view domain) noexcept {
    const std::size_t dot = domain.rfind('.');
    return dot == std::string_view::npos ? domain.size() : dot;
}

struct Candidate {
    std::string_view domain;
    std::uint64_t bits;
    bool target;  // may be put right towards
};

// The providers ordered by length, and where those of each length start:
// a domain is compared only with those one byte shorter, as long, or one
// byte longer.
constexpr std::array<Candidate, kProviders.size()> MakeCandidates() {
    std::array<Candidate, kProviders.size()> c{};
    for (std::size_t i = 0; i < kProviders.size(); ++i)
        c[i] = Candidate{kProviders[i].domain, ByteBits(kProviders[i].domain),
                         !kProviders[i].guardOnly && NameLength(kProviders[i].domain) >= 5};
    std::sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) { return a.domain.size() < b.domain.size(); });
    return c;
}
constexpr std::array kCandidates = MakeCandidates();

constexpr std::size_t kLongestProvider = kCandidates.back().domain.size();

constexpr std::array<std::size_t, kLongestProvider + 2> MakeFirstOfLength() {
    std::array<std::size_t, kLongestProvider + 2> first{};
    for (std::size_t n = 0; n < first.size(); ++n) {
        std::size_t i = 0;
        while (i < kCandidates.size() && kCandidates[i].domain.size() < n) ++i;
        first[n] = i;
    }
    return first;
}
constexpr std::array kFirstOfLength = MakeFirstOfLength();

// The exact providers, found by a hash of their length and first and last
// eight bytes in a table at most half full, built at start-up.
// A domain's length and its first and last eight bytes (four for a domain
// of four to seven bytes, all of them for a shorter one): together they
// hold every byte, so equal keys are equal domains.
struct ShortKey {
    std::uint64_t first = 0, last = 0;
    std::size_t size = 0;
    bool operator==(const ShortKey&) const noexcept = default;
};

ShortKey KeyOf(std::string_view s) noexcept {
    ShortKey k;
    k.size = s.size();
    if (k.size >= 8) {
        std::memcpy(&k.first, s.data(), 8);
        std::memcpy(&k.last, s.data() + k.size - 8, 8);
    } else if (k.size >= 4) {
        std::uint32_t x, y;
        std::memcpy(&x, s.data(), 4);
        std::memcpy(&y, s.data() + k.size - 4, 4);
        k.first = x;
        k.last = y;
    } else {
        for (std::size_t i = 0; i < k.size; ++i) k.first = (k.first << 8) | static_cast<unsigned char>(s[i]);
    }
    return k;
}

std::uint64_t HashOf(const ShortKey& k) noexcept {
    const std::uint64_t h = (k.first * 0x9E3779B97F4A7C15ull) ^ (k.last * 0xC2B2AE3D27D4EB4Full) ^ k.size;
    return h ^ (h >> 29);
}

static_assert(kLongestProvider <= 16, "a longer provider's key would not hold all its bytes");

constexpr unsigned kProviderSlotBits = 8;
static_assert(kProviders.size() * 2 <= (1u << kProviderSlotBits));

// The exact providers by their keys, in a table at most a quarter full,
// built at start-up.
struct ProviderTable {
    struct Slot {
        ShortKey key;
        bool used = false;
    };
    std::array<Slot, 1u << kProviderSlotBits> slots{};
    ProviderTable() {
        for (const Candidate& c : kCandidates) {
            const ShortKey key = KeyOf(c.domain);
            std::size_t i = Home(key);
            while (slots[i].used) i = (i + 1) % slots.size();
            slots[i] = Slot{key, true};
        }
    }
    static std::size_t Home(const ShortKey& key) noexcept {
        return static_cast<std::size_t>((HashOf(key) * 0x9E3779B97F4A7C15ull) >> (64 - kProviderSlotBits));
    }
    bool Contains(std::string_view domain) const noexcept {
        const ShortKey key = KeyOf(domain);
        for (std::size_t i = Home(key); slots[i].used; i = (i + 1) % slots.size())
            if (slots[i].key == key) return true;
        return false;
    }
};
const ProviderTable kProviderTable;

// A top-level label of three or four bytes as a number, for the typos.
constexpr std::uint32_t Packed(std::string_view label) noexcept {
    std::uint32_t v = 0;
    for (char c : label) v = (v << 8) | static_cast<unsigned char>(c);
    return v;
}

struct TopLevelFix {
    std::uint32_t typo;
    std::string_view right;
};
constexpr std::array kTopLevelFixes{
    TopLevelFix{Packed("con"), "com"},  TopLevelFix{Packed("cmo"), "com"}, TopLevelFix{Packed("ocm"), "com"},
    TopLevelFix{Packed("vom"), "com"},  TopLevelFix{Packed("xom"), "com"}, TopLevelFix{Packed("comm"), "com"},
    TopLevelFix{Packed("nte"), "net"},  TopLevelFix{Packed("ent"), "net"}, TopLevelFix{Packed("nett"), "net"},
};

bool EqualNoCase(std::string_view a, std::string_view lower) noexcept {
    if (a.size() != lower.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

bool OneEditApart(std::string_view a, std::string_view b) noexcept {
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i]) ++i;
    if (a.size() < b.size()) return a.substr(i) == b.substr(i + 1);  // one byte inserted at i
    if (i == a.size()) return false;                                 // equal
    if (a.substr(i + 1) == b.substr(i + 1)) return true;             // one byte replaced
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
}

namespace {

// For each length, the first bytes of the providers of that length (bit
// c % 64): most other domains are turned away without a hash.
constexpr std::array<std::uint64_t, kLongestProvider + 1> kProviderInitials = [] {
    std::array<std::uint64_t, kLongestProvider + 1> bits{};
    for (const Candidate& c : kCandidates)
        bits[c.domain.size()] |= std::uint64_t{1} << (static_cast<unsigned char>(c.domain[0]) % 64);
    return bits;
}();

// A domain one edit from a target has the target's first two bytes (the
// edit lies after them), or else the edit lies in its first three bytes
// and the two share their last bytes but three of the shorter one: four
// at least, as no target is shorter than eight bytes, and five for a
// domain of nine bytes or more, whose targets are eight bytes long at
// least. These ends are kept as bits of small filters: a domain that has
// none of them is near no target, and most domains are.
constexpr std::size_t kShortestTarget = [] {
    std::size_t n = kLongestProvider;
    for (const Candidate& c : kCandidates)
        if (c.target && c.domain.size() < n) n = c.domain.size();
    return n;
}();
static_assert(kShortestTarget == 8, "the ends kept for the targets assume that the shortest has eight bytes");

constexpr unsigned kEndBits = 1024;
constexpr std::size_t PrefixBit(std::string_view s) noexcept {
    return (static_cast<unsigned char>(s[0]) * 61u + static_cast<unsigned char>(s[1])) % kEndBits;
}
// The last `k` bytes (4 or 5).
constexpr std::size_t SuffixBit(std::string_view s, std::size_t k) noexcept {
    const std::size_t n = s.size();
    std::uint64_t v = 0;
    for (std::size_t i = n - k; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(s[i]);
    return static_cast<std::size_t>((v * 0x9E3779B97F4A7C15ull) >> 40) % kEndBits;
}
struct EndFilter {
    std::array<std::uint64_t, kEndBits / 64> prefix{}, suffix4{}, suffix5{};
};
constexpr void SetBit(std::array<std::uint64_t, kEndBits / 64>& bits, std::size_t b) {
    bits[b / 64] |= std::uint64_t{1} << (b % 64);
}
constexpr bool HasBit(const std::array<std::uint64_t, kEndBits / 64>& bits, std::size_t b) noexcept {
    return ((bits[b / 64] >> (b % 64)) & 1) != 0;
}
constexpr EndFilter kTargetEnds = [] {
    EndFilter f;
    for (const Candidate& c : kCandidates) {
        if (!c.target) continue;
        SetBit(f.prefix, PrefixBit(c.domain));
        SetBit(f.suffix4, SuffixBit(c.domain, 4));
        SetBit(f.suffix5, SuffixBit(c.domain, 5));
    }
    return f;
}();

bool MayBeNearTarget(std::string_view domain) noexcept {
    const std::size_t n = domain.size();
    if (n + 1 < kShortestTarget || n > kLongestProvider + 1) return false;
    if (HasBit(kTargetEnds.prefix, PrefixBit(domain))) return true;
    return n >= kShortestTarget + 1 ? HasBit(kTargetEnds.suffix5, SuffixBit(domain, 5))
                                    : HasBit(kTargetEnds.suffix4, SuffixBit(domain, 4));
}

}  // namespace

bool IsMailProvider(std::string_view domain) noexcept {
    if (domain.empty() || domain.size() > kLongestProvider ||
        ((kProviderInitials[domain.size()] >> (static_cast<unsigned char>(domain[0]) % 64)) & 1) == 0)
        return false;
    return kProviderTable.Contains(domain);
}

std::string_view FixDomain(std::string_view domain, std::string& buffer, bool provider) {
    if (provider) return domain;  // a provider stays as it is
    // A top-level label of three or four bytes, found from the end: no typo
    // holds a dot.
    std::size_t dot = std::string_view::npos;
    if (domain.size() >= 5 && domain[domain.size() - 4] == '.')
        dot = domain.size() - 4;
    else if (domain.size() >= 6 && domain[domain.size() - 5] == '.')
        dot = domain.size() - 5;
    if (dot != std::string_view::npos) {
        const std::uint32_t packed = Packed(domain.substr(dot + 1));
        for (const TopLevelFix& fix : kTopLevelFixes) {
            if (packed != fix.typo) continue;
            buffer.assign(domain.substr(0, dot + 1));
            buffer += fix.right;
            domain = buffer;
            if (IsMailProvider(domain)) return domain;
            break;
        }
    }
    const std::size_t n = domain.size();
    if (n > kLongestProvider + 1 || !MayBeNearTarget(domain)) return domain;
    const std::uint64_t bits = ByteBits(domain);
    const Candidate* found = nullptr;
    const std::size_t end = n + 2 < kFirstOfLength.size() ? kFirstOfLength[n + 2] : kCandidates.size();
    for (std::size_t i = kFirstOfLength[n - 1]; i < end; ++i) {
        const Candidate& c = kCandidates[i];
        if (!c.target || !AtMostTwoBits(bits ^ c.bits) || !OneEditApart(domain, c.domain)) continue;
        if (found) return domain;  // near two: no guess
        found = &c;
    }
    return found ? found->domain : domain;
}

bool IsRoleMailbox(std::string_view local) noexcept {
    // The first three bytes turn most local parts away before the "+" is looked for.
    if (local.size() < kRoles.front().size()) return false;
    const std::size_t prefix = RolePrefixBit(local);
    if (((kRolePrefixes[prefix / 64] >> (prefix % 64)) & 1) == 0) return false;
    const unsigned initial = static_cast<unsigned char>(local[0] | 0x20) - 'a';
    if (initial >= 26) return false;
    const std::size_t most = std::min(local.size(), kFirstRoleOfLength.size() - 1);
    std::size_t n = 0;
    while (n < most && local[n] != '+') ++n;
    if (n >= kFirstRoleOfLength.size() - 1) return false;
    if ((kRoleInitials[n] & (std::uint32_t{1} << initial)) == 0) return false;
    const std::string_view name = local.substr(0, n);
    for (std::size_t i = kFirstRoleOfLength[n]; i < kFirstRoleOfLength[n + 1]; ++i)
        if (EqualNoCase(name, kRoles[i])) return true;
    return false;
}

}  // namespace detail

}  // namespace tidy
