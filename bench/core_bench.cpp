// Micro-benchmarks of the line list on generated address lists: load, sort,
// sort by domain, the duplicate filter's sorted-mode rebuild (bulk and
// literal), save, and the three in a row. Sizes 1M and 10M lines; the
// inputs are generated once through bench-data.sh into
// ${TMPDIR:-/tmp}/quillon-bench/.
//
// Rates are per second of processor time (the process is single-threaded;
// wall time suffers on a shared machine). Counters: items_per_second is
// lines per second; "B/line" is the growth
// of the process's peak resident memory during the measured step, per line
// (for a load that includes the mapped file's pages).
//
//   core_bench [benchmark options]
//   core_bench --peak INPUT OUTPUT   load, sort and save once, for
//                                    /usr/bin/time -f "%e s %M KB"
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "quillon/core/StringList.h"

namespace {

std::string BenchDir() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/quillon-bench";
}

// The generated list of `lines` lines, made on first use by bench-data.sh.
const std::string& Input(std::int64_t lines) {
    static std::map<std::int64_t, std::string> made;
    auto it = made.find(lines);
    if (it != made.end()) return it->second;
    const std::string path = BenchDir() + "/core-" + std::to_string(lines) + "-1.txt";
    const std::string cmd = "bash '" QUILLON_BENCH_DATA "' list '" + path + "' " + std::to_string(lines) + " 1";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "generating %s failed\n", path.c_str());
        std::exit(1);
    }
    return made.emplace(lines, path).first->second;
}

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return 0;
}

// Peak resident memory, measured from a reset high-water mark.
class PeakMeter {
public:
    PeakMeter() {
        std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current RSS
        base_ = StatusKb("VmRSS:");
    }
    double GrowthBytes() const { return static_cast<double>(StatusKb("VmHWM:") - base_) * 1024.0; }

private:
    long base_;
};

void Report(benchmark::State& state, std::size_t lines, double peakGrowth) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(lines));
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["B/line"] = lines ? peakGrowth / static_cast<double>(lines) : 0.0;
}

std::string_view AfterAt(std::string_view line) {
    const void* at = line.empty() ? nullptr : std::memchr(line.data(), '@', line.size());
    return at ? line.substr(static_cast<std::size_t>(static_cast<const char*>(at) - line.data()) + 1) : line;
}

void BM_Load(benchmark::State& state) {
    const std::string& path = Input(state.range(0));
    double peak = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        PeakMeter meter;
        TStringList list;
        list.LoadFromFile(path);
        peak = meter.GrowthBytes();
        lines = list.Count();
        state.PauseTiming();
        list.Clear();  // unmapping is not part of the load
        state.ResumeTiming();
    }
    Report(state, lines, peak);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(st.st_size));
}

// Runs `step` on a fresh copy of the loaded list in each iteration.
template <class Step>
void OnLoadedList(benchmark::State& state, Step step) {
    TStringList loaded;
    loaded.LoadFromFile(Input(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TStringList list(loaded);
        PeakMeter meter;
        state.ResumeTiming();
        step(list);
        state.PauseTiming();
        peak = meter.GrowthBytes();
        benchmark::DoNotOptimize(list.Count());
        state.ResumeTiming();
    }
    Report(state, loaded.Count(), peak);
}

void BM_Sort(benchmark::State& state) {
    OnLoadedList(state, [](TStringList& list) { list.Sort(); });
}

void BM_SortByDomain(benchmark::State& state) {
    OnLoadedList(state, [](TStringList& list) { list.SortByKey(&AfterAt); });
}

// The duplicate filter as the treatments run it: ignore duplicates, sorted
// mode (which sorts), then the rebuild in one pass.
void BM_DedupeRebuild(benchmark::State& state) {
    OnLoadedList(state, [](TStringList& list) {
        list.SetDuplicates(TDuplicates::dupIgnore);
        list.SetSorted(true);
        list.RemoveAdjacentDuplicates();
    });
}

// The rebuild taken literally: the sorted list's whole text set back.
void BM_DedupeLiteralSetText(benchmark::State& state) {
    TStringList loaded;
    loaded.LoadFromFile(Input(state.range(0)));
    loaded.SetDuplicates(TDuplicates::dupIgnore);
    loaded.SetSorted(true);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TStringList list(loaded);
        PeakMeter meter;
        state.ResumeTiming();
        list.SetText(list.Text());
        state.PauseTiming();
        peak = meter.GrowthBytes();
        benchmark::DoNotOptimize(list.Count());
        state.ResumeTiming();
    }
    Report(state, loaded.Count(), peak);
}

void BM_Save(benchmark::State& state) {
    TStringList list;
    list.LoadFromFile(Input(state.range(0)));
    list.Sort();
    const std::string out = BenchDir() + "/core-save-" + std::to_string(::getpid()) + ".txt";
    double peak = 0;
    for (auto _ : state) {
        PeakMeter meter;
        list.SaveToFile(out);
        peak = meter.GrowthBytes();
    }
    std::remove(out.c_str());
    Report(state, list.Count(), peak);
}

void BM_LoadSortSave(benchmark::State& state) {
    const std::string& path = Input(state.range(0));
    const std::string out = BenchDir() + "/core-lss-" + std::to_string(::getpid()) + ".txt";
    double peak = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        PeakMeter meter;
        {
            TStringList list;
            list.LoadFromFile(path);
            list.Sort();
            list.SaveToFile(out);
            lines = list.Count();
            peak = meter.GrowthBytes();
        }
    }
    std::remove(out.c_str());
    Report(state, lines, peak);
}

constexpr std::int64_t k1M = 1000000, k10M = 10000000;

BENCHMARK(BM_Load)->Arg(k1M)->Arg(k10M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Arg(k1M)->Arg(k10M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByDomain)->Arg(k1M)->Arg(k10M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DedupeRebuild)->Arg(k1M)->Arg(k10M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DedupeLiteralSetText)->Arg(k1M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Arg(k1M)->Arg(k10M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSortSave)->Arg(k1M)->Arg(k10M)->Unit(benchmark::kMillisecond);

double CpuMs() {
    timespec t;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One load, sort and save, with the wall and processor time of each step
// on stderr.
int Peak(const char* input, const char* output) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto t0 = Clock::now();
    const double c0 = CpuMs();
    TStringList list;
    list.LoadFromFile(input);
    const auto t1 = Clock::now();
    const double c1 = CpuMs();
    list.Sort();
    const auto t2 = Clock::now();
    const double c2 = CpuMs();
    list.SaveToFile(output);
    const auto t3 = Clock::now();
    const double c3 = CpuMs();
    std::fprintf(stderr,
                 "%zu lines, wall (cpu) ms: load %.0f (%.0f), sort %.0f (%.0f), save %.0f (%.0f), total %.0f (%.0f)\n",
                 list.Count(), ms(t1 - t0), c1 - c0, ms(t2 - t1), c2 - c1, ms(t3 - t2), c3 - c2, ms(t3 - t0), c3 - c0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Large blocks always come from their own mapping and go back on free,
    // so that the growth of the peak resident memory shows each step's own.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) return Peak(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
