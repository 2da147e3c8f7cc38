// Clean's line function: one table of lines, each with the options it is
// cleaned with, what is kept and why (RFC 5321's limits, RFC 5322's atext,
// RFC 6531's UTF-8 local parts, UTS #46's mappings, and the junk that real
// lists hold), then the built-in lists and the domain set.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CleanFixes.h"
#include "quillon/tidy/Clean.h"

namespace {

using tidy::CleanReason;
using tidy::CleanReasons;

enum Opt : unsigned { kNone = 0, kFix = 1, kRoles = 2, kDisposable = 4, kAll = 7 };

struct Case {
    std::string input;
    unsigned options;
    bool kept;
    std::string text;     // the kept line
    std::string reasons;  // as the report joins them
};

std::string Joined(CleanReasons reasons) {
    std::string s;
    for (std::size_t i = 0; i < tidy::kCleanReasonCount; ++i) {
        if (!(reasons & tidy::Bit(static_cast<CleanReason>(i)))) continue;
        if (!s.empty()) s += ',';
        s += tidy::CleanReasonName(static_cast<CleanReason>(i));
    }
    return s;
}

tidy::CleanOptions Options(unsigned o) {
    tidy::CleanOptions options;
    options.fixDomains = (o & kFix) != 0;
    options.dropRoles = (o & kRoles) != 0;
    options.dropDisposable = (o & kDisposable) != 0;
    return options;
}

Case Kept(std::string input, std::string text = "", std::string reasons = "", unsigned options = kNone) {
    if (text.empty()) text = input;
    return {std::move(input), options, true, std::move(text), std::move(reasons)};
}
Case Dropped(std::string input, std::string reasons, unsigned options = kNone) {
    return {std::move(input), options, false, "", std::move(reasons)};
}

const std::string k63(63, 'b');
const std::string k64(64, 'a');
// A domain of `n` bytes: labels of 63 bytes and the rest, ending in ".com".
std::string DomainOf(std::size_t n) {
    std::string d = ".com";
    while (d.size() + 64 <= n) d = "." + std::string(63, 'd') + d;
    return std::string(n - d.size(), 'e') + d;
}

const std::vector<Case> kCases = {
    // ---- clean already: kept as read, nothing to report ----
    Kept("a@b.com"),
    Kept("john.smith@example.com"),
    Kept("mike@example.com"),  // starts with "m", as "mailto:" does
    Kept("user+tag@sub.example.co.uk"),
    Kept("!#$%&'*+-/=?^_`{|}~@example.com"),  // every atext special
    Kept("A.B.C@example.com"),                // the local part keeps its case
    Kept("a@b-c.com"),
    Kept("a@ab--cd.com"),
    Kept("a@123.com"),
    Kept("a@1.2.3.com"),
    Kept("a@example.museum"),
    Kept("a@xn--bcher-kva.example"),
    Kept("用户@example.com"),   // RFC 6531 local parts
    Kept("José@example.com"),
    Kept("a\xC2\xA0" "b@example.com"),  // a no-break space inside is UTF-8 like any other
    Kept(k64 + "@b.com"),
    Kept("a@" + k63 + ".com"),
    Kept("a@" + DomainOf(252)),                  // 254 bytes in all
    Kept(k64 + "@" + DomainOf(189)),             // 254 bytes in all
    Kept("a@b.com", "", "", kAll),
    Kept("someone@gmail.com", "", "", kAll),

    // ---- unwrapped ----
    Kept(" a@b.com ", "a@b.com", "unwrapped"),
    Kept("\ta@b.com\t", "a@b.com", "unwrapped"),
    Kept("a@b.com\x0b", "a@b.com", "unwrapped"),
    Kept("\xC2\xA0" "a@b.com\xC2\xA0", "a@b.com", "unwrapped"),  // no-break spaces
    Kept("\xEF\xBB\xBF" "a@b.com", "a@b.com", "unwrapped"),         // a byte-order mark
    Kept("<a@b.com>", "a@b.com", "unwrapped"),
    Kept("Name <a@b.com>;", "a@b.com", "unwrapped"),
    Kept("\"John Smith\" <john@example.com>,", "john@example.com", "unwrapped"),
    Kept("Smith, J <j@x.org>", "j@x.org", "unwrapped"),
    Kept("mailto:a@b.com", "a@b.com", "unwrapped"),
    Kept("MAILTO:a@b.com", "a@b.com", "unwrapped"),
    Kept("MailTo:a@b.com", "a@b.com", "unwrapped"),
    Kept("mailto:A@B.COM", "A@b.com", "unwrapped,domain-case"),
    Kept("<mailto:a@b.com>", "a@b.com", "unwrapped"),
    Kept("mailto:<a@b.com>", "a@b.com", "unwrapped"),
    Kept("mailto:mailto:a@b.com", "a@b.com", "unwrapped"),
    Kept("\"a@b.com\"", "a@b.com", "unwrapped"),
    Kept("'a@b.com'", "a@b.com", "unwrapped"),
    Kept("\"<a@b.com>\"", "a@b.com", "unwrapped"),
    Kept("a@b.com,", "a@b.com", "unwrapped"),
    Kept("a@b.com;;,", "a@b.com", "unwrapped"),
    Kept("  'Name' <a@B.com> ; ", "a@b.com", "unwrapped,domain-case"),
    Kept("'o'neil@example.com", "", ""),  // a quote in the local part is atext

    // ---- the domain's normal form ----
    Kept("a@B.COM", "a@b.com", "domain-case"),
    Kept("a@b.com.", "a@b.com", "domain-dot"),
    Kept("A@Example.COM.", "A@example.com", "domain-dot,domain-case"),
    Kept("Local.Part@Example.com", "Local.Part@example.com", "domain-case"),
    Kept("a@XN--BCHER-KVA.example", "a@xn--bcher-kva.example", "domain-case"),
    Kept("a@bücher.example", "a@xn--bcher-kva.example", "idn"),
    Kept("a@Bücher.example", "a@xn--bcher-kva.example", "domain-case,idn"),
    Kept("a@BÜCHER.EXAMPLE", "a@xn--bcher-kva.example", "domain-case,idn"),
    Kept("a@faß.de", "a@xn--fa-hia.de", "idn"),  // IDNA2008: no transitional ss
    Kept("a@日本.jp", "a@xn--wgv71a.jp", "idn"),
    Kept("a@ｇｍａｉｌ．com", "a@gmail.com", "idn"),  // full-width forms map to ASCII
    Kept("a@example。com", "a@example.com", "idn"),  // the ideographic full stop separates labels
    Kept("用户@例子.广告", "用户@xn--fsqu00a.xn--4rr70v", "idn"),
    Kept("<A@Bücher.Example.>", "A@xn--bcher-kva.example", "unwrapped,domain-dot,domain-case,idn"),

    // ---- blank ----
    Dropped("", "blank"),
    Dropped("   ", "unwrapped,blank"),
    Dropped("\t\x0b", "unwrapped,blank"),
    Dropped("<>", "unwrapped,blank"),
    Dropped("\"\"", "unwrapped,blank"),
    Dropped("mailto:", "unwrapped,blank"),
    Dropped(";", "unwrapped,blank"),

    // ---- invalid:no-at, invalid:many-at ----
    Dropped("ab.com", "invalid:no-at"),
    Dropped("John Smith", "invalid:no-at"),
    Dropped("a@b@c.com", "invalid:many-at"),
    Dropped("\"a@b\"@c.com", "invalid:many-at"),  // quoted local parts are not taken
    Dropped("a@b.com@", "invalid:many-at"),

    // ---- invalid:local ----
    Dropped("@b.com", "invalid:local"),
    Dropped("a..b@c.com", "invalid:local"),
    Dropped(".a@b.com", "invalid:local"),
    Dropped("a.@b.com", "invalid:local"),
    Dropped("a b@c.com", "invalid:local"),
    Dropped("a\tb@c.com", "invalid:local"),
    Dropped("a(b)@c.com", "invalid:local"),
    Dropped("a,b@c.com", "invalid:local"),
    Dropped("a:b@c.com", "invalid:local"),
    Dropped("a[b]@c.com", "invalid:local"),
    Dropped("a\\b@c.com", "invalid:local"),
    Dropped("a\x7f@b.com", "invalid:local"),
    Dropped("\"john doe\"@example.com", "invalid:local"),
    Dropped("<a@b.com", "invalid:local"),
    Dropped(k64 + "a@b.com", "invalid:local"),  // 65 bytes

    // ---- invalid:domain ----
    Dropped("a@", "invalid:domain"),
    Dropped("a@.", "invalid:domain"),
    Dropped("a@b", "invalid:domain"),
    Dropped("a@localhost", "invalid:domain"),
    Dropped("a@-b.com", "invalid:domain"),
    Dropped("a@b-.com", "invalid:domain"),
    Dropped("a@b.-com", "invalid:domain"),
    Dropped("a@b..com", "invalid:domain"),
    Dropped("a@.b.com", "invalid:domain"),
    Dropped("a@b.com..", "invalid:domain"),
    Dropped("a@b_c.com", "invalid:domain"),
    Dropped("a@b.c om", "invalid:domain"),
    Dropped("a@b.com (John)", "invalid:domain"),
    Dropped("a@b.com>", "invalid:domain"),
    Dropped("a@[192.168.0.1]", "invalid:domain"),
    Dropped("a@[IPv6:2001:db8::1]", "invalid:domain"),
    Dropped("a@192.168.0.1", "invalid:domain"),  // an all-digit top-level label
    Dropped("a@b.123", "invalid:domain"),
    Dropped("a@" + std::string(64, 'b') + ".com", "invalid:domain"),
    Dropped("a@" + DomainOf(254), "invalid:domain"),
    Dropped("a@xn--zz.com", "invalid:domain"),      // no Punycode
    Dropped("a@XN--ZZ.com", "invalid:domain"),
    Dropped("a@bü_cher.com", "invalid:domain"),     // STD3 rules
    Dropped("a@b﹏c.com", "invalid:domain"),         // maps to "_"
    Dropped("a@≠b.com", "invalid:domain"),           // "=" and a combining mark
    Dropped("a@☃.com", "invalid:domain"),            // IDNA2008 disallows symbols
    Dropped("a@b.com\xC2\xA0x", "invalid:domain"),  // a no-break space inside
    Dropped("a@١٢٣.com", "invalid:domain"),         // the bidi rule
    Dropped("a@" + std::string(60, 'b') + "ü.com", "invalid:domain"),  // 64 bytes as an A-label

    // ---- invalid:length ----
    Dropped("a@" + DomainOf(253), "invalid:length"),
    Dropped(k64 + "@" + DomainOf(190), "invalid:length"),
    Dropped(" " + k64 + "@" + DomainOf(190) + ".", "unwrapped,invalid:length"),

    // ---- invalid:encoding ----
    Dropped("a@b.com\xff", "invalid:encoding"),
    Dropped("\xc0\xaf" "a@b.com", "invalid:encoding"),            // overlong
    Dropped("a\xed\xa0\x80@b.com", "invalid:encoding"),          // a surrogate
    Dropped("\xf4\x90\x80\x80@b.com", "invalid:encoding"),       // above U+10FFFF
    Dropped("\xe4\xbd@b.com", "invalid:encoding"),               // cut short
    Dropped("\xd3\xc3\xbb\xa7@b.com", "invalid:encoding"),       // GBK
    Dropped(" \xa0" "a@b.com", "unwrapped,invalid:encoding"),

    // ---- fix-domains ----
    Kept("a@gmial.com", "", "", kNone),
    Kept("a@gmial.com", "a@gmail.com", "fixed-domain", kFix),
    Kept("a@hotmial.com", "a@hotmail.com", "fixed-domain", kFix),
    Kept("a@yahooo.com", "a@yahoo.com", "fixed-domain", kFix),
    Kept("a@yaho.com", "a@yahoo.com", "fixed-domain", kFix),
    Kept("a@gmaill.com", "a@gmail.com", "fixed-domain", kFix),
    Kept("a@gmai.com", "a@gmail.com", "fixed-domain", kFix),
    Kept("a@outlok.com", "a@outlook.com", "fixed-domain", kFix),
    Kept("a@hotmail.co", "a@hotmail.com", "fixed-domain", kFix),
    Kept("a@googlemial.com", "a@googlemail.com", "fixed-domain", kFix),
    Kept("a@hanmial.net", "a@hanmail.net", "fixed-domain", kFix),
    Kept("a@GMIAL.COM", "a@gmail.com", "domain-case,fixed-domain", kFix),
    Kept("<a@Hotmial.com.>", "a@hotmail.com", "unwrapped,domain-dot,domain-case,fixed-domain", kFix),
    Kept("a@gmail.con", "a@gmail.com", "fixed-domain", kFix),
    Kept("a@gmial.con", "a@gmail.com", "fixed-domain", kFix),  // the top-level label first
    Kept("a@example.con", "a@example.com", "fixed-domain", kFix),
    Kept("a@example.cmo", "a@example.com", "fixed-domain", kFix),
    Kept("a@example.ocm", "a@example.com", "fixed-domain", kFix),
    Kept("a@example.vom", "a@example.com", "fixed-domain", kFix),
    Kept("a@example.xom", "a@example.com", "fixed-domain", kFix),
    Kept("a@example.comm", "a@example.com", "fixed-domain", kFix),
    Kept("a@example.nte", "a@example.net", "fixed-domain", kFix),
    Kept("a@example.ent", "a@example.net", "fixed-domain", kFix),
    Kept("a@example.nett", "a@example.net", "fixed-domain", kFix),
    Kept("a@sub.example.CON", "a@sub.example.com", "domain-case,fixed-domain", kFix),
    Kept("a@example.co", "", "", kFix),
    Kept("a@ymail.com", "", "", kFix),   // real domains one edit from gmail.com
    Kept("a@email.com", "", "", kFix),
    Kept("a@mail.com", "", "", kFix),
    Kept("a@cloud.com", "", "", kFix),   // one edit from icloud.com
    Kept("a@fmail.com", "", "", kFix),   // one edit from gmail, ymail and email.com: no guess
    Kept("a@gmx.co", "", "", kFix),      // gmx: too short a name to guess
    Kept("a@live.co", "", "", kFix),
    Kept("a@aol.co", "", "", kFix),
    Kept("a@gmail.co.uk", "", "", kFix),  // two edits
    Kept("a@mygmail.com", "", "", kFix),  // two edits

    // ---- drop-roles ----
    Kept("info@example.com", "", "", kNone),
    Dropped("info@example.com", "role", kRoles),
    Dropped("INFO@example.com", "role", kRoles),
    Dropped("info+news@example.com", "role", kRoles),
    Dropped("abuse@example.com", "role", kRoles),
    Dropped("Administrator@example.com", "role", kRoles),
    Dropped("mailer-daemon@example.com", "role", kRoles),
    Dropped("no-reply@example.com", "role", kRoles),
    Dropped("noreply@example.com", "role", kRoles),
    Dropped("postmaster@example.com", "role", kRoles),
    Dropped("webmaster@example.com", "role", kRoles),
    Dropped("Info <INFO@X.COM>", "unwrapped,domain-case,role", kRoles),
    Kept("information@example.com", "", "", kRoles),
    Kept("info.sales@example.com", "", "", kRoles),
    Kept("+info@example.com", "", "", kRoles),
    Kept("no_reply@example.com", "", "", kRoles),

    // ---- drop-disposable ----
    Kept("a@mailinator.com", "", "", kNone),
    Dropped("a@mailinator.com", "disposable", kDisposable),
    Dropped("a@yopmail.com", "disposable", kDisposable),
    Dropped("a@sub.mailinator.com", "disposable", kDisposable),  // lies under a listed domain
    Dropped("a@MAILINATOR.COM.", "domain-dot,domain-case,disposable", kDisposable),
    Dropped("a@mailinator.con", "fixed-domain,disposable", kFix | kDisposable),
    Dropped("info@mailinator.com", "role", kAll),  // roles first
    Kept("a@xmailinator.com", "", "", kDisposable),  // not below it
    Kept("a@mailinator.com.au", "", "", kDisposable),
    Kept("a@gmail.com", "", "", kDisposable),
};

class CleanLine : public ::testing::TestWithParam<Case> {};

TEST_P(CleanLine, KeepsOrDropsWithItsReasons) {
    const Case& c = GetParam();
    tidy::TLineCleaner cleaner(Options(c.options));
    const tidy::CleanedLine r = cleaner.Clean(c.input);
    EXPECT_EQ(r.kept, c.kept);
    EXPECT_EQ(Joined(r.reasons), c.reasons);
    if (c.kept) {
        EXPECT_EQ(std::string(r.text), c.text);
        EXPECT_EQ(r.Changed(), !c.reasons.empty());
        // Cleaning a cleaned line changes nothing.
        const std::string once(r.text);
        const tidy::CleanedLine again = cleaner.Clean(once);
        EXPECT_TRUE(again.kept);
        EXPECT_EQ(again.reasons, 0u) << Joined(again.reasons);
        EXPECT_EQ(std::string(again.text), once);
    } else {
        EXPECT_TRUE(r.text.empty());
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return "line" + std::to_string(info.index); }

INSTANTIATE_TEST_SUITE_P(Table, CleanLine, ::testing::ValuesIn(kCases), CaseName);

TEST(CleanLine, AnUnchangedLineIsTheLineItself) {
    tidy::TLineCleaner cleaner(Options(kAll));
    const std::string line = "someone@example.com";
    const tidy::CleanedLine r = cleaner.Clean(line);
    EXPECT_EQ(r.text.data(), line.data());
    // Unwrapped only: a part of the line, not a copy.
    const std::string wrapped = " <someone@example.com>,";
    EXPECT_EQ(cleaner.Clean(wrapped).text.data(), wrapped.data() + 2);
    // A-labels are decoded to be checked, and kept as they were read.
    const std::string aLabels = "someone@xn--bcher-kva.example";
    const tidy::CleanedLine idn = cleaner.Clean(aLabels);
    EXPECT_EQ(idn.reasons, 0u);
    EXPECT_EQ(idn.text.data(), aLabels.data());
    EXPECT_EQ(idn.text.size(), aLabels.size());
}

// ---- the built-in lists ----

TEST(MailProviders, NoneIsEverChangedAndEachIsValid) {
    tidy::TLineCleaner cleaner(Options(kFix));
    for (std::string_view provider : tidy::MailProviders()) {
        const std::string line = "someone@" + std::string(provider);
        const tidy::CleanedLine r = cleaner.Clean(line);
        EXPECT_TRUE(r.kept) << provider;
        EXPECT_EQ(r.reasons, 0u) << provider << ": " << Joined(r.reasons);
    }
}

// Every domain one edit from a provider is put right exactly when it lies
// one edit from a single provider that may be put right towards; the quick
// ways of turning most domains away must not turn one of these away.
TEST(MailProviders, EveryNeighbourOfOneIsPutRightToIt) {
    const auto providers = tidy::MailProviders();
    auto isTarget = [](std::string_view p) {
        // cloud.com is listed only so that it is never changed into icloud.com.
        return p != "cloud.com" && p.rfind('.') >= 5;
    };
    auto isProvider = [&](std::string_view d) { return std::find(providers.begin(), providers.end(), d) != providers.end(); };
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789-.";
    tidy::TLineCleaner plain(Options(kNone)), fixer(Options(kFix));
    std::size_t checked = 0, fixed = 0;
    for (std::string_view provider : providers) {
        const std::string p(provider);
        std::vector<std::string> near;
        for (std::size_t i = 0; i <= p.size(); ++i) {
            for (char c : alphabet) {
                near.push_back(p.substr(0, i) + c + p.substr(i));                       // inserted
                if (i < p.size()) near.push_back(p.substr(0, i) + c + p.substr(i + 1));  // replaced
            }
            if (i < p.size()) near.push_back(p.substr(0, i) + p.substr(i + 1));  // deleted
            if (i + 1 < p.size()) near.push_back(p.substr(0, i) + p[i + 1] + p[i] + p.substr(i + 2));  // swapped
        }
        for (const std::string& domain : near) {
            const std::string line = "a@" + domain;
            // Only valid domains in normal form, and none that a top-level label's fix changes first.
            const tidy::CleanedLine asRead = plain.Clean(line);
            if (!asRead.kept || asRead.reasons != 0 || isProvider(domain)) continue;
            const std::string top = domain.substr(domain.rfind('.') + 1);
            if (top == "con" || top == "cmo" || top == "ocm" || top == "vom" || top == "xom" || top == "comm" ||
                top == "nte" || top == "ent" || top == "nett")
                continue;
            std::string expected = line;
            std::size_t targets = 0;
            for (std::string_view t : providers) {
                if (!isTarget(t) || !tidy::detail::OneEditApart(domain, t)) continue;
                ++targets;
                expected = "a@" + std::string(t);
            }
            if (targets != 1) expected = line;
            const tidy::CleanedLine r = fixer.Clean(line);
            ASSERT_TRUE(r.kept) << line;
            EXPECT_EQ(std::string(r.text), expected) << line;
            ++checked;
            fixed += expected != line;
        }
    }
    // The neighbours were there to be checked, and most were put right.
    EXPECT_GT(checked, 10000u);
    EXPECT_GT(fixed, checked / 2);
}

TEST(MailProviders, HoldTheLargeProviders) {
    const auto providers = tidy::MailProviders();
    for (std::string_view p : {"gmail.com", "googlemail.com", "yahoo.com", "hotmail.com", "outlook.com", "live.com",
                               "icloud.com", "aol.com", "gmx.com", "gmx.de", "gmx.net", "web.de", "mail.ru",
                               "yandex.ru", "qq.com", "163.com", "126.com", "sina.com", "sohu.com", "foxmail.com",
                               "yeah.net", "139.com", "aliyun.com", "naver.com", "hanmail.net", "ymail.com", "mail.com",
                               "email.com"})
        EXPECT_NE(std::find(providers.begin(), providers.end(), p), providers.end()) << p;
}

TEST(RoleNames, EveryOneIsDroppedInAnyCase) {
    ASSERT_EQ(tidy::RoleNames().size(), 19u);
    tidy::TLineCleaner cleaner(Options(kRoles));
    for (std::string_view role : tidy::RoleNames()) {
        std::string upper(role);
        for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        for (const std::string& local : {std::string(role), upper, std::string(role) + "+x"}) {
            const tidy::CleanedLine r = cleaner.Clean(local + "@example.com");
            EXPECT_FALSE(r.kept) << local;
            EXPECT_TRUE(r.Has(CleanReason::Role)) << local;
        }
    }
}

// ---- the disposable list ----

TEST(ShippedDisposable, EveryDomainIsInNormalFormSortedAndOnce) {
    const std::string_view text = tidy::ShippedDisposableText();
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n');
    EXPECT_FALSE(tidy::ShippedDisposableVersion().empty());
    tidy::TLineCleaner cleaner;
    std::string_view previous;
    std::size_t lines = 0, invalid = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::string_view domain = text.substr(start, end - start);
        start = end + 1;
        ++lines;
        EXPECT_LT(previous, domain) << "not sorted or twice: " << domain;
        previous = domain;
        // Its addresses stay as they are, or are no addresses at all (an
        // entry that IDNA2008 refuses can never match).
        const tidy::CleanedLine r = cleaner.Clean("a@" + std::string(domain));
        if (!r.kept) {
            EXPECT_EQ(Joined(r.reasons), "invalid:domain") << domain;
            ++invalid;
        } else {
            EXPECT_EQ(r.reasons, 0u) << domain << ": " << Joined(r.reasons);
        }
    }
    EXPECT_LT(invalid, lines / 100);
    // A mail provider on the list is left out of the set.
    std::size_t providersListed = 0;
    for (std::string_view p : tidy::MailProviders()) {
        providersListed += text.find("\n" + std::string(p) + "\n") != std::string_view::npos;
        EXPECT_FALSE(tidy::ShippedDisposableDomains().Covers(p)) << p;
    }
    EXPECT_EQ(tidy::ShippedDisposableDomains().Size(), lines - providersListed);
    EXPECT_TRUE(tidy::ShippedDisposableDomains().Contains("mailinator.com"));
}

TEST(DomainSet, OwnListInNormalFormCoversTheDomainsBelow) {
    const tidy::TDomainSet set = tidy::TDomainSet::FromList(
        "# one's own\r\n"
        "  Throwaway.Example  \n"
        "\n"
        "*.wild.example\n"
        "@at.example.\n"
        "bücher.example\n"
        "not a domain\n"
        "single\n");
    EXPECT_EQ(set.Size(), 4u);
    EXPECT_TRUE(set.Contains("throwaway.example"));
    EXPECT_TRUE(set.Covers("throwaway.example"));
    EXPECT_TRUE(set.Covers("x.y.throwaway.example"));
    EXPECT_TRUE(set.Covers("wild.example"));
    EXPECT_TRUE(set.Covers("a.wild.example"));
    EXPECT_TRUE(set.Covers("at.example"));
    EXPECT_TRUE(set.Covers("xn--bcher-kva.example"));
    EXPECT_FALSE(set.Covers("example"));
    EXPECT_FALSE(set.Covers("nothrowaway.example"));
    EXPECT_FALSE(set.Covers("throwaway.example.org"));
    EXPECT_FALSE(set.Contains("x.throwaway.example"));

    tidy::CleanOptions options;
    options.ownDisposable = &set;
    tidy::TLineCleaner cleaner(options);
    EXPECT_FALSE(cleaner.Clean("a@Sub.Throwaway.Example").kept);
    EXPECT_TRUE(cleaner.Clean("a@mailinator.com").kept);  // the shipped list is not asked
}

TEST(DomainSet, EmptyAndMovedSets) {
    const tidy::TDomainSet empty;
    EXPECT_FALSE(empty.Covers("example.com"));
    tidy::TDomainSet small = tidy::TDomainSet::FromList("x.example\n");  // a text short enough to sit inside a string
    const tidy::TDomainSet moved = std::move(small);
    EXPECT_TRUE(moved.Covers("a.x.example"));
}

}  // namespace
