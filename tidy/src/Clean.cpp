// Clean: every line through the line function (Clean.h), the sources
// streamed, on two threads; the kept lines in their cleaned form, the
// dropped ones to the removed-lines file as they were read, and a report
// of both.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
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
// the chunk ends); a batch is cleaned by two threads, this one taking the
// first part and writing it as it goes, the helper the rest into decisions
// that this thread writes afterwards. The split follows whichever thread
// finished first last time, so that neither waits long.
// 8192 lines: some 200 KiB of records and decisions, a few hundred
// microseconds of work for each thread against a few microseconds to hand
// a batch over.
constexpr std::size_t kBatch = 8192;
// Fewer lines than this are not worth waking the helper.
constexpr std::size_t kSmallBatch = 512;

class CleanSink : public FilterSink {
public:
    CleanSink(RunContext& ctx, const CleanOptions& options, TLineWriter* output, TLineWriter* removedWriter,
              CleanReport* report)
        : FilterSink{PassThroughWriter(output), PassThroughWriter(removedWriter)},
          ctx_(ctx),
          cleaner_(options),
          helperCleaner_(options),
          report_(report) {
        records_.reserve(kBatch);
        decisions_.resize(kBatch);
        try {
            helper_.emplace([this](std::size_t begin, std::size_t end) { CleanAhead(begin, end); });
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
        FilterSink::ChunkEnd();
    }
    void SourceStart(std::string_view name) {
        number_ = 0;
        if (report_) report_->StartSource(name);
    }
    void Line(std::string_view line, std::string_view raw, std::uint64_t i) {
        if (records_.empty()) firstIndex_ = i;
        records_.push_back(Record{line, raw});
        if (records_.size() == kBatch) Flush();
    }

    std::uint64_t Changed() const noexcept { return changed_; }
    const std::array<std::uint64_t, kCleanReasonCount>& Counts() const noexcept { return counts_; }

private:
    struct Record {
        std::string_view line, raw;
    };
    // What the helper found for a line: a kept text is a part of the line
    // (at `offset`) or lies in the helper's own text.
    struct Decision {
        CleanReasons reasons = 0;
        bool kept = false;
        bool inOwnText = false;
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    void Flush() {
        const std::size_t n = records_.size();
        if (n == 0) return;
        std::size_t split = n;
        if (helper_ && n >= kSmallBatch) {
            split = std::clamp<std::size_t>(n * share_ / 64, 1, n - 1);
            helper_->Start(split, n);
        }
        try {
            for (std::size_t k = 0; k < split; ++k) Handle(k, cleaner_.Clean(records_[k].line));
        } catch (...) {
            if (split < n) helper_->WaitQuietly();  // it reads the lines of the chunk that goes with the unwinding
            throw;
        }
        if (split < n) {
            // The thread that finished last does less next time.
            share_ = helper_->Done() ? std::max<std::size_t>(share_ - 1, 8) : std::min<std::size_t>(share_ + 1, 56);
            helper_->Wait();
            for (std::size_t k = split; k < n; ++k) {
                const Decision& d = decisions_[k];
                CleanedLine c;
                c.kept = d.kept;
                c.reasons = d.reasons;
                if (d.kept && d.reasons != 0)
                    c.text = d.inOwnText ? std::string_view(helperText_).substr(d.offset, d.length)
                                         : records_[k].line.substr(d.offset, d.length);
                Handle(k, c);
            }
        }
        records_.clear();
    }

    // On the helper's thread.
    void CleanAhead(std::size_t begin, std::size_t end) {
        helperText_.clear();
        for (std::size_t k = begin; k < end; ++k) {
            const std::string_view line = records_[k].line;
            const CleanedLine c = helperCleaner_.Clean(line);
            Decision& d = decisions_[k];
            d = Decision{c.reasons, c.kept, false, 0, 0};
            if (!c.kept || c.reasons == 0) continue;
            const bool inLine = c.text.data() >= line.data() && c.text.data() + c.text.size() <= line.data() + line.size();
            d.inOwnText = !inLine;
            if (inLine) {
                d.offset = static_cast<std::size_t>(c.text.data() - line.data());
            } else {
                d.offset = helperText_.size();
                helperText_ += c.text;
            }
            d.length = c.text.size();
        }
    }

    void Handle(std::size_t k, const CleanedLine& c) {
        const Record& r = records_[k];
        ctx_.PumpAt(Phase::Transforming, firstIndex_ + k);
        ++number_;
        if (c.reasons == 0) {  // kept as it was read
            out.Line(r.line, r.raw);
            return;
        }
        if (c.kept) {
            out.Line(c.text, std::string_view());
            ++changed_;
        } else if (removed.HasWriter()) {
            removed.Line(r.line, r.raw);
        }
        for (CleanReasons rest = c.reasons; rest != 0; rest &= rest - 1) ++counts_[std::countr_zero(rest)];
        if (report_) report_->Row(number_, r.line, c.kept ? c.text : std::string_view(), c.reasons);
    }

    RunContext& ctx_;
    TLineCleaner cleaner_;
    TLineCleaner helperCleaner_;
    CleanReport* report_;
    std::vector<Record> records_;
    std::vector<Decision> decisions_;
    std::string helperText_;
    std::uint64_t firstIndex_ = 0;  // of the batch's first line in the merged list
    std::uint64_t number_ = 0;      // of the line in its source
    std::size_t share_ = 26;        // this thread's part of a batch, in 64ths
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
