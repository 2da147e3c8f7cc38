#pragma once
// The line end that written lines get: CR LF (the window's bytes) or LF.
#include <string_view>

enum class LineEnd { CrLf, Lf };

constexpr std::string_view LineEndBytes(LineEnd end) noexcept { return end == LineEnd::CrLf ? "\r\n" : "\n"; }
