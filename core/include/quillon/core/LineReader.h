#pragma once
// Streams a text file line by line with the splitting rules of LineScan.h,
// through one reused buffer, so memory stays constant whatever the size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quillon/core/RawBuffer.h"

class TLineReader {
public:
    // Throws EFOpenError when the path cannot be opened or is not a regular file.
    explicit TLineReader(const std::string& path, std::size_t bufferSize = 1 << 20);
    ~TLineReader();
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    // The next line, valid until the next call; false at the end of the text
    // (end of file or a NUL byte). Throws EFOpenError ("Cannot open file")
    // when reading fails after the file was opened.
    bool Next(std::string_view& line);

    const std::string& Path() const noexcept { return path_; }
    std::uint64_t BytesRead() const noexcept { return total_; }

private:
    bool Fill();  // reads more bytes after the unread part; false at EOF

    std::string path_;
    int fd_ = -1;
    TRawBuffer buf_;
    std::size_t begin_ = 0, end_ = 0;
    bool eof_ = false, stopped_ = false;
    std::uint64_t total_ = 0;
};
