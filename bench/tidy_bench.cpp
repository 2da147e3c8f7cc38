// Micro-benchmarks of every treatment through tidy::Run, on generated
// address lists (made by bench-data.sh with the address generator when it
// is found, else by a C++ generator of the same shape). Sizes:
// QUILLON_BENCH_LINES (default 1,000,000 lines); the exclusion file holds
// 87,000 lines of seed 2.
//
//   build/bench/tidy_bench [--benchmark_filter=Merge] [benchmark options]
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "quillon/core/DescriptorLimit.h"
#include "quillon/core/FileWriter.h"
#include "quillon/core/Seams.h"
#include "quillon/tidy/Tidy.h"
#include "quillon/tidy/TreatmentTable.h"

namespace {

std::string gDir;
std::string gInput;
std::string gExclusion;
std::uint64_t gLines = 0;
std::uint64_t gBytes = 0;

// A list of the generator's shape: Zipf-like domains, repeats in another
// case, mostly CR LF ends with some LF and CR, rare blanks and odd lines.
void GenerateInCpp(std::uint64_t lines, unsigned seed, const std::string& path, bool lfOnly) {
    static const char* big[] = {"qq.com", "163.com", "126.com", "gmail.com", "hotmail.com", "yahoo.com",
                                "sina.com", "sohu.com", "outlook.com", "foxmail.com"};
    std::mt19937_64 rng(seed);
    auto word = [&](int lo, int hi) {
        static const char alnum[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string s;
        const int n = lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
        for (int i = 0; i < n; ++i) s += alnum[rng() % 36];
        return s;
    };
    std::vector<std::string> small;
    for (std::uint64_t i = 0; i < std::max<std::uint64_t>(50, lines / 40); ++i) small.push_back(word(3, 12) + ".com");
    std::vector<std::string> seen;
    std::ofstream out(path, std::ios::binary);
    std::string buf;
    for (std::uint64_t i = 0; i < lines; ++i) {
        std::string addr;
        const unsigned r = static_cast<unsigned>(rng() % 1000);
        if (!seen.empty() && r < 150) {
            addr = seen[rng() % seen.size()];
            if (rng() % 3 == 0)
                for (char& c : addr) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        } else if (r == 150) {
            addr.clear();
        } else {
            addr = word(4, 14) + "@" + (rng() % 100 < 55 ? std::string(big[rng() % 10]) : small[rng() % small.size()]);
            if (seen.size() < 200000) seen.push_back(addr);
        }
        const unsigned e = static_cast<unsigned>(rng() % 100);
        buf += addr;
        buf += lfOnly ? "\n" : (e < 98 ? "\r\n" : (e < 99 ? "\n" : "\r"));
        if (buf.size() > (1u << 20)) {
            out << buf;
            buf.clear();
        }
    }
    out << buf;
}

// The list through bench-data.sh; when that cannot make it (it says why),
// the C++ generator of the same shape.
void Generate(std::uint64_t lines, unsigned seed, const std::string& path, bool lfOnly) {
    const std::string cmd = "bash '" QUILLON_BENCH_DATA "' list '" + path + "' " + std::to_string(lines) + " " +
                            std::to_string(seed) + (lfOnly ? " lf" : "");
    if (std::system(cmd.c_str()) == 0) return;
    std::fprintf(stderr, "using the C++ generator for %s\n", path.c_str());
    GenerateInCpp(lines, seed, path, lfOnly);
}

void RunTreatment(benchmark::State& state, tidy::Treatment t) {
    tidy::RunRequest req;
    req.treatment = t;
    req.sources = {gInput};
    req.output = gDir + "/out.txt";
    req.splitSize = 200000;
    req.exclusionPath = gExclusion;
    req.keyword = "qq";
    for (auto _ : state) {
        const tidy::RunResult r = tidy::Run(req);
        if (r.status != tidy::RunStatus::Done) state.SkipWithError("run failed");
        benchmark::DoNotOptimize(r.linesWritten);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * gLines));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gBytes));
}

// One benchmark a treatment of the table, named after it: BM_Group,
// BM_Sort, ...
void RegisterTreatments() {
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) {
        std::string name = "BM_" + std::string(row.name);
        name[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[3])));
        benchmark::RegisterBenchmark(name.c_str(), &RunTreatment, row.treatment)->Unit(benchmark::kMillisecond);
    }
}

// split --by-domain into state.range(0) files, one line each; with
// state.range(1) set, through named temporary files held until the commit
// (as on a file system without unnamed ones), else unnamed ones, which
// need a descriptor each (a size past the descriptors free is skipped).
// Registering a named file took a scan of every slot before it: 100,000
// domains took minutes.
void SplitByDomain(benchmark::State& state) {
    const auto domains = static_cast<std::uint64_t>(state.range(0));
    const bool named = state.range(1) != 0;
    if (!named && FreeDescriptors() < domains + kDescriptorReserve) {
        state.SkipWithError("fewer descriptors free than files (ulimit -Hn)");
        return;
    }
    const std::string dir = gDir + "/domains-" + std::to_string(domains);
    ::mkdir(dir.c_str(), 0700);
    const std::string input = dir + ".txt";
    {
        std::ofstream out(input, std::ios::binary);
        for (std::uint64_t i = 0; i < domains; ++i) out << "u@d" << i << ".example.com\r\n";
    }
    tidy::RunRequest req;
    req.treatment = tidy::Treatment::Split;
    req.byDomain = true;
    req.sources = {input};
    req.output = dir + "/out.txt";
    core::seams::Get().namedTempFiles = named;
    for (auto _ : state) {
        const tidy::RunResult r = tidy::Run(req);
        if (r.status != tidy::RunStatus::Done) state.SkipWithError(r.failure ? r.failure->message.c_str() : "failed");
    }
    core::seams::Get().namedTempFiles = false;
    const std::string cleanup = "rm -rf '" + dir + "' '" + input + "'";
    if (std::system(cleanup.c_str()) != 0) state.SkipWithError("cleanup failed");
}
BENCHMARK(SplitByDomain)
    ->ArgsProduct({{10000, 40000, 100000}, {1, 0}})
    ->ArgNames({"domains", "named"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    RaiseDescriptorLimit();  // as the programs do
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterTreatments();

    gLines = 1000000;
    if (const char* env = std::getenv("QUILLON_BENCH_LINES")) gLines = std::strtoull(env, nullptr, 10);
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillon-tidy-bench-XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    gDir = tmpl;
    gInput = gDir + "/input.txt";
    gExclusion = gDir + "/exclusion.txt";
    Generate(gLines, 7, gInput, false);
    Generate(87000, 2, gExclusion, true);
    struct stat st;
    if (::stat(gInput.c_str(), &st) == 0) gBytes = static_cast<std::uint64_t>(st.st_size);
    benchmark::AddCustomContext("input", std::to_string(gLines) + " lines, " + std::to_string(gBytes) + " bytes");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const std::string cleanup = "rm -rf '" + gDir + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
