/*
 * Hands the request to a background run, then polls it from the calling thread, redrawing the
 * optional line from the shared progress object between waits.
 */
#include "RunWithProgress.h"

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <optional>

#include "ProgressLine.h"
#include "quillon/tidy/BackgroundRun.h"

namespace cli {

tidy::RunResult RunWithProgress(tidy::RunRequest request, std::ostream* progressTo) {
    tidy::RunProgress progress;
    request.progress = &progress;
    std::optional<TProgressLine> line;
    if (progressTo) line.emplace(*progressTo, progressTo == &std::cerr && ::isatty(2) == 1);

    // Declared after `progress` and `line`, so it is destroyed before them, also when Update or
    // Take throws; the request holds a pointer to `progress`.
    tidy::TBackgroundRun run(std::move(request));
    if (line) line->Update(progress);  // at once: a short run shows its first phase too
    while (!run.WaitFor(std::chrono::milliseconds(200)))
        if (line) line->Update(progress);
    if (line) line->Finish();
    return run.Take();
}

}  // namespace cli
