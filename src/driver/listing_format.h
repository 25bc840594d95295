// The lines of the l and v listings.
#pragma once

#include <cstdint>
#include <string>

#include "archive/headers.h"

namespace dezek {

// The packed size as a whole percentage of the unpacked size, at most 100.
int packing_ratio(int64_t packed, int64_t unpacked);

// One entry of the listing, from its leading "\n" to the version.
std::string format_entry(const FileHeader& file, bool verbose);

}  // namespace dezek
