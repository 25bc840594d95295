// The decompressor's one block of memory.
//
// All decoder memory is a single 100220-byte allocation made at start-up:
// nothing is allocated while a file is decoded.  The block is carved into
// four regions at fixed offsets; WorkArea is only a handle naming them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decompressor/code_sets.h"
#include "decompressor/decoder_state.h"

namespace dezek {

constexpr std::size_t WORK_AREA_SIZE = 100220;
constexpr std::size_t WINDOW_SIZE = 65536;
constexpr std::size_t STATE_OFFSET = 65536;
constexpr std::size_t STATE_REGION_SIZE = 3623;
constexpr std::size_t TABLES_OFFSET = STATE_OFFSET + STATE_REGION_SIZE;     // 69159
constexpr std::size_t INPUT_OFFSET = TABLES_OFFSET + sizeof(DecodeTables);  // 92012
constexpr std::size_t INPUT_BUFFER_SIZE = 8192;
constexpr std::size_t INPUT_REGION_SIZE = INPUT_BUFFER_SIZE + 16;

static_assert(sizeof(DecoderState) <= STATE_REGION_SIZE);
static_assert(STATE_OFFSET % alignof(DecoderState) == 0);
static_assert(INPUT_OFFSET + INPUT_REGION_SIZE == WORK_AREA_SIZE);

struct WorkArea {
  uint8_t* base = nullptr;  // the whole block; its start is also the stored-file copy buffer
  uint8_t* window = nullptr;
  DecoderState* state = nullptr;
  DecodeTables* tables = nullptr;
  uint8_t* input = nullptr;
};

// Allocates the block, all bytes 0 (a fresh start still sets the state and
// the window).  Returns a handle with base == nullptr when memory is short.
WorkArea allocate_work_area();
void release_work_area(WorkArea& area);

}  // namespace dezek
