// split --by-domain: one file per domain, the domain being group's key
// (the text after the first "@", compared without letter case). The file
// of a domain is D + stem + "-" + the domain in lower case with every byte
// outside a-z, 0-9, "." and "-" written as "_", + ".txt"; lines without
// "@" or with nothing after it go to D + stem + "-nodomain.txt". Domains
// whose names come out equal share their file; lines keep their input
// order within a file.
//
// Any number of domains fits in kBuffers: each file's lines wait in a
// buffer of their own, and when the buffers together pass kBuffers every
// one of them is appended to one spill file (TSpillFile, in the output's
// folder) and emptied. At the end each file is written in turn, from its
// pieces in the spill file and its buffer, into a temporary file that
// waits for the commit; the commits then follow each other under the
// folder's lock, as split's do. On any failure or cancel no file changes.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "LetGo.h"
#include "Output.h"
#include "Sources.h"
#include "Treatments.h"
#include "quillon/core/FolderLock.h"
#include "quillon/core/PathUtil.h"
#include "quillon/core/RawBuffer.h"
#include "quillon/core/SpillFile.h"
#include "quillon/core/TextUtil.h"
#include "quillon/tidy/Seams.h"

namespace tidy::detail {

namespace {

// What the files' buffers may hold together (their capacity, not only
// their bytes), and the buffer of the spill file and of its reading at
// the end.
constexpr std::size_t kBuffers = std::size_t{60} << 20;
// kBuffers, unless a test set another allowance (Seams.h).
std::size_t BuffersAllowed() {
    const std::size_t set = seams::Get().domainBuffers.load(std::memory_order_relaxed);
    return set != 0 ? set : kBuffers;
}
constexpr std::size_t kStaging = std::size_t{1} << 20;
// Every file's writer is finished before the next is written: a small
// buffer each.
constexpr std::size_t kWriterBuffer = std::size_t{256} << 10;

constexpr std::string_view kNoDomainKey = "@nodomain";

// From this many files on, their bookkeeping is freed on a thread of its
// own (LetGo.h).
constexpr std::size_t kLetGoFrom = 10000;

// The file-name part that stands for a domain: a-z, 0-9, "." and "-" as
// they are, A-Z in lower case, every other byte "_"; "@nodomain" for none.
void DomainFileKey(std::string_view line, std::string& key) {
    key.clear();
    const void* at = line.empty() ? nullptr : std::memchr(line.data(), '@', line.size());
    const std::size_t from = at ? static_cast<std::size_t>(static_cast<const char*>(at) - line.data()) + 1 : line.size();
    if (from >= line.size()) {
        key = kNoDomainKey;
        return;
    }
    for (std::size_t i = from; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c >= 'A' && c <= 'Z')
            key += static_cast<char>(c + 32);
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')
            key += static_cast<char>(c);
        else
            key += '_';
    }
}

// 64-bit FNV-1a: stable across runs and builds, so a shortened name stays
// the same file in the next run.
std::uint64_t NameHash(std::string_view text) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// The longest file name the folder takes.
std::size_t NameMax(const std::string& folder) {
    const long max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<std::size_t>(max) : std::size_t{255};
}

class DomainSink : public LineSink {
public:
    explicit DomainSink(RunContext& ctx) : ctx_(ctx), eol_(LineEndBytes(ctx.Request().lineEnd)) {
        const std::string& output = ctx.Request().output;
        folder_ = ExtractFilePath(output);
        const std::string name = ExtractFileName(output);
        prefix_ = folder_;
        prefix_ += TPubText::TextBeforeView(name, ExtractFileExt(name));
        prefix_ += '-';
        stemLength_ = prefix_.size() - folder_.size();
        nameMax_ = NameMax(folder_);
        room_ = FinishedFilesRoom(folder_);
    }
    ~DomainSink() {
        // Many domains: their names and buffers are freed beside whatever
        // comes next (the end box, a cancel's return). The spill file goes
        // here, with the run.
        spill_.reset();
        if (files_.size() >= kLetGoFrom) LetGo(std::make_pair(std::move(byKey_), std::move(files_)));
    }
    DomainSink(const DomainSink&) = delete;
    DomainSink& operator=(const DomainSink&) = delete;

    void Line(std::string_view line, std::string_view raw, std::uint64_t i) {
        ctx_.PumpAt(Phase::Writing, i);
        if (i % kCancelEvery == 0) ctx_.CheckCancel();
        DomainFileKey(line, key_);
        auto found = byKey_.find(key_);
        if (found == byKey_.end()) {
            found = byKey_.emplace(key_, files_.size()).first;
            files_.push_back(File{FileName(key_), {}, {}, 0});
            // A run that cannot hold its files open ends at the first file
            // too many, not once every line is read.
            if (files_.size() > room_) RequireFinishedFilesRoom(files_.back().name, files_.size(), room_);
        }
        File& f = files_[found->second];
        const std::size_t before = f.buffer.capacity();
        if (!raw.empty()) {
            f.buffer += raw;
        } else {
            f.buffer += line;
            f.buffer += eol_;
        }
        ++f.lines;
        held_ += f.buffer.capacity() - before;
        if (held_ > buffers_) SpillAll();
    }

