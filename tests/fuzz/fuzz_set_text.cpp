// Setting the whole text: the lines must be exactly those of a plain
// byte-by-byte reading of the splitting rules, and the text of the list
// must give the same lines back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ReferenceLines.h"
#include "quillon/core/StringList.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TStringList list;
    list.SetText(text);
    const auto expected = ReferenceLines(text);
    if (list.Count() != expected.size()) std::abort();
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (list[i] != expected[i]) std::abort();

    TStringList again;
    again.SetText(list.Text());
    if (again.Count() != list.Count()) std::abort();
    for (std::size_t i = 0; i < list.Count(); ++i)
        if (again[i] != list[i]) std::abort();
    return 0;
}
