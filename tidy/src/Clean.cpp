// Clean: every line through the line function (Clean.h), the sources
// streamed, on two threads; the kept lines in their cleaned form, the
// dropped ones to the removed-lines file as they were read, and a report
// of both.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "CleanHelper.h"
#include "CleanReport.h"
#include "Output.h"
#include "Sources.h"
#include "Treatments.h"
#include "quillon/core/TextReader.h"
#include "quillon/tidy/Clean.h"

namespace tidy::detail {

namespace {

// One's own disposable domains; records the failure and gives nothing when
// the file cannot be read. Only a regular file is opened.
std::optional<TDomainSet> ReadOwnList(RunContext& ctx, const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        ctx.Fail(RunStatus::ReadFailed, EReadError(path, errno));
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        ctx.Fail(RunStatus::ReadFailed, EReadError(path, std::string("not a regular file")));
        return std::nullopt;
    }
    try {
        const TFileText text = ReadFileText(path, ctx.CancelFlag());
        return TDomainSet::FromList(text.chunks, ctx.CancelFlag());
    } catch (const EFOpenError& e) {
        ctx.Fail(RunStatus::ReadFailed, EReadError(path, e.Reason()));
    } catch (const EReadError& e) {
        ctx.Fail(RunStatus::ReadFailed, e);
    }
    return std::nullopt;
}

// Lines are gathered in batches (their bytes stay in the read buffer until
// the chunk ends) and cleaned by two threads in a pipeline: the helper
// cleans the end of a batch into decisions while this thread cleans and
// writes its start, then reads on and gathers the next batch; the
// helper's lines are written when that next batch is full, so that the
// helper is busy while this thread reads, splits lines and writes. The
// split follows whichever thread finished first last time, so that
// neither waits long. At the end of a chunk both are done.
// 8192 lines: some 200 KiB of records and decisions, a few hundred
// microseconds of work for each thread against a few microseconds to hand
// a batch over.
constexpr std::size_t kBatch = 8192;
// Fewer lines than this are not worth waking the helper.
constexpr std::size_t kSmallBatch = 512;
// Nor is a chunk smaller than this.
constexpr std::size_t kSmallChunk = 16 << 10;

class CleanSink : public FilterSink {
public:
    CleanSink(RunContext& ctx, const CleanOptions& options, TLineWriter* output, TLineWriter* removedWriter,
              CleanReport* report)
        : FilterSink{PassThroughWriter(output), PassThroughWriter(removedWriter)},
          ctx_(ctx),
          cleaner_(options),
          helperCleaner_(options),
          report_(report) {
        for (Batch& b : batches_) {
            b.records.reserve(kBatch);
            b.decisions.resize(kBatch);
        }
        try {
            helper_.emplace([this](std::size_t begin, std::size_t end) {
                if (helperBatch_)
                    CleanAhead(*helperBatch_, begin, end);
                else
                    CleanPart(parts_[1], helperCleaner_);
            });
        } catch (const std::system_error&) {
            // No thread to be had (a cap on processes or on the address
            // space): this thread cleans every line.
        }
    }

