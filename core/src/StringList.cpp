#include "quillon/core/StringList.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "quillon/core/Compare.h"
#include "quillon/core/Errors.h"
#include "quillon/core/FileWriter.h"
#include "quillon/core/LineScan.h"
#include "quillon/core/MappedFile.h"
#include "quillon/core/TextUtil.h"

namespace {

constexpr std::size_t kArenaChunk = 64 * 1024;
constexpr std::size_t kPrefetchAhead = 16;  // lines
const char kEmpty[1] = {0};

std::uint32_t CheckedLength(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max())
        throw EStringListError("Line too long (" + IntToStr(static_cast<std::int64_t>(n)) + " bytes)");
    return static_cast<std::uint32_t>(n);
}

std::string_view WholeLine(std::string_view line) { return line; }

}  // namespace

TStringList::TStringList() = default;
TStringList::~TStringList() = default;
TStringList::TStringList(const TStringList& other)
    : lines_(other.lines_), blocks_(other.blocks_), sorted_(other.sorted_), duplicates_(other.duplicates_) {}
TStringList& TStringList::operator=(const TStringList& other) {
    if (this != &other) {
        lines_ = other.lines_;
        blocks_ = other.blocks_;
        arenaCur_ = nullptr;
        arenaLeft_ = 0;
        sorted_ = other.sorted_;
        duplicates_ = other.duplicates_;
    }
    return *this;
}
// A moved-from list is empty and must not keep writing into the arena
// chunk that now belongs to the other list.
TStringList::TStringList(TStringList&& other) noexcept
    : lines_(std::move(other.lines_)), blocks_(std::move(other.blocks_)), arenaCur_(other.arenaCur_),
      arenaLeft_(other.arenaLeft_), sorted_(other.sorted_), duplicates_(other.duplicates_) {
    other.Clear();
}
TStringList& TStringList::operator=(TStringList&& other) noexcept {
    if (this != &other) {
        lines_ = std::move(other.lines_);
        blocks_ = std::move(other.blocks_);
        arenaCur_ = other.arenaCur_;
        arenaLeft_ = other.arenaLeft_;
        sorted_ = other.sorted_;
        duplicates_ = other.duplicates_;
        other.Clear();
    }
    return *this;
}

void TStringList::CheckIndex(std::ptrdiff_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= lines_.size())
        throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}

std::string_view TStringList::Get(std::ptrdiff_t index) const {
    CheckIndex(index);
    return lines_[static_cast<std::size_t>(index)].View();
}

std::int32_t TStringList::Tag(std::ptrdiff_t index) const {
    CheckIndex(index);
    return lines_[static_cast<std::size_t>(index)].tag;
}

const char* TStringList::Store(std::string_view text) {
    if (text.empty()) return kEmpty;
    if (text.size() > arenaLeft_) {
        const std::size_t size = std::max(kArenaChunk, text.size());
        std::shared_ptr<char[]> chunk(new char[size]);
        arenaCur_ = chunk.get();
        arenaLeft_ = size;
        blocks_.push_back(std::shared_ptr<const void>(chunk, chunk.get()));
    }
    char* p = arenaCur_;
    std::memcpy(p, text.data(), text.size());
    arenaCur_ += text.size();
    arenaLeft_ -= text.size();
    return p;
}

void TStringList::KeepAlive(std::shared_ptr<const void> block) { blocks_.push_back(std::move(block)); }

void TStringList::AppendView(std::string_view text, std::int32_t tag) {
    lines_.push_back(Line{text.empty() ? kEmpty : text.data(), CheckedLength(text.size()), tag});
}

void TStringList::InsertAt(std::size_t index, std::string_view text, std::int32_t tag) {
    const std::uint32_t len = CheckedLength(text.size());
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), Line{text.data(), len, tag});
}

