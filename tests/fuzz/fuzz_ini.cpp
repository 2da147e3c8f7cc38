// The INI reader on random files: never fails, and every value it gives
// is a single line of at most 2047 bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Files.h"
#include "TempDir.h"
#include "quillon/core/IniFile.h"

namespace {
void Check(const std::string& v) {
    if (v.size() > TIniFile::kMaxValue) std::abort();
    if (v.find('\n') != std::string::npos || v.find('\r') != std::string::npos) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One file in one folder for the whole run, removed at its end.
    static const testsupport::TempDir dir;
    static const std::string path = dir / "tools.ini";
    testsupport::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    const TIniFile ini(path);
    for (std::string_view section : {"ToolsFrm", "toolsfrm", "", "a"}) {
        for (std::string_view key : {"FormCaption", "BefExit", "a", "", "TabSheet1.Button6"}) {
            Check(ini.ReadString(section, key, ""));
        }
    }
    return 0;
}