    void ChunkStart(std::string_view chunk, const TTextReader&) {
        const char* readableEnd = chunk.data() + chunk.size() + TTextReader::kPadding;
        cleaner_.SetReadableEnd(readableEnd);
        helperCleaner_.SetReadableEnd(readableEnd);
    }
    void ChunkEnd() {
        Flush();
        Settle();
        FilterSink::ChunkEnd();
    }
    // The reading stopped in a chunk (an error, a stop): the helper must
    // be done with its lines before the buffer they lie in goes.
    void ChunkAbandoned() noexcept {
        if (helper_) helper_->WaitQuietly();
    }
    // A whole chunk, when no pump asks for the lines one by one: this
    // thread cleans its start and writes it while the helper cleans the
    // rest, each walking its own part's lines. Only the lines that do not
    // leave as they were read are noted; the others go out in runs.
    ChunkLines LinesOfChunk(std::string_view chunk, const TTextReader& reader) {
        ChunkStart(chunk, reader);
        std::size_t split = chunk.size();
        if (helper_ && chunk.size() >= kSmallChunk) {
            const std::size_t mid = chunk.size() * chunkShare_ / 64;
            if (const void* lf = std::memchr(chunk.data() + mid, '\n', chunk.size() - mid))
                split = static_cast<std::size_t>(static_cast<const char*>(lf) - chunk.data()) + 1;
        }
        Part& first = parts_[0];
        Part& rest = parts_[1];
        first.text = chunk.substr(0, split);
        rest.text = chunk.substr(split);
        const bool helped = split < chunk.size();
        try {
            if (helped) {
                helperBatch_ = nullptr;
                helper_->Start(0, 0);
            }
            CleanPart(first, cleaner_);
            WritePart(first);
        } catch (...) {
            ChunkAbandoned();  // the helper reads the chunk that goes with the unwinding
            throw;
        }
        ChunkLines got{first.lines, first.nul};
        if (helped) {
            Rebalance(chunkShare_, 2, 62);
            helper_->Wait();
            if (first.nul == kNoNul) {  // else the text ended before the helper's part
                WritePart(rest);
                got.lines += rest.lines;
                if (rest.nul != kNoNul) got.nul = split + rest.nul;
            }
        }
        FilterSink::ChunkEnd();
        return got;
    }

    void SourceStart(std::string_view name) {
        number_ = 0;
        if (report_) report_->StartSource(name);
    }
    void Line(std::string_view line, std::string_view raw, std::uint64_t i) {
        Batch& b = batches_[current_];
        if (b.records.empty()) b.firstIndex = i;
        b.records.push_back(Record{line, raw});
        if (b.records.size() == kBatch) Flush();
    }

    std::uint64_t Changed() const noexcept { return changed_; }
    const std::array<std::uint64_t, kCleanReasonCount>& Counts() const noexcept { return counts_; }

private:
    struct Record {
        std::string_view line, raw;
    };
    struct KeptText {
        bool inOwnText = false;
        std::size_t offset = 0, length = 0;
    };
    // What the cleaner found for a line, kept beyond its next line: the
    // kept text of a changed line is a part of the line or a copy in a
    // text of the thread that cleaned it.
    struct Decision {
        CleanReasons reasons = 0;
        bool kept = false;
        KeptText text;
    };
    static Decision Decide(const CleanedLine& c, std::string_view line, std::string& own) {
        Decision d{c.reasons, c.kept, {}};
        if (!c.kept || c.reasons == 0) return d;
        KeptText& k = d.text;
        k.inOwnText = !(c.text.data() >= line.data() && c.text.data() + c.text.size() <= line.data() + line.size());
        if (k.inOwnText) {
            k.offset = own.size();
            own += c.text;
        } else {
            k.offset = static_cast<std::size_t>(c.text.data() - line.data());
        }
        k.length = c.text.size();
        return d;
    }
    static CleanedLine Restore(const Decision& d, std::string_view line, const std::string& own) {
        CleanedLine c;
        c.kept = d.kept;
        c.reasons = d.reasons;
        if (d.kept && d.reasons != 0) {
            const KeptText& k = d.text;
            c.text = k.inOwnText ? std::string_view(own).substr(k.offset, k.length) : line.substr(k.offset, k.length);
        }
        return c;
    }
    // The thread that finished last does less next time: `share` (in
    // 64ths) is this thread's part, within [least, most].
    void Rebalance(std::size_t& share, std::size_t least, std::size_t most) {
        if (helper_->Done())
            share = share > least ? share - 1 : least;
        else
            share = std::min(share + 1, most);
    }
    // A line of a part that does not leave as it was read: changed,
    // dropped, or with another line end than the one written.
    struct Noted {
        std::size_t offset, length;  // of the line in the part
        std::size_t rawLength;       // of the line with its line end when that is the one written, else 0
        std::size_t next;            // where the line after it begins
        std::uint64_t index;         // among the part's lines
        Decision decision;
    };
    struct Part {
        std::string_view text;
        std::vector<Noted> noted;
        std::string ownText;
        std::uint64_t lines = 0;
        std::size_t nul = kNoNul;  // where a NUL byte ended the text
    };

