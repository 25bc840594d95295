#include "commands/output_sink.h"

#include "archive/crc32.h"
#include "platform/files.h"

namespace dezek {

int write_output(OutputSink& sink, const uint8_t* buffer, uint16_t length) {
  if (!sink.discard_output && !write_all(sink.output_fd, buffer, length)) return -1;
  sink.output_crc = crc32_update(sink.output_crc, buffer, length);
  return length;
}

}  // namespace dezek
