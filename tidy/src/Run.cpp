// tidy::Run: one treatment from the sources to the committed output.
#include <sys/stat.h>

#include "RunContext.h"
#include "Treatments.h"
#include "quillon/core/OutputPath.h"
#include "quillon/core/PathUtil.h"
#include "quillon/core/TempFileMaker.h"
#include "quillon/tidy/Tidy.h"
#include "quillon/tidy/TreatmentTable.h"

namespace tidy {

namespace {

// A run that writes files into a folder first removes there the temporary
// files of runs that were killed (RemoveLeftoverTempFiles): the folders
// where the output, a split's files, the removed lines and the report go.
void RemoveLeftovers(const RunRequest& request) {
    for (const std::string* path : {&request.output, &request.removedPath, &request.reportPath}) {
        if (path->empty() || *path == "-") continue;
        try {
            std::string folder;
            if (request.treatment == Treatment::Split) {
                const std::string given = ExtractFilePath(*path, PathStyle::Posix());
                folder = ResolveOutputPath(given.empty() ? "." : given);
            } else {
                const std::string real = ResolveOutputPath(*path);
                struct stat st;
                if (::stat(real.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) continue;  // a stream, written in place
                folder = ExtractFilePath(real, PathStyle::Posix());
            }
            RemoveLeftoverTempFiles(folder);
        } catch (const EFileError&) {
            // A path refused or not there: the output's writer reports it.
        }
    }
}

}  // namespace

RunResult Run(const RunRequest& request) {
    RunResult result;
    detail::RunContext ctx(request, result);
    try {
        if (request.progress) request.progress->holding.store(HoldsList(request), std::memory_order_relaxed);
        RemoveLeftovers(request);
        Info(request.treatment).run(ctx);
    } catch (const detail::CancelRun&) {
        // Uncommitted temporary files were discarded while unwinding.
        result.status = RunStatus::Cancelled;
    } catch (const EAbort&) {
        result.status = RunStatus::Cancelled;  // a sort or a rebuild stopped
    } catch (const detail::NothingRead&) {
        result.status = RunStatus::NothingRead;
    } catch (const EReadError& e) {
        // A source failed after it was opened: its lines would be partial.
        ctx.Fail(RunStatus::ReadFailed, e);
    } catch (const EFileError& e) {
        // What else reaches here is an output that could not be created,
        // written or renamed.
        ctx.Fail(RunStatus::WriteFailed, e);
    }
    return result;
}

}  // namespace tidy
