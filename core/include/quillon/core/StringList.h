#pragma once
// TStringList: an ordered list of byte-string lines, each with a 32-bit tag,
// with a sorted mode, a duplicate policy, its text-file form, its comma form
// and name=value access.
//
// Lines are views: a loaded file's lines point into the file's mapped bytes,
// lines added by text live in an arena owned by the list, so a line costs a
// 16-byte record and no heap string. Copies share the bytes.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillon/core/LineRecord.h"
#include "quillon/core/MemoryBlock.h"

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    using Line = TLineRecord;
    using Records = std::vector<Line, TBlockAllocator<Line>>;

    TStringList();
    ~TStringList();
    TStringList(const TStringList& other);
    TStringList& operator=(const TStringList& other);
    TStringList(TStringList&&) noexcept;
    TStringList& operator=(TStringList&&) noexcept;

    std::size_t Count() const noexcept { return lines_.size(); }
    bool Empty() const noexcept { return lines_.empty(); }

    // Checked access: "List index out of bounds (%d)".
    std::string_view Get(std::ptrdiff_t index) const;
    std::int32_t Tag(std::ptrdiff_t index) const;
    // Unchecked access for loops over 0..Count()-1.
    std::string_view operator[](std::size_t index) const noexcept { return lines_[index].View(); }
    const Line& Record(std::size_t index) const noexcept { return lines_[index]; }

    // Adding: appended when unsorted; placed by binary search when sorted,
    // with the duplicate policy. Returns the index where the line stands or
    // of the equal line that stopped it.
    std::ptrdiff_t Add(std::string_view text) { return AddWithTag(text, 0); }
    std::ptrdiff_t AddWithTag(std::string_view text, std::int32_t tag);
    // Appends a line whose bytes the caller keeps alive through KeepAlive(),
    // at the end also in sorted mode (the caller keeps the order then).
    void AppendView(std::string_view text, std::int32_t tag = 0);

    void Put(std::ptrdiff_t index, std::string_view text);  // tag kept
    void Delete(std::ptrdiff_t index);
    void Clear() noexcept;  // keeps the mode and the policy
    void Reserve(std::size_t lines) { lines_.reserve(lines); }
    std::size_t Capacity() const noexcept { return lines_.capacity(); }

    std::ptrdiff_t IndexOf(std::string_view text) const;
    // Sorted mode: true when found; `index` is the match or the insert place.
    bool Find(std::string_view text, std::ptrdiff_t& index) const;

    // Ascending by the line comparison, in place; lines that compare equal
    // end up in no particular order. Does nothing on a list in sorted mode.
    // When `abort` becomes true the sort stops with EAbort, the lines left
    // in some order.
    void Sort(const std::atomic<bool>* abort = nullptr);
    bool Sorted() const noexcept { return sorted_; }
    void SetSorted(bool on);
    TDuplicates Duplicates() const noexcept { return duplicates_; }
    void SetDuplicates(TDuplicates policy) noexcept { duplicates_ = policy; }

    std::string Text() const;                // every line followed by CR LF
    void SetText(std::string_view text);     // CR, LF, CR LF end lines; NUL ends the text
    // Throws EFOpenError, also when the file's lines cannot be held in
    // memory; the list is left as it was then.
    void LoadFromFile(const std::string& path);
    // Appends the file's lines at the end (unsorted lists only); the list
    // is left as it was when the file cannot be opened.
    void AppendFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;

    std::string CommaText() const;
    void SetCommaText(std::string_view text);

    std::string Value(std::string_view name) const;
    void SetValue(std::string_view name, std::string_view value);

    void Assign(const TStringList& source);  // clear, then every line with its tag

    // Bulk operations for long lists.
    template <class Pred>
    std::size_t RemoveIf(Pred remove) {  // remove(std::string_view) -> bool
        std::size_t out = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (!remove(lines_[i].View())) lines_[out++] = lines_[i];
        const std::size_t removed = lines_.size() - out;
        lines_.resize(out);
        return removed;
    }
    // On a list in ascending order: keeps the first line of each run of
    // equal lines. Equivalent to setting a sorted, duplicate-ignoring list's
    // text to its own text when no line holds a line break.
    void RemoveAdjacentDuplicates(const std::atomic<bool>* abort = nullptr);
    // Sorts by a key derived from each line (LineRecord.h).
    using KeyFn = TLineKeyFn;
    void SortByKey(KeyFn key, const std::atomic<bool>* abort = nullptr);
    // Sorts the lines [first, last) by key, whatever the sorted mode; lines
    // outside the range stay where they are, so two threads may sort two
    // ranges that do not overlap at the same time. `keys`, when given, is
    // room for last - first sort keys, which the sort takes in place of
    // memory of its own. `placed`, when given, grows by the lines of the
    // range as they reach their place, while the sort goes on (a progress
    // count, which sorts of several ranges may share).
    void SortRange(std::size_t first, std::size_t last, KeyFn key, const std::atomic<bool>* abort = nullptr,
                   TEqualOrder equal = TEqualOrder::Any, std::uint64_t* keys = nullptr,
                   std::atomic<std::uint64_t>* placed = nullptr);
    // Moves the lines into consecutive pieces, in no particular order within
    // a piece: line i belongs to piece pieceOf[i] (which moves along with
    // it), and piece p runs from ends[p - 1] (0 for p = 0) to ends[p], so
    // `ends` must follow from the counts of the pieces. When `abort` becomes
    // true it stops with EAbort, the lines left in some order.
    void Distribute(std::span<std::uint8_t> pieceOf, const std::vector<std::size_t>& ends,
                    const std::atomic<bool>* abort = nullptr);
    // Moves the lines for which pred(line) is true before the others (in no
    // particular order) and returns their count.
    template <class Pred>
    std::size_t Partition(Pred pred) {
        std::size_t mid = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (pred(lines_[i].View())) std::swap(lines_[i], lines_[mid++]);
        return mid;
    }
    // Lets edit(Line&) change each record of [first, last) in place: its
    // view, within bytes the list keeps alive, and its tag.
    template <class Edit>
    void EditRecords(std::size_t first, std::size_t last, Edit edit) {
        for (std::size_t i = first; i < last && i < lines_.size(); ++i) edit(lines_[i]);
    }
    // The key of a sort by whole lines.
    static std::string_view WholeLine(std::string_view line) noexcept { return line; }
    // Adds every line of another list with its tag, sharing its bytes:
    // appended, or in sorted mode placed as Add places them.
    void AppendList(const TStringList& other);

    // Keeps a block of bytes alive as long as this list (for AppendView).
    void KeepAlive(std::shared_ptr<const void> block);

private:
    const char* Store(std::string_view text);
    void CheckIndex(std::ptrdiff_t index) const;
    void InsertAt(std::size_t index, std::string_view text, std::int32_t tag);
    bool SortedPlace(std::string_view text, std::ptrdiff_t& index) const;
    void PlaceEach(const Records& source);
    void AddView(std::string_view text);
    void AddLinesOf(std::string_view bytes);

    Records lines_;
    std::vector<std::shared_ptr<const void>> blocks_;  // mapped files, arena chunks
    char* arenaCur_ = nullptr;  // free tail of the newest arena chunk
    std::size_t arenaLeft_ = 0;
    bool sorted_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
};
