#include "Request.h"

namespace cli {

tidy::RunRequest BuildRequest(const Options& o, StdStreams streams, const std::atomic<bool>* cancel) {
    tidy::RunRequest request;
    request.treatment = o.treatment;
    request.sources = o.sources;
    request.output = o.output.value_or("-");
    request.splitSize = o.size;
    request.byDomain = o.byDomain;
    if (o.exclusion) request.exclusionPath = *o.exclusion;
    if (o.keyword) request.keyword = *o.keyword;
    request.keepOrder = o.keepOrder;
    if (o.removed) request.removedPath = *o.removed;
    request.fixDomains = o.fixDomains;
    request.dropRoles = o.dropRoles;
    request.dropDisposable = o.dropDisposable;
    if (o.disposableList) request.disposableListPath = *o.disposableList;
    if (o.report) request.reportPath = *o.report;
    request.lineEnd = o.lineEnd;
    request.memoryBudget = o.memory;
    if (o.tempDir) request.spillFolder = *o.tempDir;
    // The command line reads and writes streams, and fails on a source it
    // cannot read unless told to skip it.
    request.allowStreams = true;
    request.standardInput = streams.in;
    request.standardOutput = streams.out;
    request.strictSources = !o.skipUnreadable;
    request.cancel = cancel;
    return request;
}

const char* ClosedStreamNeeded(const Options& o, const StdStreams& streams) {
    if (streams.inClosed)
        for (const std::string& source : o.sources)
            if (source == "-") return "standard input is closed";
    if (streams.outClosed) {
        // The null device now holds the descriptor: only "-" (or no
        // output at all) can mean it.
        if (o.output.value_or("-") == "-" || o.removed == "-" || o.report == "-") return "standard output is closed";
    }
    return nullptr;
}

}  // namespace cli
