#pragma once
// Where the program looks for its two INI files besides the executable's
// folder: the user's configuration folder of the desktop (XDG), so that a
// program installed into a folder the user cannot write still has them.
#include <string>

// "$XDG_CONFIG_HOME/quillon/", or "~/.config/quillon/" when XDG_CONFIG_HOME
// is unset, empty or not an absolute path. Ends with "/". Empty when no home
// folder is known either.
std::string UserConfigDir();

// The language file "ToolsBig5.ini": the one beside the executable, else the
// one in UserConfigDir(); the empty text when neither exists.
std::string LanguageFilePath();
