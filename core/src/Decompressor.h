#pragma once
// A compressed source read as its text: gzip, bzip2, xz and zstd, known by
// their first bytes and decoded as they are read, each by its own
// library (zlib, libbz2, liblzma, libzstd). The compressed bytes come from
// the caller's own reader, so a stream waits and can be stopped as a plain
// one can. Members or frames that follow each other (`cat a.gz b.gz`) are
// one text, as the tools of each format read them.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "quillon/core/Compression.h"


class TDecompressor {
public:
    // Reads up to n compressed bytes, 0 at the end; throws as the source does.
    using RawRead = std::function<std::size_t(char* p, std::size_t n)>;

    // Throws EReadError naming `path` (a stream's name when `named`) when
    // the decoder cannot start.
    TDecompressor(Compression compression, RawRead raw, const std::string& path, bool named);
    ~TDecompressor();
    TDecompressor(const TDecompressor&) = delete;
    TDecompressor& operator=(const TDecompressor&) = delete;

    // Up to n bytes of the text, 0 at its end. Throws EReadError naming the
    // file and the decoder's reason when the data are damaged or cut short,
    // and whatever the raw reader threw.
    std::size_t Read(char* p, std::size_t n);

    // One format's decoder: turns input into output until either runs out.
    class Codec;

private:
    [[noreturn]] void Fail(const std::string& detail) const;

    Compression compression_;
    RawRead raw_;
    std::string path_;
    bool named_;
    std::unique_ptr<Codec> codec_;
    std::unique_ptr<char[]> in_;
    std::size_t inPos_ = 0, inLen_ = 0;
    bool inEnded_ = false;     // the raw reader said 0
    bool atMemberEnd_ = false;  // the last bytes decoded ended a member or frame
    bool ended_ = false;
};
