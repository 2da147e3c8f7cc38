/*
 * Turns compressed bytes into text: Sniff knows the format by the first bytes, MakeCodec picks the
 * wrapper of the matching library, and Read drives the raw reader's bytes through it. Decode
 * points the library at the caller's buffers for one call and reports as a Step what moved, so the
 * loop in Read treats refills, member ends and errors alike for the four formats. Between calls
 * only the library's stream state, the unread part of in_ and three flags carry on. Damaged data
 * end in Fail.
 */
#include "Decompressor.h"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "quillon/core/Errors.h"

namespace {

constexpr std::size_t kInBuffer = std::size_t{256} << 10;

struct Magic {
    Compression compression;
    std::string_view bytes;
};
// The lengths are given because xz's magic ends in a NUL byte, which a view of the bare literal
// would lose. That literal is split after \xFD since a hex escape takes in the hex digits behind
// it, here the 7.
constexpr std::array<Magic, 4> kMagics{{
    {Compression::Gzip, std::string_view("\x1F\x8B", 2)},
    {Compression::Bzip2, std::string_view("BZh", 3)},
    {Compression::Xz, std::string_view("\xFD" "7zXZ\0", 6)},
    {Compression::Zstd, std::string_view("\x28\xB5\x2F\xFD", 4)},
}};

// What one step of a codec did: bytes taken and given, and whether the
// stream is damaged (with the library's word for it).
struct Step {
    std::size_t taken = 0, given = 0;
    bool frameEnd = false;  // a member or frame ended exactly here
    const char* error = nullptr;
};

}  // namespace

// Defined outside the unnamed namespace, as a nested class of TDecompressor must be. The codecs
// derived from it keep library state between calls but no buffers: `in` and `out` need to live
// only for the one Decode.
class TDecompressor::Codec {
public:
    virtual ~Codec() = default;
    // Decodes from `in` into `out`.
    virtual Step Decode(const char* in, std::size_t inLen, char* out, std::size_t outLen) = 0;
    // Ready for a further member after one ended (gzip, bzip2).
    virtual void Restart() {}
};

