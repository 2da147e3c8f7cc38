#pragma once
// Helpers of the tests of the engine and of what runs it (the command line,
// the robustness tests): list bytes, requests, run outcomes by name, and the
// temporary folder and whole files they work with.
#include <string>
#include <vector>

#include "Files.h"
#include "TempDir.h"
#include "quillon/tidy/Tidy.h"
#include "quillon/tidy/TreatmentTable.h"

namespace testsupport {

// Lines joined, each followed by CR LF: the bytes of a written list.
inline std::string Crlf(const std::vector<std::string>& lines) {
    std::string r;
    for (const std::string& l : lines) r += l + "\r\n";
    return r;
}

// Lines joined, each followed by LF: the bytes quillon-cli writes by
// default.
inline std::string Lf(const std::vector<std::string>& lines) {
    std::string r;
    for (const std::string& l : lines) r += l + "\n";
    return r;
}

// n numbered lines "a<i>@d<i % 7>.com", each with the given end.
inline std::string Numbered(std::size_t n, const std::string& end = "\r\n", std::size_t from = 0) {
    std::string r;
    for (std::size_t i = from; i < from + n; ++i) r += "a" + std::to_string(i) + "@d" + std::to_string(i % 7) + ".com" + end;
    return r;
}

// Every treatment, in the table's order: the values of the tests that run
// each one (::testing::ValuesIn).
inline std::vector<tidy::Treatment> AllTreatments() {
    std::vector<tidy::Treatment> r;
    for (const tidy::TreatmentInfo& row : tidy::Treatments()) r.push_back(row.treatment);
    return r;
}

inline tidy::RunRequest Request(tidy::Treatment t, std::vector<std::string> sources, std::string output) {
    tidy::RunRequest r;
    r.treatment = t;
    r.sources = std::move(sources);
    r.output = std::move(output);
    return r;
}

// Leftover temporary files of the writers (".quillon-XXXXXX").
inline std::vector<std::string> TempLeftovers(const TempDir& dir, const std::string& sub = "") {
    std::vector<std::string> r;
    for (const std::string& n : dir.Entries(sub))
        if (n.rfind(".quillon-", 0) == 0) r.push_back(n);
    return r;
}

inline const char* StatusName(tidy::RunStatus s) {
    switch (s) {
        case tidy::RunStatus::Done: return "Done";
        case tidy::RunStatus::Cancelled: return "Cancelled";
        case tidy::RunStatus::WriteFailed: return "WriteFailed";
        case tidy::RunStatus::ReadFailed: return "ReadFailed";
        case tidy::RunStatus::NothingRead: return "NothingRead";
        case tidy::RunStatus::ExclusionUnreadable: return "ExclusionUnreadable";
    }
    return "?";
}

}  // namespace testsupport
