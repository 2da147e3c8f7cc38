/*
 * Keeps a list of text lines as small records (pointer, length, tag) that point into byte blocks
 * held by shared pointers, so sorting, inserting and copying lists move records and leave the text
 * where it is. Text comes in either copied into an arena chunk by Store or as views into a block
 * that was loaded whole; the block must be in blocks_ for as long as a record points into it.
 * While sorted_ is on, added lines pass through SortedPlace, which finds their position and
 * applies the duplicates policy, and Find relies on that order for its binary search.
 */
#include "quillon/core/StringList.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "RecordSort.h"
#include "quillon/core/Compare.h"
#include "quillon/core/Errors.h"
#include "quillon/core/FileWriter.h"
#include "quillon/core/LineScan.h"
#include "quillon/core/TextReader.h"
#include "quillon/core/TextUtil.h"

namespace {

constexpr std::size_t kArenaChunk = 64 * 1024;
constexpr std::size_t kPrefetchAhead = 16;  // lines
constexpr std::size_t kDistributeAhead = 8;  // records
// Empty lines point here instead of into a block: their data pointer is not null and they take no
// arena bytes.
const char kEmpty[1] = {0};

// A record holds its length in 32 bits. Without this check a line of 4294967296 bytes would be
// stored with length 0.
std::uint32_t CheckedLength(std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max())
        throw EStringListError("Line too long (" + IntToStr(static_cast<std::int64_t>(n)) + " bytes)");
    return static_cast<std::uint32_t>(n);
}

}  // namespace

TStringList::TStringList() = default;
TStringList::~TStringList() = default;
// The copy shares the text blocks but not the arena position: two lists filling the free rest of
// the same chunk would overwrite each other's lines.
TStringList::TStringList(const TStringList& other)
    : lines_(other.lines_), blocks_(other.blocks_), sorted_(other.sorted_), duplicates_(other.duplicates_) {}
TStringList& TStringList::operator=(const TStringList& other) {
    if (this != &other) {
        lines_ = other.lines_;
        blocks_ = other.blocks_;
        // The old chunk may have gone with the old blocks_, and the other list may still be
        // filling its own, so the next Store starts a new one.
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

// The view points into a block, not into the record, so it survives adding, sorting and deleting
// lines. It ends when the list lets go of its blocks, as in Clear.
std::string_view TStringList::Get(std::ptrdiff_t index) const {
    CheckIndex(index);
    return lines_[static_cast<std::size_t>(index)].View();
}

std::int32_t TStringList::Tag(std::ptrdiff_t index) const {
    CheckIndex(index);
    return lines_[static_cast<std::size_t>(index)].tag;
}

// Copies the text into the current chunk, or into a new one when it does not fit; the unused rest
// of the old chunk is then given up. A text of 100000 bytes gets a chunk of exactly that size,
// leaving arenaLeft_ at 0. Existing chunks are not moved or freed, so text may view this list's
// own bytes.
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

// For a caller that adds views: the list shares ownership of the block the views point into.
void TStringList::KeepAlive(std::shared_ptr<const void> block) { blocks_.push_back(std::move(block)); }

// Appends at the end without looking at sorted_, so AddView and AddWithTag call it only when that
// flag is off. The bytes must already be kept alive by the list.
void TStringList::AppendView(std::string_view text, std::int32_t tag) {
    lines_.push_back(Line{text.empty() ? kEmpty : text.data(), CheckedLength(text.size()), tag});
}

// Stores the pointer as given and does not check index: callers pass a place from SortedPlace and
// text whose bytes the list holds.
void TStringList::InsertAt(std::size_t index, std::string_view text, std::int32_t tag) {
    const std::uint32_t len = CheckedLength(text.size());
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), Line{text.data(), len, tag});
}

// Binary search; index becomes the place of an equal line or, with none, the place where text
// would be inserted. In a, b, b, b, c the search for b meets index 2 first. With dupAccept it goes
// on to the left and ends at 1, the first of the equal lines.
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
                // With lo = mid and hi = mid - 1 the loop ends here: where duplicates are not
                // accepted, one equal line is enough.
                if (duplicates_ != TDuplicates::dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

// Returns false when the line is to be left out; index then names the equal line already there. An
// accepted duplicate goes before its equals, as Find gives the first of them.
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
    // InsertAt takes the pointer as it is, so the empty line gets kEmpty here, as AppendView does
    // for itself.
    if (SortedPlace(text, index)) InsertAt(static_cast<std::size_t>(index), text.empty() ? std::string_view(kEmpty, 0) : text, 0);
}

