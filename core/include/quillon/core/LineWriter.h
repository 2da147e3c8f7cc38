#pragma once
// The buffered writing that every output shares: bytes and lines go into
// a buffer, and the writer that derives from this one says where a full
// buffer goes (a temporary file that replaces a target, or a stream
// written in place) and what finishing and committing mean for it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "quillon/core/LineEnd.h"
#include "quillon/core/RawBuffer.h"

class TLineWriter {
public:
    virtual ~TLineWriter() = default;
    TLineWriter(const TLineWriter&) = delete;
    TLineWriter& operator=(const TLineWriter&) = delete;

    // The end that WriteLine puts after every line; CR LF unless set.
    void SetLineEnd(LineEnd end) noexcept {
        const std::string_view bytes = LineEndBytes(end);
        eol_[0] = bytes[0];
        eol_[1] = bytes.size() > 1 ? bytes[1] : '\0';
        eolLen_ = bytes.size();
        lineEnd_ = end;
    }
    LineEnd GetLineEnd() const noexcept { return lineEnd_; }

    void Write(std::string_view bytes);  // throws EWriteError
    void WriteLine(std::string_view line) {  // line, then the line end
        if (line.size() + 2 <= buf_.size() - used_) {
            if (!line.empty()) std::memcpy(buf_.data() + used_, line.data(), line.size());
            used_ += line.size();
            std::memcpy(buf_.data() + used_, eol_, 2);
            used_ += eolLen_;
            ++lines_;
            return;
        }
        WriteLineSlow(line);
    }

    // Writes out what is buffered; the writer then takes nothing more.
    // Throws EWriteError.
    virtual void Finish() = 0;
    // Finish() if not done, then puts the written bytes where they belong
    // (replaces the target, or hands the held bytes to the stream).
    virtual void Commit() = 0;
    // Drops what is not yet committed.
    virtual void Discard() noexcept = 0;
    // True for a stream written in place, false for a file that is replaced.
    virtual bool InPlace() const noexcept = 0;
    // Gives out what is buffered now, where the writer gives its bytes out
    // as it goes (a stream that holds nothing): for a reader that waits on
    // the other end while the run waits for more input. Nothing otherwise.
    // Throws EWriteError.
    virtual void PushOut() {}

    const std::string& Target() const noexcept { return target_; }
    // Lines given to WriteLine.
    std::uint64_t Lines() const noexcept { return lines_; }

protected:
    explicit TLineWriter(std::string target) : target_(std::move(target)) {}

    // Empties the full buffer into its destination; sets used_ to 0.
    virtual void Flush() = 0;
    // Writes n bytes to the destination at once, past an empty buffer (a
    // long run of lines that need no change); false where the writer takes
    // its bytes only through the buffer (a stream that holds them).
    virtual bool WriteDirect(const char* /*p*/, std::size_t /*n*/) { return false; }
    // Throws EWriteError when the writer takes no more bytes.
    virtual void CheckWritable() const = 0;

    std::string target_;  // as given, for messages
    TRawBuffer buf_;
    std::size_t used_ = 0;

private:
    void WriteLineSlow(std::string_view line);

    std::uint64_t lines_ = 0;
    char eol_[2] = {'\r', '\n'};
    std::size_t eolLen_ = 2;
    LineEnd lineEnd_ = LineEnd::CrLf;
};
