// A whole test run over a chain of up to three volume files made from the
// input, by the library's extraction (test only) or, for every other input,
// by its reader pulling each entry's data, after a listing of the chain
// from its headers.  The input is cut before each
// later occurrence of the marker block, so the natural seed is the volumes
// of a real chain laid end to end; at most three volumes are written, and
// the chain's next name is always missing, which ends a run that needs it
// with volume_declined.  Every run must end with one of the errors an
// archive may cause, or none, and never crash, hang or read outside a
// buffer.
#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/format.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dezek;
  static const std::string dir = fuzz::scratch_dir();
  static const std::string volumes[3] = {dir + "/chain.zek", dir + "/chain.z00", dir + "/chain.z01"};

  std::size_t starts[4] = {0, size, size, size};
  std::size_t count = 1;
  // A plain search: memcmp at every byte would feed libFuzzer's comparison
  // hook thousands of times per input for nothing.
  for (std::size_t at = 1; count < 3 && at + MARKER_SIZE <= size; ++at) {
    std::size_t same = 0;
    while (same < MARKER_SIZE && data[at + same] == MARKER_BLOCK[same]) ++same;
    if (same == MARKER_SIZE) starts[count++] = at;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (i < count)
      fuzz::write_file(volumes[i], data + starts[i], starts[i + 1] - starts[i]);
    else
      std::remove(volumes[i].c_str());
  }

  fuzz::list_archive(volumes[0]);
  if (size % 2 == 1) {
    fuzz::read_archive(volumes[0], true);
    return 0;
  }
  ExtractOptions options;
  options.test_only = true;
  try {
    extract(volumes[0], options);
  } catch (const Error& error) {
    fuzz::expect_archive_error(error);
  }
  return 0;
}