    struct Batch {
        std::vector<Record> records;
        std::vector<Decision> decisions;
        std::string helperText;
        std::uint64_t firstIndex = 0;  // of the batch's first line in the merged list
        std::size_t split = 0;         // lines from here on are the helper's
        bool pending = false;          // the helper's lines are not written yet
    };

    // Writes the lines of the batch gathered so far that this thread
    // cleans, and hands the rest to the helper; the helper's lines of the
    // batch before are written first.
    void Flush() {
        Batch& b = batches_[current_];
        const std::size_t n = b.records.size();
        if (n == 0) return;
        try {
            Settle();
            b.split = n;
            if (helper_ && n >= kSmallBatch) {
                b.split = std::min<std::size_t>(n * share_ / 64, n - 1);
                helperBatch_ = &b;
                b.helperText.clear();
                helper_->Start(b.split, n);
                b.pending = true;
            }
            for (std::size_t k = 0; k < b.split; ++k) Handle(b, k, cleaner_.Clean(b.records[k].line));
        } catch (...) {
            ChunkAbandoned();  // it reads the lines of the chunk that goes with the unwinding
            throw;
        }
        current_ ^= 1;
        batches_[current_].records.clear();
    }

    // Waits for the helper and writes its lines of the batch handed to it
    // last, when they are not written yet.
    void Settle() {
        Batch& b = batches_[current_ ^ 1];
        if (!b.pending) return;
        b.pending = false;
        Rebalance(share_, 0, 56);
        helper_->Wait();
        for (std::size_t k = b.split; k < b.records.size(); ++k) {
            Handle(b, k, Restore(b.decisions[k], b.records[k].line, b.helperText));
        }
    }

    // On the helper's thread.
    void CleanAhead(Batch& b, std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const std::string_view line = b.records[k].line;
            b.decisions[k] = Decide(helperCleaner_.Clean(line), line, b.helperText);
        }
    }

    // Where the line after the line break at `i` begins (WalkLines' rule).
    static std::size_t AfterLineBreak(std::string_view text, std::size_t i) noexcept {
        if (i >= text.size()) return text.size();
        return text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
    }

    // On either thread: cleans a part's lines, noting those that do not
    // leave as they were read.
    void CleanPart(Part& p, TLineCleaner& cleaner) {
        p.noted.clear();
        p.ownText.clear();
        p.lines = 0;
        const char* base = p.text.data();
        auto onLine = [&](std::string_view line, std::string_view raw) {
            const CleanedLine c = cleaner.Clean(line);
            const std::uint64_t index = p.lines++;
            if (c.reasons == 0 && !raw.empty()) return;
            Noted n{};
            n.offset = static_cast<std::size_t>(line.data() - base);
            n.length = line.size();
            n.rawLength = raw.size();
            n.next = raw.empty() ? AfterLineBreak(p.text, n.offset + n.length) : n.offset + raw.size();
            n.index = index;
            n.decision = Decide(c, line, p.ownText);
            p.noted.push_back(n);
        };
        p.nul = ctx_.Request().lineEnd == LineEnd::Lf ? WalkLines<LineEnd::Lf>(p.text, onLine)
                                                      : WalkLines<LineEnd::CrLf>(p.text, onLine);
    }

    // Writes a cleaned part: the runs of lines between the noted ones as
    // they lie in the read buffer, the noted ones one by one.
    void WritePart(const Part& p) {
        const char* base = p.text.data();
        std::size_t runFrom = 0;
        std::uint64_t linesBefore = 0;  // of the part, up to runFrom
        for (const Noted& n : p.noted) {
            if (n.index > linesBefore) out.Lines(std::string_view(base + runFrom, n.offset - runFrom), n.index - linesBefore);
            const std::string_view line(base + n.offset, n.length);
            Note(number_ + n.index + 1, line, n.rawLength ? std::string_view(base + n.offset, n.rawLength) : std::string_view(),
                 Restore(n.decision, line, p.ownText));
            runFrom = n.next;
            linesBefore = n.index + 1;
        }
        if (p.lines > linesBefore) {
            const std::size_t end = p.nul != kNoNul ? p.nul : p.text.size();
            out.Lines(std::string_view(base + runFrom, end - runFrom), p.lines - linesBefore);
        }
        number_ += p.lines;
    }

