// Where unpacked bytes go: the output file, or nowhere when testing or
// skipping.  Either way they pass through the file's running CRC-32, so the
// check costs no second pass.
#pragma once

#include <cstdint>

#include "driver/program.h"

namespace dezek {

// The decompressor's write callback.  Returns `length`, or -1 when the
// bytes could not all be written.
int write_output(OutputSink& sink, const uint8_t* buffer, uint16_t length);

}  // namespace dezek
