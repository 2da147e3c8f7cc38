#pragma once
// Differential checks of one treatment on random small source files: the
// output is compared with properties every correct result has.
#include <cstddef>
#include <cstdint>

#include "quillon/tidy/Tidy.h"

int FuzzTreatment(tidy::Treatment treatment, const std::uint8_t* data, std::size_t size);