    // Writes every file into its temporary file, then commits them all.
    void CommitAll() {
        // Every file is held open, unnamed, until the last is written:
        // when the descriptors free cannot hold them all, nothing is written.
        RequireFinishedFilesRoom(files_.empty() ? ctx_.Request().output : files_.front().name, files_.size(),
                                 FinishedFilesRoom(folder_));
        std::vector<std::unique_ptr<TLineWriter>> written;
        written.reserve(files_.size());
        TRawBuffer piece;
        if (spill_) {
            spill_->Finish();
            piece.Allocate(kStaging);
        }
        for (File& f : files_) {
            ctx_.CheckCancel();
            std::unique_ptr<TLineWriter> w = OpenFile(ctx_, f.name, kWriterBuffer);
            for (const Extent& e : f.pieces) {
                for (std::uint64_t at = e.offset, end = e.offset + e.length; at < end;) {
                    ctx_.CheckCancel();
                    const std::size_t want = end - at < piece.size() ? static_cast<std::size_t>(end - at) : piece.size();
                    const std::size_t got = spill_->ReadAt(at, piece.data(), want);
                    if (got == 0) throw EReadError(spill_->Folder(), std::string("a temporary file ended early"));
                    w->Write(std::string_view(piece.data(), got));
                    at += got;
                }
            }
            w->Write(f.buffer);
            std::string().swap(f.buffer);
            w->Finish();
            written.push_back(std::move(w));
        }
        spill_.reset();
        ctx_.CheckCancel();  // before the wait for the lock; the last cancel point follows it
        for (const auto& w : written) RefuseUnreadSource(ctx_, *w);
        if (written.empty()) return;
        const TFolderLock lock(folder_, ctx_.CancelFlag());  // as split's: its wait ends at a cancel
        ctx_.CheckCancel();  // the last moment a cancel leaves every file as it was
        for (std::size_t i = 0; i < written.size(); ++i) CommitOutput(ctx_, *written[i], files_[i].lines);
    }

private:
    struct Extent {
        std::uint64_t offset, length;
    };
    struct File {
        std::string name;
        std::string buffer;          // lines not yet spilled, in the written form
        std::vector<Extent> pieces;  // the lines spilled, in order
        std::uint64_t lines;
    };

    // prefix_ + key + ".txt", or when that is too long a name, the key cut
    // and followed by "+" and its hash.
    std::string FileName(const std::string& key) {
        static constexpr std::string_view kExt = ".txt";
        if (stemLength_ + key.size() + kExt.size() <= nameMax_) return prefix_ + key + std::string(kExt);
        static constexpr std::size_t kHashLength = 1 + 16;
        const std::size_t fixed = stemLength_ + kHashLength + kExt.size();
        const std::size_t keep = nameMax_ > fixed ? nameMax_ - fixed : 0;
        char hash[kHashLength + 1];
        std::snprintf(hash, sizeof hash, "+%016llx", static_cast<unsigned long long>(NameHash(key)));
        ++ctx_.Result().namesShortened;
        return prefix_ + key.substr(0, keep) + hash + std::string(kExt);
    }

    // Every buffer goes to the end of the spill file and is let go.
    void SpillAll() {
        if (!spill_) spill_ = std::make_unique<TSpillFile>(folder_, kStaging);
        std::uint64_t n = 0;
        for (File& f : files_) {
            if (++n % 256 == 0) ctx_.CheckCancel();
            if (f.buffer.empty()) continue;
            f.pieces.push_back(Extent{spill_->Size(), f.buffer.size()});
            spill_->Write(f.buffer);
            std::string().swap(f.buffer);
        }
        held_ = 0;
    }

    RunContext& ctx_;
    const std::string_view eol_;
    std::string folder_, prefix_;
    std::size_t stemLength_ = 0;  // of prefix_'s file-name part
    std::size_t nameMax_ = 255;
    std::size_t room_ = 0;  // the files that can be held open (FinishedFilesRoom)
    std::string key_;  // reused for every line
    std::unordered_map<std::string, std::size_t> byKey_;
    std::vector<File> files_;  // in the order their first line came
    std::size_t held_ = 0;     // capacity of the buffers
    const std::size_t buffers_ = BuffersAllowed();
    std::unique_ptr<TSpillFile> spill_;  // the buffers' bytes past kBuffers, unnamed
};

}  // namespace

void RunSplitByDomain(RunContext& ctx) {
    DomainSink sink(ctx);
    ReadSources(ctx, sink);
    sink.CommitAll();
}

}  // namespace tidy::detail
