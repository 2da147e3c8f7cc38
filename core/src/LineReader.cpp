/*
 * Reads a file through one growing buffer and hands out its lines as views without their line
 * ends; LF, CR and CR LF each end a line, and a NUL byte ends the text. Next() scans the unread
 * bytes from begin_ to end_ and calls Fill() when they hold no complete line. The views point into
 * the buffer, so a line must be used or copied before the next call of Next().
 */
#include "quillon/core/LineReader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "quillon/core/FileOpen.h"
#include "quillon/core/Errors.h"
#include "quillon/core/LineScan.h"

TLineReader::TLineReader(const std::string& path, std::size_t bufferSize) : path_(path) {
    fd_ = OpenRegularForReading(path, nullptr);
    buf_.Allocate(bufferSize < 64 ? 64 : bufferSize);
}

TLineReader::~TLineReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool TLineReader::Fill() {
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buf_.size()) buf_.Grow(buf_.size() * 2, end_);  // a line longer than the buffer
    for (;;) {
        const ssize_t n = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw EFOpenError(path_, errno);
        if (n == 0) {
            eof_ = true;
            return false;
        }
        end_ += static_cast<std::size_t>(n);
        total_ += static_cast<std::uint64_t>(n);
        return true;
    }
}

bool TLineReader::Next(std::string_view& line) {
    if (stopped_) return false;
    for (;;) {
        const char* base = buf_.data();
        const char* p = base + begin_;
        const char* end = base + end_;
        const char* b = FindLineBreak(p, end);
        if (b == end) {
            // The last line needs no line end, and a text that ends with one gives no empty line
            // after it.
            if (eof_) {
                stopped_ = true;
                if (p == end) return false;
                line = std::string_view(p, static_cast<std::size_t>(end - p));
                begin_ = end_;
                return true;
            }
            // Fill() may move the bytes or the whole buffer, so the pointers are taken anew and
            // the line is scanned again from its start.
            Fill();
            continue;
        }
        if (*b == '\0') {
            stopped_ = true;
            if (b == p) return false;
            line = std::string_view(p, static_cast<std::size_t>(b - p));
            return true;
        }
        // A CR as the last byte read: whether an LF follows is not known yet.
        if (*b == '\r' && b + 1 == end && !eof_) {
            Fill();
            continue;
        }
        line = std::string_view(p, static_cast<std::size_t>(b - p));
        if (*b == '\r') ++b;
        if (b < end && *b == '\n') ++b;
        begin_ = static_cast<std::size_t>(b - base);
        return true;
    }
}
