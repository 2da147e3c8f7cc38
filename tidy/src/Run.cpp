// tidy::Run: one treatment from the sources to the committed output.
#include "RunContext.h"
#include "Treatments.h"
#include "quillon/tidy/Tidy.h"
#include "quillon/tidy/TreatmentTable.h"

namespace tidy {

RunResult Run(const RunRequest& request) {
    RunResult result;
    detail::RunContext ctx(request, result);
    try {
        if (request.progress) request.progress->holding.store(HoldsList(request), std::memory_order_relaxed);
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
