#pragma once
// Names for temporary files: hidden, random, in a given folder.
#include <string>
#include <string_view>

// folder + "." + stem + "-" + six random letters and digits; `folder` is
// empty or ends with a slash.
std::string TempName(const std::string& folder, std::string_view stem = "quillon");
