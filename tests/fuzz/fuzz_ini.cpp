// The INI reader on random files: never fails, and every value it gives
// is a single line of at most 2047 bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "quillon/core/IniFile.h"

namespace {
void Check(const std::string& v) {
    if (v.size() > TIniFile::kMaxValue) std::abort();
    if (v.find('\n') != std::string::npos || v.find('\r') != std::string::npos) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/quillon-fuzz-ini-XXXXXX";
        const int fd = ::mkstemp(tmpl.data());
        if (fd < 0) std::abort();
        ::close(fd);
        static std::string kept;
        kept = tmpl;
        std::atexit([] { ::unlink(kept.c_str()); });
        return tmpl;
    }();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const TIniFile ini(path);
    for (std::string_view section : {"ToolsFrm", "toolsfrm", "", "a"}) {
        for (std::string_view key : {"FormCaption", "BefExit", "a", "", "TabSheet1.Button6"}) {
            Check(ini.ReadString(section, key, ""));
        }
    }
    return 0;
}
