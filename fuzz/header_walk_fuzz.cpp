// Reads an arbitrary file as an archive with the library's reader: the
// marker block and main header checks, the walk over blocks of every type,
// the file headers with their checks and names, and, for every other input,
// each entry's data pulled through the reader; and the listing from the
// headers alone.  Every input must end in a
// completed walk or one of the errors an archive may cause; never a crash,
// a hang or a read outside a buffer.
#include <cstdint>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string archive = dezek::fuzz::scratch_dir() + "/list.zek";
  dezek::fuzz::write_file(archive, data, size);
  // Headers alone for even sizes; with the data of every readable entry for
  // odd ones, which also passes over what is left of a file read part way.
  dezek::fuzz::read_archive(archive, size % 2 == 1);
  dezek::fuzz::list_archive(archive);
  return 0;
}
