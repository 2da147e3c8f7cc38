#pragma once
// Numbered files of an earlier split that a new one left beside its own.
#include <cstdint>
#include <optional>
#include <string>

#include "quillon/tidy/Tidy.h"

namespace tidy::detail {

// The files of `prefix`'s folder named as split's numbered files are
// (`prefix`'s file part, digits, ".txt") that a split of `written` files,
// numbered with `digits` digits at least, did not write. Their names begin
// with `prefix` as it is given. Nothing when there are none, or when the
// folder cannot be listed (the split itself is done either way).
std::optional<LeftoverParts> FindLeftoverParts(const std::string& prefix, int digits, std::uint64_t written);

}  // namespace tidy::detail
