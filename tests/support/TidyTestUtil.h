#pragma once
// Helpers of the engine and command-line tests: a temporary folder with
// small fixture files, byte-exact file contents, and requests.
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quillon/tidy/Tidy.h"

namespace testutil {

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quillon-test-XXXXXX";
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        const std::string cmd = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
        (void)!std::system(cmd.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes `bytes` to `name` and returns its full path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string p = *this / name;
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f << bytes;
        return p;
    }
    std::string MakeDir(const std::string& name) const {
        const std::string p = *this / name;
        ::mkdir(p.c_str(), 0755);
        return p;
    }
    // Every entry of the folder (no "." and ".."), sorted.
    std::vector<std::string> Entries(const std::string& sub = "") const {
        std::vector<std::string> r;
        const std::string dir = sub.empty() ? path_ : *this / sub;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (dirent* e = ::readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") r.push_back(n);
            }
            ::closedir(d);
        }
        std::sort(r.begin(), r.end());
        return r;
    }

private:
    std::string path_;
};

inline std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Lines joined, each followed by CR LF: the bytes of a written list.
inline std::string Crlf(const std::vector<std::string>& lines) {
    std::string r;
    for (const std::string& l : lines) r += l + "\r\n";
    return r;
}

// n numbered lines "a<i>@d<i % 7>.com", each with the given end.
inline std::string Numbered(std::size_t n, const std::string& end = "\r\n", std::size_t from = 0) {
    std::string r;
    for (std::size_t i = from; i < from + n; ++i) r += "a" + std::to_string(i) + "@d" + std::to_string(i % 7) + ".com" + end;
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
        case tidy::RunStatus::ExclusionUnreadable: return "ExclusionUnreadable";
    }
    return "?";
}

}  // namespace testutil
