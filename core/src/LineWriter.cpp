#include "quillon/core/LineWriter.h"

void TLineWriter::Write(std::string_view bytes) {
    CheckWritable();
    while (!bytes.empty()) {
        // Copying a run of half the buffer or more into it buys nothing
        // but a pass over its bytes (a read chunk of whole lines is a
        // little shorter than the buffer).
        if (used_ == 0 && bytes.size() >= buf_.size() / 2 && WriteDirect(bytes.data(), bytes.size())) return;
        const std::size_t room = buf_.size() - used_;
        if (room == 0) {
            Flush();
            continue;
        }
        const std::size_t n = bytes.size() < room ? bytes.size() : room;
        std::memcpy(buf_.data() + used_, bytes.data(), n);
        used_ += n;
        bytes.remove_prefix(n);
    }
}

void TLineWriter::WriteLineSlow(std::string_view line) {
    Write(line);
    Write(LineEndBytes(lineEnd_));
    ++lines_;
}
