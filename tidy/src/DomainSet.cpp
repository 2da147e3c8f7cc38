// A set of domains that covers the domains below its own (Clean.h).
#include <algorithm>
#include <bit>
#include <cstring>

#include "CleanDomain.h"
#include "quillon/core/Errors.h"
#include "quillon/core/LineScan.h"
#include "quillon/tidy/Clean.h"

namespace tidy {

namespace {

constexpr std::uint64_t kBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;

// FNV-1a over the bytes from the last to the first, so that one pass from
// the end of a domain gives the hash of each domain it lies under on the
// way (the part after each dot).
inline std::uint64_t Step(std::uint64_t h, char c) noexcept { return (h ^ static_cast<unsigned char>(c)) * kPrime; }

std::uint64_t HashOf(std::string_view domain) noexcept {
    std::uint64_t h = kBasis;
    for (std::size_t i = domain.size(); i > 0; --i) h = Step(h, domain[i - 1]);
    return h;
}

// The slot to start from: the high bits after a multiply, which mixes the
// low bytes of FNV into them.
inline std::uint64_t Home(std::uint64_t h) noexcept { return (h * 0x9E3779B97F4A7C15ull) >> 20; }

// A slot: where the domain starts in the text, + 1, in the low 40 bits (0:
// empty), and 24 bits of its hash above them, so that most other domains
// are told apart without reading the text.
constexpr unsigned kOffsetBits = 40;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
inline std::uint64_t Tag(std::uint64_t h) noexcept { return (h >> 40) << kOffsetBits; }

}  // namespace

TDomainSet TDomainSet::FromNormalised(std::string_view text, std::span<const std::string_view> except) {
    TDomainSet set;
    set.text_ = text;
    set.Index(except);
    return set;
}

TDomainSet TDomainSet::FromList(std::span<const std::string_view> chunks, const std::atomic<bool>* cancel) {
    TDomainSet set;
    std::string buffer;
    std::uint64_t i = 0;
    for (std::string_view text : chunks) ForEachLine(text, [&](std::string_view line) {
        if (cancel && ++i % 4096 == 0 && cancel->load(std::memory_order_relaxed)) throw EAbort();
        std::size_t b = 0, e = line.size();
        while (b < e && static_cast<unsigned char>(line[b]) <= 32) ++b;
        while (e > b && static_cast<unsigned char>(line[e - 1]) <= 32) --e;
        std::string_view d = line.substr(b, e - b);
        if (d.empty() || d.front() == '#') return;
        if (d.substr(0, 2) == "*.") d.remove_prefix(2);
        else if (d.front() == '@' || d.front() == '.') d.remove_prefix(1);
        const detail::DomainForm form = detail::NormaliseDomain(d, buffer);
        if (!form.valid) return;
        set.owned_.insert(set.owned_.end(), form.text.begin(), form.text.end());
        set.owned_.push_back('\n');
    });
    set.text_ = std::string_view(set.owned_.data(), set.owned_.size());
    set.Index();
    return set;
}

void TDomainSet::Index(std::span<const std::string_view> except) {
    std::size_t lines = 0;
    for (char c : text_) lines += c == '\n';
    // At most half full: a miss mostly ends at the first slot.
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, 2 * lines));
    slots_.assign(slots, 0);
    mask_ = slots - 1;
    std::size_t start = 0;
    while (start < text_.size()) {
        std::size_t end = text_.find('\n', start);
        if (end == std::string_view::npos) end = text_.size();  // the last line without its LF
        const std::string_view domain = text_.substr(start, end - start);
        if (!domain.empty() && std::find(except.begin(), except.end(), domain) == except.end()) Insert(domain, start);
        start = end + 1;
    }
}

void TDomainSet::Insert(std::string_view domain, std::size_t offset) {
    const std::uint64_t h = HashOf(domain);
    if (Find(domain, h)) return;
    std::uint64_t i = Home(h) & mask_;
    while (slots_[i] != 0) i = (i + 1) & mask_;
    slots_[i] = Tag(h) | (offset + 1);
    ++count_;
}

bool TDomainSet::Find(std::string_view domain, std::uint64_t h) const noexcept {
    if (slots_.empty()) return false;
    const std::uint64_t tag = Tag(h);
    for (std::uint64_t i = Home(h) & mask_; slots_[i] != 0; i = (i + 1) & mask_) {
        if ((slots_[i] & ~kOffsetMask) != tag) continue;
        const std::size_t at = (slots_[i] & kOffsetMask) - 1;
        // The domain is followed by LF in the text, or by its end.
        if (text_.size() - at >= domain.size() && std::memcmp(text_.data() + at, domain.data(), domain.size()) == 0 &&
            (at + domain.size() == text_.size() || text_[at + domain.size()] == '\n'))
            return true;
    }
    return false;
}

bool TDomainSet::Contains(std::string_view domain) const noexcept { return Find(domain, HashOf(domain)); }

bool TDomainSet::Covers(std::string_view domain) const noexcept {
    if (count_ == 0) return false;
    std::uint64_t h = kBasis;
    bool inner = false;  // a dot lies after this one
    for (std::size_t i = domain.size(); i > 0; --i) {
        const char c = domain[i - 1];
        // The part after this dot: a domain this one lies under (a set
        // holds no top-level label alone).
        if (c == '.') {
            if (inner && Find(domain.substr(i), h)) return true;
            inner = true;
        }
        h = Step(h, c);
    }
    return Find(domain, h);
}

}  // namespace tidy
