#include "archive/crc32.h"

#include <libdeflate.h>

namespace dezek {

// libdeflate presets and complements inside each call (as zlib's crc32
// does); this interface leaves both to the caller, so the running value is
// complemented on the way in and out.  Chosen over zlib's crc32 because it
// folds 64 KiB blocks about twice as fast on these machines (7.7 against
// 3.7 GB/s; the former hand-written slicing-by-eight managed 1.3).
uint32_t crc32_update(uint32_t crc, const uint8_t* data, std::size_t length) {
  // libdeflate answers a null buffer with its initial value, whatever the
  // running one was; an empty range must leave the running value alone.
  if (length == 0) return crc;
  return ~libdeflate_crc32(~crc, data, length);
}

}  // namespace dezek