std::ptrdiff_t TStringList::AddWithTag(std::string_view text, std::int32_t tag) {
    // Checked ahead of Store, so that a line too long is refused before it is copied.
    CheckedLength(text.size());
    if (!sorted_) {
        const auto index = static_cast<std::ptrdiff_t>(lines_.size());
        AppendView(std::string_view(Store(text), text.size()), tag);
        return index;
    }
    // Look first, so that a refused line costs no arena bytes.
    std::ptrdiff_t index = 0;
    // For an ignored duplicate the caller gets the index of the line already there, whose tag
    // stays as it was.
    if (!SortedPlace(text, index)) return index;
    InsertAt(static_cast<std::size_t>(index), std::string_view(Store(text), text.size()), tag);
    return index;
}

// A replaced line could break the order that Find needs, hence the refusal on a sorted list. The
// tag is kept, and the old bytes stay in their block until the list drops it.
void TStringList::Put(std::ptrdiff_t index, std::string_view text) {
    if (sorted_) throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(index);
    Line& line = lines_[static_cast<std::size_t>(index)];
    // Taken before the record is touched: a length that is refused leaves the line unchanged.
    const std::uint32_t len = CheckedLength(text.size());
    line.data = Store(text);
    line.len = len;
}

void TStringList::Delete(std::ptrdiff_t index) {
    CheckIndex(index);
    lines_.erase(lines_.begin() + index);
}

// Ends all views into blocks that no other list shares. The arena position must be reset along
// with the blocks, or Store would write into a freed chunk. sorted_ and duplicates_ stay as set.
void TStringList::Clear() noexcept {
    lines_.clear();
    blocks_.clear();
    arenaCur_ = nullptr;
    arenaLeft_ = 0;
}

// On a sorted list that does not accept duplicates this may be any of several equal lines, not the
// first; an unsorted list is searched from the front.
std::ptrdiff_t TStringList::IndexOf(std::string_view text) const {
    if (sorted_) {
        std::ptrdiff_t index = 0;
        return Find(text, index) ? index : -1;
    }
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (cmp::SameText(lines_[i].View(), text)) return static_cast<std::ptrdiff_t>(i);
    return -1;
}


void TStringList::Sort(const std::atomic<bool>* abort) {
    if (sorted_) return;
    SortLineRecords(lines_.data(), lines_.size(), &WholeLine, abort);
}

// A sorted list is left alone without an error: ordering it by another key would break the
// whole-line order its searches depend on.
void TStringList::SortByKey(KeyFn key, const std::atomic<bool>* abort) {
    if (sorted_) return;
    SortLineRecords(lines_.data(), lines_.size(), key, abort);
}

// Sorts lines [first, last) and leaves the others in place. last is cut to the list's size, an
// empty range does nothing, and keys, when given, needs room for last - first entries.
void TStringList::SortRange(std::size_t first, std::size_t last, KeyFn key, const std::atomic<bool>* abort,
                            TEqualOrder equal, std::uint64_t* keys, std::atomic<std::uint64_t>* placed) {
    if (last > lines_.size()) last = lines_.size();
    if (first >= last) return;
    SortLineRecords(lines_.data() + first, last - first, key, abort, equal, keys, placed);
}

void TStringList::Distribute(std::span<std::uint8_t> pieceOf, const std::vector<std::size_t>& ends,
                             const std::atomic<bool>* abort) {
    const std::size_t n = lines_.size();
    std::vector<std::size_t> head(ends.size());
    for (std::size_t p = 1; p < ends.size(); ++p) head[p] = ends[p - 1];
    // The flag is read once some 65536 lines were put in place, between
    // two cycles of moves, where no line is held outside the list.
    std::size_t moved = 0;
    for (std::size_t p = 0; p < ends.size(); ++p) {
        while (head[p] < ends[p]) {
            if (++moved >= (std::size_t{1} << 16)) {
                moved = 0;
                if (abort && abort->load(std::memory_order_relaxed)) throw EAbort();
            }
            const std::size_t i = head[p];
            // Piece numbers are single bytes, so there can be at most 256 pieces.
            std::uint8_t d = pieceOf[i];
            if (d == p) {
                ++head[p];
                continue;
            }
            Line l = lines_[i];
            do {  // the line goes to its piece, the one there comes along
                const std::size_t h = head[d]++;
                // Each piece fills from its front: the slots it fills next
                // come into the cache meanwhile.
                if (h + kDistributeAhead * 4 < n) {
                    // The test above, h + 32 < n, keeps both prefetched elements inside their
                    // arrays.
                    __builtin_prefetch(&lines_[h + kDistributeAhead], 1);
                    __builtin_prefetch(&pieceOf[h + kDistributeAhead * 4], 1);
                }
                std::swap(l, lines_[h]);
                // The piece numbers travel with their lines, so after an abort pieceOf still
                // matches the list.
                std::swap(d, pieceOf[h]);
                ++moved;
            } while (d != p);
            lines_[i] = l;
            pieceOf[i] = d;
            ++head[p];
        }
    }
}

void TStringList::SetSorted(bool on) {
    if (on == sorted_) return;
    // Sorted before the flag is set, because Sort returns at once when it is on. If sorting
    // throws, the list stays an unsorted one. Duplicates already present are not removed.
    if (on) Sort();
    sorted_ = on;
}

