// Reading input files: whole, or piece by piece as the entry maker reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zekpack/entry_maker.h"

namespace dezek::zekpack {

// The bytes of the file at `path`.  Throws InputError when it cannot be
// opened or read, or when it has grown past the largest size an archive
// can hold.
std::vector<uint8_t> read_input_file(const std::string& path);

// The file at `path`, opened now and read where the reader asks, with its
// present size.  Throws InputError when it cannot be opened or read.
ByteSource file_source(const std::string& path);

}  // namespace dezek::zekpack
