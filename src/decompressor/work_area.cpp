#include "decompressor/work_area.h"

#include <cstdlib>
#include <new>

namespace dezek {

WorkArea allocate_work_area() {
  WorkArea area;
  // Cleared once, so that no byte of the block is ever read before it has
  // been given a value: the InputBuffer past a short read, for one, is
  // peeked at (never decoded from, in an intact stream).  A fresh start
  // still sets the decoder state and the window.
  auto* block = static_cast<uint8_t*>(std::calloc(1, WORK_AREA_SIZE));
  if (block == nullptr) return area;
  area.base = block;
  area.window = block;
  // The state and tables are plain data; placement-new starts their
  // lifetime at the region offsets without touching the bytes.
  area.state = new (block + STATE_OFFSET) DecoderState;
  area.tables = new (block + TABLES_OFFSET) DecodeTables;
  area.input = block + INPUT_OFFSET;
  return area;
}

void release_work_area(WorkArea& area) {
  std::free(area.base);
  area = WorkArea{};
}

}  // namespace dezek
