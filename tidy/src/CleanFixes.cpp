// fix-domains and drop-roles (CleanFixes.h), with their built-in lists.
#include "CleanFixes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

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

constexpr std::array<std::string_view, 19> kRoles{
    "abuse",  "admin",     "administrator", "billing",  "contact",  "help",      "hostmaster",
    "info",   "mailer-daemon", "marketing", "noc",      "no-reply", "noreply",   "postmaster",
    "root",   "sales",     "security",      "support",  "webmaster",
};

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

constexpr std::uint64_t ByteBits(std::string_view s) noexcept {
    std::uint64_t bits = 0;
    for (char c : s) bits |= ByteBit(static_cast<unsigned char>(c));
    return bits;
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

constexpr std::array<Candidate, kProviders.size()> MakeCandidates() {
    std::array<Candidate, kProviders.size()> c{};
    for (std::size_t i = 0; i < kProviders.size(); ++i)
        c[i] = Candidate{kProviders[i].domain, ByteBits(kProviders[i].domain),
                         !kProviders[i].guardOnly && NameLength(kProviders[i].domain) >= 5};
    return c;
}
constexpr std::array kCandidates = MakeCandidates();

constexpr std::size_t kLongestProvider = [] {
    std::size_t n = 0;
    for (const Provider& p : kProviders) n = std::max(n, p.domain.size());
    return n;
}();

struct TopLevelFix {
    std::string_view typo, right;
};
constexpr std::array kTopLevelFixes{
    TopLevelFix{"con", "com"}, TopLevelFix{"cmo", "com"}, TopLevelFix{"ocm", "com"},  TopLevelFix{"vom", "com"},
    TopLevelFix{"xom", "com"}, TopLevelFix{"comm", "com"}, TopLevelFix{"nte", "net"}, TopLevelFix{"ent", "net"},
    TopLevelFix{"nett", "net"},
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

std::string_view FixDomain(std::string_view domain, std::string& buffer) {
    const std::size_t dot = domain.rfind('.');
    const std::string_view top = domain.substr(dot + 1);
    for (const TopLevelFix& fix : kTopLevelFixes) {
        if (top == fix.typo) {
            buffer.assign(domain.substr(0, dot + 1));
            buffer += fix.right;
            domain = buffer;
            break;
        }
    }
    if (domain.size() > kLongestProvider + 1) return domain;
    const std::uint64_t bits = ByteBits(domain);
    const Candidate* found = nullptr;
    for (const Candidate& c : kCandidates) {
        const std::size_t n = c.domain.size();
        if (n + 1 < domain.size() || n > domain.size() + 1) continue;
        if (std::popcount(bits ^ c.bits) > 2) continue;
        if (c.domain == domain) return domain;  // a provider stays as it is
        if (!c.target || !OneEditApart(domain, c.domain)) continue;
        if (found) return domain;  // near two: no guess
        found = &c;
    }
    return found ? found->domain : domain;
}

bool IsRoleMailbox(std::string_view local) noexcept {
    local = local.substr(0, local.find('+'));
    for (std::string_view role : kRoles)
        if (EqualNoCase(local, role)) return true;
    return false;
}

}  // namespace detail

}  // namespace tidy
