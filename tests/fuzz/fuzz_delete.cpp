/*
 * Runs the shared differential check with the Delete treatment on the input.
 */
#include "TreatmentCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzTreatment(tidy::Treatment::Delete, data, size);
}