namespace {

class GzipCodec final : public TDecompressor::Codec {
public:
    GzipCodec() {
        // 15 is the largest window; the added 16 makes zlib expect a gzip header and check the
        // gzip trailer.
        if (inflateInit2(&z_, 15 + 16) != Z_OK) throw std::bad_alloc();
    }
    ~GzipCodec() override { inflateEnd(&z_); }
    Step Decode(const char* in, std::size_t inLen, char* out, std::size_t outLen) override {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z_.avail_in = static_cast<uInt>(inLen);
        z_.next_out = reinterpret_cast<Bytef*>(out);
        z_.avail_out = static_cast<uInt>(outLen);
        const int r = inflate(&z_, Z_NO_FLUSH);
        Step s{inLen - z_.avail_in, outLen - z_.avail_out, r == Z_STREAM_END, nullptr};
        if (r == Z_MEM_ERROR) throw std::bad_alloc();
        // Z_BUF_ERROR means that zlib could not go on; it counts as damage only if no byte was
        // taken or given.
        if (r != Z_OK && r != Z_STREAM_END && !(r == Z_BUF_ERROR && s.taken + s.given > 0))
            s.error = z_.msg ? z_.msg : "invalid data";
        return s;
    }
    void Restart() override { inflateReset(&z_); }

private:
    z_stream z_{};
};

class Bzip2Codec final : public TDecompressor::Codec {
public:
    Bzip2Codec() { Init(); }
    ~Bzip2Codec() override { BZ2_bzDecompressEnd(&b_); }
    Step Decode(const char* in, std::size_t inLen, char* out, std::size_t outLen) override {
        b_.next_in = const_cast<char*>(in);
        b_.avail_in = static_cast<unsigned>(inLen);
        b_.next_out = out;
        b_.avail_out = static_cast<unsigned>(outLen);
        const int r = BZ2_bzDecompress(&b_);
        Step s{inLen - b_.avail_in, outLen - b_.avail_out, r == BZ_STREAM_END, nullptr};
        if (r == BZ_MEM_ERROR) throw std::bad_alloc();
        if (r != BZ_OK && r != BZ_STREAM_END) s.error = "invalid data";
        return s;
    }
    // libbz2 has no reset, so the decoder is torn down and built anew. The stream is zeroed in
    // between: should Init throw, the destructor then finds no state to free a second time.
    void Restart() override {
        BZ2_bzDecompressEnd(&b_);
        b_ = bz_stream{};
        Init();
    }

private:
    void Init() {
        if (BZ2_bzDecompressInit(&b_, 0, 0) != BZ_OK) throw std::bad_alloc();
    }
    bz_stream b_{};
};

class XzCodec final : public TDecompressor::Codec {
public:
    // UINT64_MAX sets no memory limit, so a file packed with a large dictionary is not refused for
    // its size.
    XzCodec() {
        // LZMA_CONCATENATED: streams one after the other are one text, as
        // xz reads them; the end is known only once the input ends.
        if (lzma_stream_decoder(&x_, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) throw std::bad_alloc();
    }
    ~XzCodec() override { lzma_end(&x_); }
    Step Decode(const char* in, std::size_t inLen, char* out, std::size_t outLen) override {
        x_.next_in = reinterpret_cast<const uint8_t*>(in);
        x_.avail_in = inLen;
        x_.next_out = reinterpret_cast<uint8_t*>(out);
        x_.avail_out = outLen;
        // Without input the decoder is told that the input has ended.
        const lzma_ret r = lzma_code(&x_, inLen == 0 ? LZMA_FINISH : LZMA_RUN);
        Step s{inLen - x_.avail_in, outLen - x_.avail_out, r == LZMA_STREAM_END, nullptr};
        if (r == LZMA_MEM_ERROR) throw std::bad_alloc();
        if (r != LZMA_OK && r != LZMA_STREAM_END && !(r == LZMA_BUF_ERROR && s.taken + s.given > 0))
            s.error = r == LZMA_BUF_ERROR ? "unexpected end of input" : "invalid data";
        return s;
    }

private:
    lzma_stream x_ = LZMA_STREAM_INIT;
};

class ZstdCodec final : public TDecompressor::Codec {
public:
    ZstdCodec() : z_(ZSTD_createDStream()) {
        if (!z_) throw std::bad_alloc();
    }
    ~ZstdCodec() override { ZSTD_freeDStream(z_); }
    Step Decode(const char* in, std::size_t inLen, char* out, std::size_t outLen) override {
        ZSTD_inBuffer i{in, inLen, 0};
        ZSTD_outBuffer o{out, outLen, 0};
        // The result is 0 once a frame is decoded and all its text handed out, an error code, or
        // else a hint of how much input to give next, which is not used here.
        const std::size_t r = ZSTD_decompressStream(z_, &o, &i);
        Step s{i.pos, o.pos, false, nullptr};
        if (ZSTD_isError(r)) s.error = ZSTD_getErrorName(r);
        else s.frameEnd = r == 0;  // frames that follow are read on by the same stream
        return s;
    }

private:
    ZSTD_DStream* z_;
};

// None gives a null codec, which Read would use unchecked: a TDecompressor is to be built only for
// one of the four formats.
std::unique_ptr<TDecompressor::Codec> MakeCodec(Compression c) {
    switch (c) {
        case Compression::Gzip: return std::make_unique<GzipCodec>();
        case Compression::Bzip2: return std::make_unique<Bzip2Codec>();
        case Compression::Xz: return std::make_unique<XzCodec>();
        case Compression::Zstd: return std::make_unique<ZstdCodec>();
        case Compression::None: break;
    }
    return nullptr;
}

}  // namespace

// A head shorter than a magic is compared as far as it goes: "B" gives NeedMore, "BZh9"
// Compressed, "BZhello" Plain, as 'e' is no block size. An empty head fits every magic and gives
// NeedMore. `found` is None unless the result is Compressed.
SniffResult Sniff(std::string_view head, Compression& found) noexcept {
    bool maybe = false;
    for (const Magic& m : kMagics) {
        const std::size_t n = head.size() < m.bytes.size() ? head.size() : m.bytes.size();
        if (head.substr(0, n) != m.bytes.substr(0, n)) continue;
        if (n < m.bytes.size()) {
            maybe = true;
            continue;
        }
        // bzip2's block size follows its magic: "BZh1" to "BZh9".
        if (m.compression == Compression::Bzip2) {
            if (head.size() == n) {
                maybe = true;
                continue;
            }
            if (head[n] < '1' || head[n] > '9') continue;
        }
        found = m.compression;
        return SniffResult::Compressed;
    }
    found = Compression::None;
    return maybe ? SniffResult::NeedMore : SniffResult::Plain;
}

std::string_view CompressionName(Compression c) noexcept {
    switch (c) {
        case Compression::Gzip: return "gzip";
        case Compression::Bzip2: return "bzip2";
        case Compression::Xz: return "xz";
        case Compression::Zstd: return "zstd";
        case Compression::None: break;
    }
    return "plain";
}

TDecompressor::TDecompressor(Compression compression, RawRead raw, const std::string& path, bool named)
    : compression_(compression), raw_(std::move(raw)), path_(path), named_(named), codec_(MakeCodec(compression)),
      in_(new char[kInBuffer]) {}

// Here and not in the header, because the unique_ptr can delete a Codec only where that class is
// complete.
TDecompressor::~TDecompressor() = default;

// The StreamName overload keeps a stream's name as it is; the other one takes the name for a path
// and makes it absolute.
void TDecompressor::Fail(const std::string& detail) const {
    const std::string reason = std::string(CompressionName(compression_)) + " data are damaged or cut short (" + detail + ")";
    if (named_) throw EReadError(StreamName{path_}, reason);
    throw EReadError(path_, reason);
}

// Loops until there is text to return, since 0 would tell the caller that the text is over. For
// two gzip members in a row, the first one's end sets atMemberEnd_ and restarts the codec, the
// second one's first bytes clear it, its end sets it again, and only then may the raw reader's 0
// end the text.
std::size_t TDecompressor::Read(char* p, std::size_t n) {
    if (ended_ || n == 0) return 0;
    for (;;) {
        if (inPos_ == inLen_ && !inEnded_) {
            inPos_ = 0;
            inLen_ = raw_(in_.get(), kInBuffer);
            // Stays set, so the raw reader is not asked again after its 0, and xz, once told of
            // the end, is never given input again.
            inEnded_ = inLen_ == 0;
        }
        if (inPos_ == inLen_ && inEnded_) {
            // The input is over: a whole member or frame ends the text, a
            // cut one is an error. xz is told, and says which it is.
            if (compression_ == Compression::Xz) {
                // May run over several calls of Read: liblzma can still hold text when the input
                // is used up, and hands out at most n bytes each time.
                const Step s = codec_->Decode(nullptr, 0, p, n);
                if (s.error) Fail(s.error);
                if (s.given > 0) return s.given;
                // liblzma answers a first call without progress with LZMA_OK and only the next one
                // with LZMA_BUF_ERROR, so a cut xz file can show up here with no error set.
                if (!s.frameEnd) Fail("unexpected end of input");
            } else if (!atMemberEnd_) {
                Fail("unexpected end of input");
            }
            ended_ = true;
            return 0;
        }
        const Step s = codec_->Decode(in_.get() + inPos_, inLen_ - inPos_, p, n);
        inPos_ += s.taken;
        if (s.error) Fail(s.error);
        // Checked before the return below: the step that ends a member often gives its last text
        // too, and the restart must not be missed.
        if (s.frameEnd) {
            atMemberEnd_ = true;
            codec_->Restart();  // bytes that follow begin the next member
        } else if (s.taken > 0) {
            atMemberEnd_ = false;
        }
        if (s.given > 0) return s.given;
        // Neither input nor output moved, so the same call would repeat for ever.
        if (s.taken == 0 && !s.frameEnd) Fail("no progress");
    }
}