bool TStringList::Find(std::string_view text, std::ptrdiff_t& index) const {
    bool found = false;
    std::ptrdiff_t lo = 0, hi = static_cast<std::ptrdiff_t>(lines_.size()) - 1;
    while (lo <= hi) {
        const std::ptrdiff_t mid = (lo + hi) >> 1;
        const int c = cmp::CompareText(lines_[static_cast<std::size_t>(mid)].View(), text);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (duplicates_ != TDuplicates::dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

bool TStringList::SortedPlace(std::string_view text, std::ptrdiff_t& index) const {
    // A line above the last one goes at the end, which is where the search
    // would end; checking that first makes adding ascending lines cheap.
    if (lines_.empty() || cmp::CompareText(lines_.back().View(), text) < 0) {
        index = static_cast<std::ptrdiff_t>(lines_.size());
        return true;
    }
    if (Find(text, index)) {
        if (duplicates_ == TDuplicates::dupIgnore) return false;
        if (duplicates_ == TDuplicates::dupError) throw EStringListError("String list does not allow duplicates");
    }
    return true;
}

// Adds a line whose bytes are already owned by the list.
void TStringList::AddView(std::string_view text) {
    if (!sorted_) {
        AppendView(text, 0);
        return;
    }
    std::ptrdiff_t index = 0;
    if (SortedPlace(text, index)) InsertAt(static_cast<std::size_t>(index), text.empty() ? std::string_view(kEmpty, 0) : text, 0);
}

std::ptrdiff_t TStringList::AddWithTag(std::string_view text, std::int32_t tag) {
    CheckedLength(text.size());
    if (!sorted_) {
        const auto index = static_cast<std::ptrdiff_t>(lines_.size());
        AppendView(std::string_view(Store(text), text.size()), tag);
        return index;
    }
    // Look first, so that a refused line costs no arena bytes.
    std::ptrdiff_t index = 0;
    if (!SortedPlace(text, index)) return index;
    InsertAt(static_cast<std::size_t>(index), std::string_view(Store(text), text.size()), tag);
    return index;
}

void TStringList::Put(std::ptrdiff_t index, std::string_view text) {
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(index);
    Line& line = lines_[static_cast<std::size_t>(index)];
    const std::uint32_t len = CheckedLength(text.size());
    line.data = Store(text);
    line.len = len;
}

void TStringList::Delete(std::ptrdiff_t index) {
    CheckIndex(index);
    lines_.erase(lines_.begin() + index);
}

void TStringList::Clear() noexcept {
    lines_.clear();
    blocks_.clear();
    arenaCur_ = nullptr;
    arenaLeft_ = 0;
}

std::ptrdiff_t TStringList::IndexOf(std::string_view text) const {
    if (sorted_) {
        std::ptrdiff_t index = 0;
        return Find(text, index) ? index : -1;
    }
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (cmp::SameText(lines_[i].View(), text)) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

namespace {

// The sort: an in-place most-significant-byte radix sort of the records
// themselves, moving each record together with an 8-byte key that holds
// the folded bytes of its sort key from `depth` on. Sorting works on the
// keys alone for 8 bytes before they are refilled from the lines, so the
// lines' bytes are read once per 8 bytes of shared prefix; short ranges
// finish with an insertion sort. Extra memory: the keys, 8 bytes a line.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;

// A..Z to a..z in each of 8 bytes.
inline std::uint64_t Fold8(std::uint64_t x) noexcept {
    const std::uint64_t low = x & (0x7F * kOnes);
    const std::uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
    const std::uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t upper = atLeastA & ~aboveZ & ~x & (0x80 * kOnes);
    return x | (upper >> 2);
}

// The folded bytes of `s` from `depth` on, big-endian, padded with zeros.
inline std::uint64_t KeyBytes(std::string_view s, std::size_t depth) noexcept {
    if (depth >= s.size()) return 0;
    std::uint64_t v = 0;
    const std::size_t n = s.size() - depth;
    if (n >= 8) {
        std::memcpy(&v, s.data() + depth, 8);
    } else {
        unsigned char buf[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        std::memcpy(buf, s.data() + depth, n);
        std::memcpy(&v, buf, 8);
    }
    return __builtin_bswap64(Fold8(v));
}

class RecordSorter {
public:
    RecordSorter(TStringList::Line* lines, std::uint64_t* keys, TStringList::KeyFn key)
        : lines_(lines), keys_(keys), key_(key) {}

    void Run(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) keys_[i] = KeyBytes(KeyOf(lines_[i]), 0);
        std::vector<Range> todo{{0, n, 0, 0}};
        while (!todo.empty()) {
            const Range r = todo.back();
            todo.pop_back();
            SortRange(r, todo);
        }
        ResolveTies();
    }

private:
    using Line = TStringList::Line;
    // Every line of [a, b) agrees, folded and padded with zeros, on the
    // bytes before depth + byte; the keys hold the bytes from `depth` on.
    struct Range {
        std::size_t a, b, depth;
        unsigned byte;
    };
    // Runs of equal keys in finished short ranges; their order needs the
    // lines' bytes. They wait in batches, so that the lines of the next runs
    // are fetched from memory while a run is sorted.
    struct Tie {
        std::size_t a, b, depth;
    };
    static constexpr std::size_t kSmall = 24;
    static constexpr std::size_t kTieBatch = 512;
    static constexpr std::size_t kTieAhead = 8;

    std::string_view KeyOf(const Line& l) const { return key_(l.View()); }

    void SortRange(Range r, std::vector<Range>& todo) {
        std::size_t a = r.a, depth = r.depth;
        const std::size_t b = r.b;
        unsigned byte = r.byte;
        for (;;) {
            if (b - a <= kSmall) {
                InsertionSort(a, b, depth);
                return;
            }
            if (byte == 8) {
                depth += 8;
                byte = 0;
                for (std::size_t i = a; i < b; ++i) {
                    if (i + kPrefetchAhead < b) __builtin_prefetch(lines_[i + kPrefetchAhead].data + depth);
                    keys_[i] = KeyBytes(KeyOf(lines_[i]), depth);
                }
            }
            const unsigned shift = 56 - 8 * byte;
            std::size_t count[256] = {};
            for (std::size_t i = a; i < b; ++i) ++count[(keys_[i] >> shift) & 0xFF];
            const unsigned first = (keys_[a] >> shift) & 0xFF;
            if (count[first] == b - a) {  // one byte value: nothing moves
                if (first == 0) a = SplitEnded(a, b, depth + byte);
                ++byte;
                continue;
            }
            Distribute(a, b, shift, count);
            std::size_t pos = a;
            for (unsigned d = 0; d < 256; ++d) {
                std::size_t start = pos;
                pos += count[d];
                if (d == 0 && count[d] > 1) start = SplitEnded(start, pos, depth + byte);
                if (pos - start > 1) todo.push_back({start, pos, depth, byte + 1});
            }
            return;
        }
    }

    // American flag sort of [a, b) by the key byte at `shift`.
    void Distribute(std::size_t a, std::size_t b, unsigned shift, const std::size_t* count) {
        std::size_t head[256], tail[256];
        std::size_t pos = a;
        for (unsigned d = 0; d < 256; ++d) {
            head[d] = pos;
            pos += count[d];
            tail[d] = pos;
        }
        (void)b;
        for (unsigned d = 0; d < 256; ++d) {
            while (head[d] < tail[d]) {
                std::uint64_t k = keys_[head[d]];
                unsigned dk = (k >> shift) & 0xFF;
                if (dk == d) {
                    ++head[d];
                    continue;
                }
                Line l = lines_[head[d]];
                do {
                    const std::size_t h = head[dk]++;
                    std::swap(k, keys_[h]);
                    std::swap(l, lines_[h]);
                    dk = (k >> shift) & 0xFF;
                } while (dk != d);
                keys_[head[d]] = k;
                lines_[head[d]] = l;
                ++head[d];
            }
        }
    }

    // Lines of [a, b) whose zero byte at `at` is padding end exactly there
    // (a shorter one would have been split off at its own end): they are
    // equal and go first. Returns where the lines that go on begin.
    std::size_t SplitEnded(std::size_t a, std::size_t b, std::size_t at) {
        std::size_t mid = a;
        for (std::size_t i = a; i < b; ++i) {
            if (KeyOf(lines_[i]).size() > at) continue;
            std::swap(keys_[i], keys_[mid]);
            std::swap(lines_[i], lines_[mid]);
            ++mid;
        }
        return mid;
    }

    // Lines whose keys agree, zero-padded, up to depth + 8: compare on from
    // where the shorter one may end.
    bool Less(const Line& x, const Line& y, std::size_t depth) const {
        const std::string_view sx = KeyOf(x), sy = KeyOf(y);
        const std::size_t from = std::min({depth + 8, sx.size(), sy.size()});
        return cmp::CompareText(sx.substr(from), sy.substr(from)) < 0;
    }

    // Sorts a short range by its keys; runs of equal keys are left for
    // ResolveTies().
    void InsertionSort(std::size_t a, std::size_t b, std::size_t depth) {
        for (std::size_t i = a + 1; i < b; ++i) {
            const std::uint64_t k = keys_[i];
            const Line l = lines_[i];
            std::size_t j = i;
            while (j > a && k < keys_[j - 1]) {
                keys_[j] = keys_[j - 1];
                lines_[j] = lines_[j - 1];
                --j;
            }
            keys_[j] = k;
            lines_[j] = l;
        }
        for (std::size_t s = a; s < b;) {
            std::size_t e = s + 1;
            while (e < b && keys_[e] == keys_[s]) ++e;
            if (e - s > 1) {
                ties_.push_back({s, e, depth});
                if (ties_.size() == kTieBatch) ResolveTies();
            }
            s = e;
        }
    }

    void Prefetch(const Tie& t) const {
        for (std::size_t i = t.a; i < t.b; ++i) {
            __builtin_prefetch(lines_[i].data);
            if (lines_[i].len > 0) __builtin_prefetch(lines_[i].data + lines_[i].len - 1);
        }
    }

    void ResolveTies() {
        const std::size_t n = ties_.size();
        for (std::size_t t = 0; t < n && t < kTieAhead; ++t) Prefetch(ties_[t]);
        for (std::size_t t = 0; t < n; ++t) {
            if (t + kTieAhead < n) Prefetch(ties_[t + kTieAhead]);
            const Tie& tie = ties_[t];
            for (std::size_t i = tie.a + 1; i < tie.b; ++i) {
                const Line l = lines_[i];
                std::size_t j = i;
                while (j > tie.a && Less(l, lines_[j - 1], tie.depth)) {
                    lines_[j] = lines_[j - 1];
                    --j;
                }
                lines_[j] = l;
            }
        }
        ties_.clear();
    }

    Line* lines_;
    std::uint64_t* keys_;
    TStringList::KeyFn key_;
    std::vector<Tie> ties_;
};

}  // namespace

void TStringList::SortRecords(KeyFn key) {
    if (lines_.size() < 2) return;
    std::vector<std::uint64_t> keys(lines_.size());
    RecordSorter(lines_.data(), keys.data(), key).Run(lines_.size());
}

void TStringList::Sort() {
    if (sorted_ || lines_.size() < 2) return;
    SortRecords(&WholeLine);
}

void TStringList::SortByKey(KeyFn key) {
    if (sorted_) return;
    SortRecords(key);
}

void TStringList::SetSorted(bool on) {
    if (on == sorted_) return;
    if (on) Sort();
    sorted_ = on;
}

std::string TStringList::Text() const {
    std::size_t total = 0;
    for (const Line& l : lines_) total += l.len + 2;
    std::string r;
    r.reserve(total);
    const std::size_t n = lines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kPrefetchAhead < n) __builtin_prefetch(lines_[i + kPrefetchAhead].data);
        r.append(lines_[i].data, lines_[i].len);
        r.append("\r\n", 2);
    }
    return r;
}

namespace {

// Room for `more` records; a file whose records cannot be held is refused
// with a clear error instead of running the machine out of memory.
void GrowFor(TStringList::Records& lines, std::size_t more, const std::string& path) {
    static const std::size_t physical =
        static_cast<std::size_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t need = lines.size() + more;
    if (need <= lines.capacity()) return;
    if (physical > 0 && need > physical / sizeof(TStringList::Line)) throw EFOpenError(path, ENOMEM);
    try {
        // Exact for a first load; grows geometrically when files are appended.
        lines.reserve(std::max(need, lines.capacity() + lines.capacity() / 2));
    } catch (const std::bad_alloc&) {
        try {
            lines.reserve(need);
        } catch (const std::bad_alloc&) {
            throw EFOpenError(path, ENOMEM);
        }
    }
}

std::size_t CountLines(std::string_view bytes) {
    std::size_t count = 0;
    ForEachLine(bytes, [&](std::string_view) { ++count; });
    return count;
}

std::shared_ptr<TMappedFile> MapFile(const std::string& path) {
    try {
        return std::make_shared<TMappedFile>(path);
    } catch (const std::bad_alloc&) {
        throw EFOpenError(path, ENOMEM);
    }
}

}  // namespace

void TStringList::AddLinesOf(std::string_view bytes) {
    ForEachLine(bytes, [&](std::string_view line) { AddView(line); });
}

void TStringList::SetText(std::string_view text) {
    // Copied before clearing: the text may view this list's own bytes.
    std::shared_ptr<char[]> chunk;
    if (!text.empty()) {
        chunk.reset(new char[text.size()]);
        std::memcpy(chunk.get(), text.data(), text.size());
    }
    Clear();
    if (!chunk) return;
    blocks_.push_back(std::shared_ptr<const void>(chunk, chunk.get()));
    const std::string_view bytes(chunk.get(), text.size());
    if (!sorted_) lines_.reserve(CountLines(bytes));
    AddLinesOf(bytes);
}

void TStringList::LoadFromFile(const std::string& path) {
    auto file = MapFile(path);  // throws before the list changes
    Records fresh;
    if (!sorted_) GrowFor(fresh, CountLines(file->Bytes()), path);
    Clear();
    lines_.swap(fresh);
    blocks_.push_back(file);
    AddLinesOf(file->Bytes());
}

void TStringList::AppendFromFile(const std::string& path) {
    auto file = MapFile(path);
    if (!sorted_) GrowFor(lines_, CountLines(file->Bytes()), path);
    blocks_.push_back(file);
    AddLinesOf(file->Bytes());
}

void TStringList::SaveToFile(const std::string& path) const {
    TFileWriter out(path);
    const std::size_t n = lines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // After a sort the lines' bytes lie all over the file: ask for them
        // a few lines ahead so that the reads overlap.
        if (i + kPrefetchAhead < n) __builtin_prefetch(lines_[i + kPrefetchAhead].data);
        out.WriteLine(lines_[i].View());
    }
    out.Commit();
}

namespace {
bool NeedsQuotes(std::string_view s) {
    for (unsigned char c : s)
        if ((c >= 1 && c <= 32) || c == '"' || c == ',') return true;
    return false;
}
}  // namespace

std::string TStringList::CommaText() const {
    if (lines_.size() == 1 && lines_[0].len == 0) return "\"\"";
    std::string r;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) r += ',';
        const std::string_view s = lines_[i].View();
        if (!NeedsQuotes(s)) {
            r += s;
            continue;
        }
        r += '"';
        for (char c : s) {
            if (c == '"') r += '"';
            r += c;
        }
        r += '"';
    }
    return r;
}

