// Lists an arbitrary file as an archive, with the whole `l` or `v` command
// as the program runs it: the marker block and main header checks, the walk
// over blocks of every type, the file headers with their checks and names,
// the selection and the listing lines.  Every input must end in a completed
// listing or a reported fatal failure; never a crash, a hang or a read
// outside a buffer.
#include <cstdint>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dezek;
  fuzz::quiet_console();
  static const std::string archive = fuzz::scratch_dir() + "/list.zek";
  fuzz::write_file(archive, data, size);
  // Both listings from the same inputs: the short one cuts names down to
  // their last component, the verbose one prints them whole.
  const int code = fuzz::run_command({size % 2 == 0 ? "l" : "v", archive});
  // A listing either completes or fails as a bad, broken or unreadable archive.
  if (code != EXIT_OK && code != EXIT_FATAL) __builtin_trap();
  return 0;
}
