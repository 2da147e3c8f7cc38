#include "quillon/lang/ConfigPlaces.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "quillon/core/PathUtil.h"

namespace {

constexpr const char* kLanguageFileName = "ToolsBig5.ini";

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    // No HOME (started by a service): the account's home folder.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return {};
}

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::string UserConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the desktop's
    // base directory rules say.
    if (xdg && xdg[0] == '/') return WithSlash(xdg) + "quillon/";
    const std::string home = HomeDir();
    if (home.empty()) return {};
    return WithSlash(home) + ".config/quillon/";
}

std::string LanguageFilePath() {
    const std::string besideExe = ExeDir() + kLanguageFileName;
    if (FileExists(besideExe)) return besideExe;
    const std::string configDir = UserConfigDir();
    if (!configDir.empty() && FileExists(configDir + kLanguageFileName)) return configDir + kLanguageFileName;
    return {};
}