// The last line gets its line end too: "a" and "bc" give 7 bytes.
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
    // Dividing the memory size instead of multiplying need keeps the test free of overflow.
    if (physical > 0 && need > physical / sizeof(TStringList::Line)) throw EFOpenError(path, ENOMEM);
    try {
        // Exact for a first load; grows geometrically when files are appended.
        lines.reserve(std::max(need, lines.capacity() + lines.capacity() / 2));
    } catch (const std::bad_alloc&) {
        try {
            // The spare room was only for speed. With capacity 1000 and 1001 needed, 1500 were
            // asked for; now just the 1001 are.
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
    // A sorted list may drop duplicates, so the count would be no more than an upper bound there.
    if (!sorted_) lines_.reserve(CountLines(bytes));
    AddLinesOf(bytes);
}

void TStringList::LoadFromFile(const std::string& path) {
    TFileText file = ReadFileText(path);  // throws before the list changes
    Records fresh;
    // Room is made in a separate array before Clear, so that a file too large to hold also leaves
    // the old lines in place.
    if (!sorted_) GrowFor(fresh, file.lines, path);
    Clear();
    lines_.swap(fresh);
    blocks_.insert(blocks_.end(), file.blocks.begin(), file.blocks.end());
    for (std::string_view chunk : file.chunks) AddLinesOf(chunk);
}

void TStringList::AppendFromFile(const std::string& path) {
    TFileText file = ReadFileText(path);
    if (!sorted_) GrowFor(lines_, file.lines, path);
    // The blocks come first: the views added next point into them.
    blocks_.insert(blocks_.end(), file.blocks.begin(), file.blocks.end());
    for (std::string_view chunk : file.chunks) AddLinesOf(chunk);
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

// Joins the lines with commas, quoting those that hold a blank, control character, quote or comma
// and doubling inner quotes. The lines a b and c"d give "a b","c""d". A single empty line is
// written as a pair of quotes, since an empty result stands for an empty list.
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

// Reads what CommaText writes, and also takes blanks alone as separators: a b gives two items.
// Inside quotes a doubled quote stands for one, and a quote left open runs to the end of the text.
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
            // The loop ends after a final comma, so the empty item behind it is added here: "a,"
            // gives "a" and an empty line.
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

// The first equals sign splits the line, so for "Host=a=b" the value of Host is "a=b". An empty
// result means either no such line or an empty value.
std::string TStringList::Value(std::string_view name) const {
    const std::ptrdiff_t i = IndexOfNameIn(lines_, name);
    if (i < 0) return std::string();
    return std::string(lines_[static_cast<std::size_t>(i)].View().substr(name.size() + 1));
}

// An empty value deletes the line. Replacing an existing value goes through Put and so throws on a
// sorted list, while a new name is added at its sorted place.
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

// Takes over lines and tags but keeps this list's own sorted_ and duplicates_. An unsorted list
// shares the source's blocks as they are; a sorted one places line by line and, with dupError, may
// throw with part of them in.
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
    PlaceEach(sourceLines);
}

// In sorted mode each line is placed, and the policy applies, as when added.
void TStringList::PlaceEach(const Records& source) {
    for (const Line& l : source) {
        std::ptrdiff_t index = 0;
        if (SortedPlace(l.View(), index)) InsertAt(static_cast<std::size_t>(index), l.View(), l.tag);
    }
}

void TStringList::AppendList(const TStringList& other) {
    // Appending a list to itself reads from a copy, as inserting into lines_ can move the records
    // being read. Its blocks are already held and are not added again.
    const Records copy = &other == this ? lines_ : Records();
    const Records& source = &other == this ? copy : other.lines_;
    if (&other != this) blocks_.insert(blocks_.end(), other.blocks_.begin(), other.blocks_.end());
    if (!sorted_) {
        lines_.insert(lines_.end(), source.begin(), source.end());
        return;
    }
    PlaceEach(source);
}

// Keeps the first line of each run of equal ones, so equal lines must already be neighbours. With
// a, a, b, b, c the kept lines move to slots 0 to 2, out ends at 3 and the rest is cut off. After
// an abort the list still has n records, and lines already moved forward may appear twice.
void TStringList::RemoveAdjacentDuplicates(const std::atomic<bool>* abort) {
    const std::size_t n = lines_.size();
    if (n < 2) return;
    std::size_t out = 1;
    for (std::size_t i = 1; i < n; ++i) {
        // The flag is read every 65536 lines: some tenths of a millisecond.
        if ((i & 0xFFFF) == 0 && abort && abort->load(std::memory_order_relaxed)) throw EAbort();
        if (i + kPrefetchAhead < n) __builtin_prefetch(lines_[i + kPrefetchAhead].data);
        if (!cmp::SameText(lines_[out - 1].View(), lines_[i].View())) lines_[out++] = lines_[i];
    }
    lines_.resize(out);
}
