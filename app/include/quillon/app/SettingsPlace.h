#pragma once
// Where the settings file tools-setting.ini lies: beside the executable when
// that folder may be written (a program kept in a folder of its own, used
// as it is), otherwise in the user's configuration folder. Reading looks
// where writing would go.
#include <functional>
#include <string>

// Whether the process may create files in `folder` (access(2), W_OK).
bool FolderWritable(const std::string& folder);

// The settings file's path, deciding with `folderWritable` whether the
// executable's folder can take it. Empty when it can not and no user
// configuration folder is known.
std::string SettingsFilePath(const std::function<bool(const std::string&)>& folderWritable = FolderWritable);
