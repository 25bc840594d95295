// The bytes of a marker block, a main header and a file header, with their
// check values: what writing a new archive from read entries takes.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/headers.h"

namespace dezek {

// The marker block and a main header of 13 bytes with `flags`.
std::vector<uint8_t> encode_archive_start(uint16_t flags);

// A file header for `file` as it stands (its fixed fields and its stored
// name's bytes); header_size is 32 plus the name, the check is computed.
std::vector<uint8_t> encode_file_header(const FileHeader& file);

}  // namespace dezek