void TStringList::SetCommaText(std::string_view source) {
    const std::string copy(source);  // the text may view this list's own bytes
    const std::string_view text(copy);
    Clear();
    auto blank = [](char c) { return c >= 1 && c <= 32; };
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n && blank(text[p])) ++p;
    std::string item;
    while (p < n) {
        item.clear();
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const std::size_t start = p;
            while (p < n && !blank(text[p]) && text[p] != ',') ++p;
            item.assign(text.substr(start, p - start));
        }
        Add(item);
        while (p < n && blank(text[p])) ++p;
        if (p < n && text[p] == ',') {
            if (p + 1 == n) Add("");
            ++p;
            while (p < n && blank(text[p])) ++p;
        }
    }
}

namespace {
// Index of the first line "name=..." (name compared as lines are), or -1.
std::ptrdiff_t IndexOfNameIn(const TStringList::Records& lines, std::string_view name) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view s = lines[i].View();
        const std::size_t eq = s.find('=');
        if (eq != std::string_view::npos && cmp::SameText(s.substr(0, eq), name))
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}
}  // namespace

std::string TStringList::Value(std::string_view name) const {
    const std::ptrdiff_t i = IndexOfNameIn(lines_, name);
    if (i < 0) return std::string();
    return std::string(lines_[static_cast<std::size_t>(i)].View().substr(name.size() + 1));
}

