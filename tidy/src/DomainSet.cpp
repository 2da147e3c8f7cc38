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

inline std::uint64_t Load8(const char* p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Eight bytes at a time; the last eight overlap those before them.
std::uint64_t HashOf(std::string_view domain) noexcept {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    const char* p = domain.data();
    std::size_t n = domain.size();
    std::uint64_t h = (n + 1) * 0xC2B2AE3D27D4EB4Full;
    if (n >= 8) {
        for (; n > 8; p += 8, n -= 8) {
            h = (h ^ Load8(p)) * kMul;
            h ^= h >> 32;
        }
        h = (h ^ (Load8(p + n - 8) >> (8 * (8 - n)))) * kMul;
    } else if (n > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * kMul;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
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
    filter_.Size(lines);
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
    filter_.Add(h);
    ++count_;
}

bool TDomainSet::Find(std::string_view domain, std::uint64_t h) const noexcept {
    if (slots_.empty()) return false;
    if (!filter_.MayHold(h)) return false;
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

void TDomainSet::Prefetch(std::string_view domain) const noexcept {
    if (count_ == 0) return;
    filter_.Prefetch(HashOf(domain));
}

bool TDomainSet::Covers(std::string_view domain) const noexcept {
    if (count_ == 0) return false;
    // The domain, then each domain it lies under but the top-level label.
    for (std::size_t start = 0;;) {
        const std::string_view part = domain.substr(start);
        const std::size_t dot = part.find('.');
        if (dot == std::string_view::npos) return false;
        if (Find(part, HashOf(part))) return true;
        start += dot + 1;
    }
}

}  // namespace tidy
