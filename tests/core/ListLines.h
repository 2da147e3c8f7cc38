#pragma once
// A TStringList's lines as a vector and back, for comparing lists.
#include <string>
#include <vector>

#include "quillon/core/StringList.h"

inline std::vector<std::string> Lines(const TStringList& list) {
    std::vector<std::string> r;
    for (std::size_t i = 0; i < list.Count(); ++i) r.emplace_back(list[i]);
    return r;
}

inline TStringList ListOf(const std::vector<std::string>& lines) {
    TStringList list;
    for (const auto& l : lines) list.Add(l);
    return list;
}
