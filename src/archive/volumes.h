// Reading a file's packed data across the volumes of a split archive.
//
// read_packed is the one source of packed bytes for both stored and
// compressed files.  It never reads past the current file's data in a
// volume; when that piece is used up and the file goes on in the next
// volume, it opens that volume (asking for it when it is missing), takes its
// first file header as the continuation and reads on, all inside one call.
// The caller therefore sees one continuous stream, whatever the splits.
#pragma once

#include <cstdint>

#include "driver/program.h"

namespace dezek {

// Closes the current volume and opens the next one, prompting for it as
// long as it cannot be opened; then reads its main header and first file
// header and points the cursor at that header's packed data.  With
// show_name the continuing file's name is printed on a "..." line.
void open_next_volume(Program& program, bool show_name);

// Places up to `count` bytes of the current file's packed data in `buffer`.
// Returns the number placed (fewer than `count` only when the data has
// ended, or the volume ended early) or -1 when a read failed.
int read_packed(Program& program, uint8_t* buffer, uint16_t count);

}  // namespace dezek