void TStringList::SetValue(std::string_view name, std::string_view value) {
    const std::ptrdiff_t i = IndexOfNameIn(lines_, name);
    if (value.empty()) {
        if (i >= 0) Delete(i);
        return;
    }
    std::string line(name);
    line += '=';
    line += value;
    if (i >= 0)
        Put(i, line);
    else
        Add(line);
}

void TStringList::Assign(const TStringList& source) {
    if (&source == this) return;
    if (!sorted_) {
        lines_ = source.lines_;
        blocks_ = source.blocks_;
        arenaCur_ = nullptr;
        arenaLeft_ = 0;
        return;
    }
    const auto sourceLines = source.lines_;
    const auto sourceBlocks = source.blocks_;
    Clear();
    blocks_ = sourceBlocks;
    for (const Line& l : sourceLines) {
        std::ptrdiff_t index = 0;
        if (SortedPlace(l.View(), index)) InsertAt(static_cast<std::size_t>(index), l.View(), l.tag);
    }
}

void TStringList::AppendList(const TStringList& other) {
    const Records copy = &other == this ? lines_ : Records();
    const Records& source = &other == this ? copy : other.lines_;
    if (&other != this) blocks_.insert(blocks_.end(), other.blocks_.begin(), other.blocks_.end());
    if (!sorted_) {
        lines_.insert(lines_.end(), source.begin(), source.end());
        return;
    }
    // In sorted mode each line is placed, and the policy applies, as when added.
    for (const Line& l : source) {
        std::ptrdiff_t index = 0;
        if (SortedPlace(l.View(), index)) InsertAt(static_cast<std::size_t>(index), l.View(), l.tag);
    }
}

void TStringList::Compact(const std::vector<bool>& keep) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (i < keep.size() && keep[i]) lines_[out++] = lines_[i];
    lines_.resize(out);
}

void TStringList::RemoveAdjacentDuplicates() {
    const std::size_t n = lines_.size();
    if (n < 2) return;
    std::size_t out = 1;
    for (std::size_t i = 1; i < n; ++i) {
        if (i + kPrefetchAhead < n) __builtin_prefetch(lines_[i + kPrefetchAhead].data);
        if (!cmp::SameText(lines_[out - 1].View(), lines_[i].View())) lines_[out++] = lines_[i];
    }
    lines_.resize(out);
}
