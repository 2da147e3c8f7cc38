// Clean through tidy::Run on random small sources: the output is the line
// function's on every line, in order (TreatmentCheck.cpp).
#include "TreatmentCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzTreatment(tidy::Treatment::Clean, data, size);
}
