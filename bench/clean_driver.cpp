// One run of clean or merge through tidy::Run, for bench/clean.sh to time
// (the command line takes clean's options from the option table once it
// has them; until then this is the way to run them from a shell).
//
//   clean_driver merge INPUT OUTPUT
//   clean_driver clean INPUT OUTPUT [--fix-domains] [--drop-roles]
//                [--drop-disposable] [--removed FILE] [--report FILE]
//
// Prints the run's counts and, for clean, what the shipped disposable set
// takes (its index on the heap, its text in the program) to standard error.
#include <cstdio>
#include <cstring>
#include <string>

#include "quillon/tidy/Clean.h"
#include "quillon/tidy/Tidy.h"
#include "quillon/tidy/TreatmentTable.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: clean_driver merge|clean INPUT OUTPUT [options]\n");
        return 2;
    }
    tidy::RunRequest req;
    const auto treatment = tidy::ParseTreatment(argv[1]);
    if (!treatment || (*treatment != tidy::Treatment::Merge && *treatment != tidy::Treatment::Clean)) {
        std::fprintf(stderr, "clean_driver: merge or clean, not %s\n", argv[1]);
        return 2;
    }
    req.treatment = *treatment;
    req.sources = {argv[2]};
    req.output = argv[3];
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--fix-domains") req.fixDomains = true;
        else if (a == "--drop-roles") req.dropRoles = true;
        else if (a == "--drop-disposable") req.dropDisposable = true;
        else if (a == "--removed" && i + 1 < argc) req.removedPath = argv[++i];
        else if (a == "--report" && i + 1 < argc) req.reportPath = argv[++i];
        else {
            std::fprintf(stderr, "clean_driver: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    const tidy::RunResult r = tidy::Run(req);
    if (r.status != tidy::RunStatus::Done) {
        std::fprintf(stderr, "clean_driver: the run failed%s%s\n", r.failure ? ": " : "",
                     r.failure ? r.failure->message.c_str() : "");
        return 1;
    }
    std::fprintf(stderr, "read %llu, written %llu, removed %llu, changed %llu\n",
                 static_cast<unsigned long long>(r.linesRead), static_cast<unsigned long long>(r.linesWritten),
                 static_cast<unsigned long long>(r.linesRemoved), static_cast<unsigned long long>(r.linesChanged));
    if (req.treatment == tidy::Treatment::Clean) {
        for (std::size_t i = 0; i < tidy::kCleanReasonCount; ++i)
            if (r.cleanReasons[i] != 0)
                std::fprintf(stderr, "  %s %llu\n", std::string(tidy::CleanReasonName(static_cast<tidy::CleanReason>(i))).c_str(),
                             static_cast<unsigned long long>(r.cleanReasons[i]));
        if (req.dropDisposable)
            std::fprintf(stderr, "disposable set: %zu domains, index %zu KiB, text %zu KiB\n",
                         tidy::ShippedDisposableDomains().Size(), tidy::ShippedDisposableDomains().IndexBytes() / 1024,
                         tidy::ShippedDisposableText().size() / 1024);
    }
    return 0;
}
