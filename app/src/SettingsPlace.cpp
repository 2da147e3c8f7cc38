/*
 * Places the settings file beside the program if that folder is writable, else in the user's
 * configuration folder; an empty path means neither would do.
 */
#include "quillon/app/SettingsPlace.h"

#include <unistd.h>

#include "quillon/core/PathUtil.h"
#include "quillon/lang/ConfigPlaces.h"

namespace {

constexpr const char* kSettingsFileName = "tools-setting.ini";

}  // namespace

bool FolderWritable(const std::string& folder) {
    return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

std::string SettingsFilePath(const std::function<bool(const std::string&)>& folderWritable) {
    const std::string exeDir = ExeDir();
    // No separator is added, so both folders must come with a trailing slash.
    if (!exeDir.empty() && folderWritable(exeDir)) return exeDir + kSettingsFileName;
    const std::string configDir = UserConfigDir();
    if (configDir.empty()) return {};
    return configDir + kSettingsFileName;
}
