// tidy::Run: one treatment from the sources to the committed output.
#include "RunContext.h"
#include "Treatments.h"
#include "quillon/tidy/Tidy.h"

namespace tidy {

RunResult Run(const RunRequest& request) {
    RunResult result;
    detail::RunContext ctx(request, result);
    try {
        switch (request.treatment) {
            case Treatment::Group:
            case Treatment::Sort: detail::RunHolding(ctx); break;
            case Treatment::Dedupe:
                if (request.keepOrder)
                    detail::RunKeepOrder(ctx);
                else
                    detail::RunHolding(ctx);
                break;
            case Treatment::Merge: detail::RunMerge(ctx); break;
            case Treatment::Split:
                if (request.byDomain)
                    detail::RunSplitByDomain(ctx);
                else
                    detail::RunSplit(ctx);
                break;
            case Treatment::Exclude: detail::RunExclude(ctx); break;
            case Treatment::Delete: detail::RunDelete(ctx); break;
        }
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
