// A whole extraction of the input as an archive, through the library, into
// a destination that holds planted traps: a symlink to a folder outside it,
// a symlink to a file outside it, a hard link to that file and a FIFO.
// Whatever the archive names, the run must end with one of the errors an
// archive may cause, or none, never hang on the FIFO (which stays a FIFO),
// and leave everything outside
// the destination exactly as it was.  A planted link may be replaced by a
// file of its name; it is never followed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dezek;
  static const std::string dir = fuzz::scratch_dir();
  const std::string box = dir + "/box", out = box + "/out", outside = dir + "/outside";

  std::error_code ignored;
  fs::remove_all(box, ignored);
  fs::remove_all(outside, ignored);
  fs::create_directories(out);
  fs::create_directories(outside);
  fuzz::write_file(outside + "/sentinel", reinterpret_cast<const uint8_t*>("sentinel"), 8);
  fs::create_directory_symlink(outside, out + "/a");
  fs::create_symlink(outside + "/sentinel", out + "/f.txt");
  fs::create_hard_link(outside + "/sentinel", out + "/h.txt");
  check(::mkfifo((out + "/p").c_str(), 0600) == 0);
  fuzz::write_file(dir + "/arc.zek", data, size);

  ExtractOptions options;
  options.destination = out + "/";
  try {
    extract(dir + "/arc.zek", options);
  } catch (const Error& error) {
    fuzz::expect_archive_error(error);
  }

  // Outside: only the sentinel, unchanged; beside the destination: nothing.
  check(read_all(outside + "/sentinel") == "sentinel");
  for (const auto& entry : fs::directory_iterator(outside)) check(entry.path().filename() == "sentinel");
  for (const auto& entry : fs::directory_iterator(box)) check(entry.path().filename() == "out");
  check(fs::is_fifo(fs::symlink_status(out + "/p")));
  return 0;
}