    void Handle(const Batch& b, std::size_t k, const CleanedLine& c) {
        const Record& r = b.records[k];
        ctx_.PumpAt(Phase::Transforming, b.firstIndex + k);
        ++number_;
        Note(number_, r.line, r.raw, c);
    }

    // A cleaned line, the `number`th of its source, to the output, the
    // removed lines, the counts and the report.
    void Note(std::uint64_t number, std::string_view line, std::string_view raw, const CleanedLine& c) {
        if (c.reasons == 0) {  // kept as it was read
            out.Line(line, raw);
            return;
        }
        if (c.kept) {
            out.Line(c.text, std::string_view());
            ++changed_;
        } else if (removed.HasWriter()) {
            removed.Line(line, raw);
        }
        for (CleanReasons rest = c.reasons; rest != 0; rest &= rest - 1) ++counts_[std::countr_zero(rest)];
        if (report_) report_->Row(number, line, c.kept ? c.text : std::string_view(), c.reasons);
    }

    RunContext& ctx_;
    TLineCleaner cleaner_;
    TLineCleaner helperCleaner_;
    CleanReport* report_;
    std::array<Part, 2> parts_;      // of a chunk taken whole: this thread's, the helper's
    std::size_t chunkShare_ = 26;    // this thread's part of a chunk, in 64ths
    std::array<Batch, 2> batches_;
    std::size_t current_ = 0;        // the batch being gathered
    Batch* helperBatch_ = nullptr;   // the batch the helper's job is on; none: parts_[1]
    std::uint64_t number_ = 0;       // of the line in its source
    std::size_t share_ = 26;         // this thread's part of a batch, in 64ths
    std::uint64_t changed_ = 0;
    std::array<std::uint64_t, kCleanReasonCount> counts_{};
    std::optional<CleanHelper> helper_;  // last: its thread starts once the rest is set
};

}  // namespace

void RunClean(RunContext& ctx) {
    const RunRequest& request = ctx.Request();
    RunResult& result = ctx.Result();
    // One's own list first: when it cannot be read nothing is written.
    std::optional<TDomainSet> own;
    if (!request.disposableListPath.empty()) {
        own = ReadOwnList(ctx, request.disposableListPath);
        if (!own) return;
    }
    CleanOptions options;
    options.fixDomains = request.fixDomains;
    options.dropRoles = request.dropRoles;
    options.dropDisposable = request.dropDisposable;
    options.ownDisposable = own ? &*own : nullptr;

    // Also when every line goes, an (empty) output file is written so that
    // an earlier run's output never passes for this one's.
    std::unique_ptr<TLineWriter> writer = OpenFlowingOutput(ctx, request.output);
    std::unique_ptr<TLineWriter> removedWriter;
    if (!request.removedPath.empty()) removedWriter = OpenFlowingOutput(ctx, request.removedPath);
    std::unique_ptr<TLineWriter> reportWriter;
    std::optional<CleanReport> report;
    if (!request.reportPath.empty()) {
        reportWriter = OpenFlowingOutput(ctx, request.reportPath);
        report.emplace(*reportWriter);
    }
    CleanSink sink(ctx, options, writer.get(), removedWriter.get(), report ? &*report : nullptr);
    ReadSources(ctx, sink);
    result.linesRemoved = result.linesRead - sink.out.Lines();
    result.linesChanged = sink.Changed();
    result.cleanReasons = sink.Counts();
    CommitOutputs(ctx, *writer, sink.out.Lines(), {removedWriter.get(), reportWriter.get()});
}

}  // namespace tidy::detail
