#pragma once
// Reads a file's text in chunks that hold whole lines (the rules of
// LineScan.h), so every line lies in one piece in memory. Reading goes in
// steps of a few megabytes, so a caller that checks for a cancel between
// chunks answers quickly whatever the file's size.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TSourceFile;

class TTextReader {
public:
    enum class Blocks {
        Reuse,  // one buffer, rewritten: a chunk is valid until the next call
        Keep,   // the bytes stay where they were read for as long as Block() lives
        // two buffers in turn: a chunk stays valid until the second call
        // after the one that gave it, so that it may be written out while
        // the next one is read
        Alternate,
    };
    // Every chunk is followed by at least this many readable bytes.
    static constexpr std::size_t kPadding = 64;

    // Keep reads a file of known size into one block that holds it all,
    // unless `blockLimit` (not 0) caps the blocks: then they hold at most
    // that many bytes, apart from a block that must hold a longer line.
    static constexpr std::size_t kDefaultStep = std::size_t{8} << 20;
    // With `readAhead` (Keep only), the next step of the file is read on a
    // thread of its own while the caller goes through a chunk; the file is
    // then the reader's alone until the reader is gone or Settle() was
    // called: its counts come from BytesRead(). A failure of that read is
    // thrown by the next call of Next().
    TTextReader(TSourceFile& file, Blocks blocks, std::size_t step = kDefaultStep, std::size_t blockLimit = 0,
                bool readAhead = false);
    ~TTextReader();
    TTextReader(const TTextReader&) = delete;
    TTextReader& operator=(const TTextReader&) = delete;

    // The next chunk: whole lines with their line ends; the last chunk may
    // end without one. False at the end of the file. Throws EReadError, and
    // std::bad_alloc when a block cannot be had.
    bool Next(std::string_view& chunk);
    const std::string& Path() const noexcept;
    // The offset in the file of the last chunk's first byte.
    std::uint64_t ChunkOffset() const noexcept { return chunkOffset_; }
    // The block that holds the last chunk (Keep, Alternate).
    const std::shared_ptr<char>& Block() const noexcept { return block_; }
    // The bytes that block takes, its padding included.
    std::size_t BlockSize() const noexcept { return block_ ? capacity_ + kPadding : 0; }
    // The file's BytesRead() after the last read that Next() waited for.
    std::uint64_t BytesRead() const noexcept { return bytesRead_; }
    // Waits for a read ahead, if one is under way, and forgets it: the file
    // may be used again.
    void Settle() noexcept;

private:
    void MakeRoom();
    void SwitchBlocks();
    void NewBlock(std::size_t bytes, std::size_t keepFrom, std::size_t keep);
    std::size_t Read();
    void StartReadAhead();

    TSourceFile& file_;
    const Blocks blocks_;
    const std::size_t step_;
    const std::size_t blockLimit_;
    std::shared_ptr<char> block_;
    std::size_t capacity_ = 0;  // usable bytes of the block, padding not counted
    std::shared_ptr<char> spare_;  // Alternate: the other block
    std::size_t spareCapacity_ = 0;
    std::size_t begin_ = 0;     // first byte not yet handed out
    std::size_t end_ = 0;       // end of the bytes read
    std::uint64_t chunkOffset_ = 0;
    std::uint64_t consumed_ = 0;  // file offset of begin_
    bool eof_ = false;
    const bool readAhead_;
    std::uint64_t bytesRead_ = 0;
    // The read ahead into the block from end_ on: its bytes, and the file's
    // count after it. Last, so that it is waited for before the block goes.
    std::future<std::pair<std::size_t, std::uint64_t>> ahead_;
};

// The whole text of a file, read into kept blocks: its chunks in order, cut
// at a NUL byte that ends the text.
struct TFileText {
    std::vector<std::string_view> chunks;
    std::vector<std::shared_ptr<char>> blocks;  // what the chunks view
    std::uint64_t lines = 0;
};
// Throws EFOpenError (also when the text cannot be held in memory) and
// EReadError; EAbort once `abort` becomes true.
TFileText ReadFileText(const std::string& path, const std::atomic<bool>* abort = nullptr);
// The same of a file already open (a stream among them).
TFileText ReadFileText(TSourceFile& file, const std::atomic<bool>* abort = nullptr);
