#include "quillon/core/TextReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "quillon/core/Errors.h"
#include "quillon/core/LineScan.h"
#include "quillon/core/MemoryBlock.h"
#include "quillon/core/SourceFile.h"

namespace {

// A kept block of a file whose size is not known (a virtual file).
constexpr std::size_t kKeepBlock = std::size_t{16} << 20;

}  // namespace

TTextReader::TTextReader(TSourceFile& file, Blocks blocks, std::size_t step, std::size_t blockLimit, bool readAhead)
    : file_(file),
      blocks_(blocks),
      step_(std::max<std::size_t>(step, 64)),
      blockLimit_(blockLimit),
      readAhead_(readAhead && blocks == Blocks::Keep) {}

TTextReader::~TTextReader() { Settle(); }

void TTextReader::Settle() noexcept {
    if (!ahead_.valid()) return;
    try {
        ahead_.get();
    } catch (...) {
        // Whoever settles has stopped reading: the failure no longer matters.
    }
}

// The next bytes of the file into the block from end_ on: those read ahead,
// or read now.
std::size_t TTextReader::Read() {
    if (ahead_.valid()) {
        const auto [got, bytesRead] = ahead_.get();
        bytesRead_ = bytesRead;
        return got;
    }
    const std::size_t got = file_.Read(block_.get() + end_, std::min(capacity_ - end_, step_));
    bytesRead_ = file_.BytesRead();
    return got;
}

// Keep: the block's next bytes are read while the caller goes through the
// chunk just given, which lies before them. When the block is full, the
// next read waits for its new block, made on this thread.
void TTextReader::StartReadAhead() {
    if (!readAhead_ || eof_ || !block_ || end_ == capacity_) return;
    char* into = block_.get() + end_;
    const std::size_t want = std::min(capacity_ - end_, step_);
    try {
        ahead_ = std::async(std::launch::async, [this, into, want] {
            const std::size_t got = file_.Read(into, want);
            return std::make_pair(got, file_.BytesRead());
        });
    } catch (const std::system_error&) {
        // No thread to be had: the next call reads.
    }
}

const std::string& TTextReader::Path() const noexcept { return file_.Path(); }

void TTextReader::NewBlock(std::size_t bytes, std::size_t keepFrom, std::size_t keep) {
    std::shared_ptr<char> fresh = AllocateBlock(bytes + kPadding);
    if (keep > 0) std::memcpy(fresh.get(), block_.get() + keepFrom, keep);
    block_ = std::move(fresh);
    capacity_ = bytes;
    begin_ = 0;
    end_ = keep;
}

// Room after end_ for at least one read: the unread rest moves to the
// front of the buffer (Reuse, Alternate) or into a fresh block (Keep),
// which is larger when one line fills the whole of the old one.
void TTextReader::MakeRoom() {
    const std::size_t carry = end_ - begin_;
    if (!block_) {
        std::size_t first = step_;
        if (blocks_ == Blocks::Keep) {
            const std::uint64_t size = file_.TextSize();
            first = size > 0 ? static_cast<std::size_t>(size) + 1 : kKeepBlock;
            if (blockLimit_ > 0) first = std::min(first, blockLimit_);
        }
        NewBlock(first, 0, 0);
        return;
    }
    if (blocks_ != Blocks::Keep) {
        if (begin_ > 0) {
            std::memmove(block_.get(), block_.get() + begin_, carry);
            begin_ = 0;
            end_ = carry;
        }
        if (end_ < capacity_) return;
        NewBlock(capacity_ * 2, 0, carry);
        return;
    }
    if (end_ < capacity_) return;
    // The file grew, or its size was not known: a further block, at least
    // twice the line that is being read.
    NewBlock(std::max(blockLimit_ > 0 ? blockLimit_ : kKeepBlock, carry * 2), begin_, carry);
}

// Alternate: the unread rest moves to the front of the other block, which
// held the chunk before the last one; the last one stays where it is.
void TTextReader::SwitchBlocks() {
    if (!block_) return MakeRoom();
    const std::size_t carry = end_ - begin_;
    const std::size_t want = carry < capacity_ ? capacity_ : capacity_ * 2;
    if (!spare_ || spareCapacity_ < want) {
        spare_ = AllocateBlock(want + kPadding);
        spareCapacity_ = want;
    }
    if (carry > 0) std::memcpy(spare_.get(), block_.get() + begin_, carry);
    std::swap(block_, spare_);
    std::swap(capacity_, spareCapacity_);
    begin_ = 0;
    end_ = carry;
}

bool TTextReader::Next(std::string_view& chunk) {
    bool switched = false;  // once a call: the block of the chunk before must stay as it is
    for (;;) {
        if (eof_) {
            if (begin_ == end_) return false;
            chunk = std::string_view(block_.get() + begin_, end_ - begin_);
            chunkOffset_ = consumed_;
            consumed_ += chunk.size();
            begin_ = end_;
            return true;
        }
        if (!ahead_.valid()) {  // else the read ahead went into the room there was
            if (blocks_ == Blocks::Alternate && !switched) {
                SwitchBlocks();
                switched = true;
            } else if (blocks_ != Blocks::Keep || !block_ || end_ == capacity_) {
                MakeRoom();
            }
        }
        const std::size_t got = Read();
        if (got == 0) {
            eof_ = true;
            continue;
        }
        const std::size_t scanFrom = end_ > begin_ ? end_ - 1 : begin_;  // a CR held back may end a line now
        end_ += got;
        const std::size_t cut = CompleteLinesEnd(std::string_view(block_.get() + scanFrom, end_ - scanFrom));
        if (cut == 0) continue;  // no line ends yet: read on
        const std::size_t stop = scanFrom + cut;
        chunk = std::string_view(block_.get() + begin_, stop - begin_);
        chunkOffset_ = consumed_;
        consumed_ += chunk.size();
        begin_ = stop;
        StartReadAhead();
        return true;
    }
}

TFileText ReadFileText(const std::string& path, const std::atomic<bool>* abort) {
    TSourceFile file(path);
    return ReadFileText(file, abort);
}

TFileText ReadFileText(TSourceFile& file, const std::atomic<bool>* abort) {
    TFileText text;
    file.SetAbort(abort);
    try {
        TTextReader reader(file, TTextReader::Blocks::Keep);
        std::string_view chunk;
        while (reader.Next(chunk)) {
            if (abort && abort->load(std::memory_order_relaxed)) throw EAbort();
            if (text.blocks.empty() || text.blocks.back() != reader.Block()) text.blocks.push_back(reader.Block());
            const std::size_t nul = WalkLines(chunk, [&text](std::string_view, std::string_view) { ++text.lines; });
            if (nul != kNoNul) {
                text.chunks.push_back(chunk.substr(0, nul));
                break;
            }
            text.chunks.push_back(chunk);
        }
    } catch (const std::bad_alloc&) {
        throw EFOpenError(file.Path(), ENOMEM);
    }
    return text;
}
