// Public entry of the unpack-15 decompressor.
//
// decompress_file turns one file's packed data into its unpacked bytes.  It
// pulls packed bytes through `read` and pushes unpacked bytes through
// `write`; it owns no file and allocates nothing.  Before the first call the
// caller runs build_code_lists() once and build_decode_tables(*area.tables)
// once per work area.  A caller that pulls bytes instead decodes in steps
// (FileSteps in decoder.h).
#pragma once

#include <cstdint>
#include <functional>

#include "decompressor/work_area.h"

namespace dezek {

// Fills `buffer` with up to `count` packed bytes; returns how many it
// delivered (0 to count, fewer only once the packed data has ended) or -1.
using ReadCallback = std::function<int(uint8_t* buffer, uint16_t count)>;
// Takes `count` unpacked bytes; returns -1 when they could not be written.
using WriteCallback = std::function<int(const uint8_t* buffer, uint16_t count)>;

enum DecodeResult : int {
  DECODE_OK = 0,
  DECODE_FAILED = -1,  // a callback returned -1; waiting output was not written
  DECODE_OVERRUN = 1,  // the stream ran past its packed data: it is damaged
  DECODE_MORE = 2,     // a step ended with more of the file still to come (decoder.h)
};

// Decodes one file of `unpacked_size` bytes.  `continue_solid` keeps the
// adaptive state and the window of the previous file (solid archives);
// otherwise both start afresh.  An empty file calls neither callback.
int decompress_file(WorkArea& area, uint32_t unpacked_size, const ReadCallback& read,
                    const WriteCallback& write, bool continue_solid);

}  // namespace dezek
