// Reading one input file whole: the packer works on a file at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dezek::zekpack {

// The bytes of the file at `path`.  Throws InputError when it cannot be
// opened or read, or when it has grown past the largest size an archive
// can hold.
std::vector<uint8_t> read_input_file(const std::string& path);

}  // namespace dezek::zekpack
