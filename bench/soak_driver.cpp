// The soak: every treatment in turn on one large list, in one process,
// several rounds. After each run it prints the run's peak resident memory
// (VmHWM, reset before the run through /proc/self/clear_refs) and the
// resident memory left once the run is over (VmRSS), so that a run that
// keeps memory, or a peak that grows from round to round, shows.
//
//   soak_driver INPUT EXCLUSION WORKDIR [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quillon/tidy/Tidy.h"
#include "quillon/tidy/TreatmentTable.h"

namespace {

// A field of /proc/self/status in kB ("VmHWM", "VmRSS"), or -1.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

// Sets the peak (VmHWM) back to the present resident size.
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

double MiB(long kb) { return static_cast<double>(kb) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: soak_driver INPUT EXCLUSION WORKDIR [ROUNDS]\n");
        return 2;
    }
    const std::string input = argv[1], exclusion = argv[2], work = argv[3];
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 2;
    namespace fs = std::filesystem;
    fs::create_directories(work);

    const auto order = tidy::Treatments();
    const long startRss = StatusKb("VmRSS");
    std::printf("start: VmRSS %.1f MiB; input %.1f MiB\n", MiB(startRss),
                static_cast<double>(fs::file_size(input)) / (1024.0 * 1024.0));
    std::printf("%-5s %-8s %9s %12s %12s %6s %14s %14s\n", "round", "run", "seconds", "lines read", "lines written",
                "files", "peak (VmHWM)", "after (VmRSS)");

    std::vector<long> firstPeak(order.size()), lastPeak(order.size());
    long firstAfter = 0, lastAfter = 0;
    bool failed = false;
    for (int round = 1; round <= rounds; ++round) {
        for (std::size_t i = 0; i < order.size(); ++i) {
            tidy::RunRequest req;
            req.treatment = order[i].treatment;
            req.sources = {input};
            req.output = work + "/out.txt";
            req.splitSize = 200000;
            req.exclusionPath = exclusion;
            req.keyword = "qq";
            if (!ResetPeak()) std::fprintf(stderr, "cannot reset the peak: /proc/self/clear_refs\n");
            const auto t0 = std::chrono::steady_clock::now();
            const tidy::RunResult r = tidy::Run(req);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const long peak = StatusKb("VmHWM"), after = StatusKb("VmRSS");
            std::printf("%-5d %-8s %9.2f %12llu %12llu %6llu %10.1f MiB %10.1f MiB\n", round, std::string(order[i].name).c_str(), seconds,
                        static_cast<unsigned long long>(r.linesRead), static_cast<unsigned long long>(r.linesWritten),
                        static_cast<unsigned long long>(r.filesWritten), MiB(peak), MiB(after));
            std::fflush(stdout);
            if (r.status != tidy::RunStatus::Done) {
                std::fprintf(stderr, "%s failed: %s\n", std::string(order[i].name).c_str(), r.failure ? r.failure->message.c_str() : "");
                failed = true;
            }
            if (round == 1) firstPeak[i] = peak;
            lastPeak[i] = peak;
            if (round == 1 && i + 1 == order.size()) firstAfter = after;
            if (i + 1 == order.size()) lastAfter = after;
            // The outputs go at once: the disk holds one at a time.
            for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
        }
    }
    std::printf("\nround-to-round: resident after the last run %.1f MiB (round 1) -> %.1f MiB (round %d)\n",
                MiB(firstAfter), MiB(lastAfter), rounds);
    for (std::size_t i = 0; i < order.size(); ++i)
        std::printf("  %-8s peak %.1f MiB (round 1) -> %.1f MiB (round %d)\n", std::string(order[i].name).c_str(), MiB(firstPeak[i]),
                    MiB(lastPeak[i]), rounds);
    return failed ? 1 : 0;
}
