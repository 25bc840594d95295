// The zekpack command line:
//
//   zekpack [options] ARCHIVE FILES-OR-FOLDERS...
//
// Short options may be bundled (-sq9); an option's value follows it in the
// same argument or in the next one (-v1440k, -v 1440k, --volume=1440k).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dezek::zekpack {

constexpr int DEFAULT_LEVEL = 5;

struct Settings {
  std::string archive;  // the first volume's name, with the default extension when it had none
  std::vector<std::string> inputs;
  std::string base_dir;  // inputs are read relative to it; names stay as given
  bool solid = false;
  int level = DEFAULT_LEVEL;           // 0 stores every file
  uint64_t volume_size = 0;            // 0: one archive file of any size
  std::optional<uint32_t> fixed_time;  // MS-DOS time for every entry, instead of each file's own
  unsigned threads = 0;                // files packed at once; 0: one per core
  bool quiet = false;
  bool help = false;
  bool version = false;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws UsageError for anything it cannot use.  With --help or --version
// the rest may be missing.
Settings parse_arguments(const std::vector<std::string>& args);

std::string usage_text();

// ARCHIVE as written to disk: a name whose last component has no '.' gets
// ".zek", or ".ZEK" when the name starts with a capital, which is the name
// dezek tries for the same argument.
std::string with_default_extension(const std::string& archive);

// A thread count from 1 to MAX_THREADS.
constexpr unsigned MAX_THREADS = 256;
unsigned parse_threads(const std::string& text);

// The thread count when none is given: one per core, but no more than
// DEFAULT_THREAD_CAP, so that the memory of a run stays under 64 MiB on a
// machine with many cores.  Each packing thread holds about 2 MiB (its
// match tables, the window and the piece it packs, its read buffers;
// measured 1.8 MiB at level 5 and 2.1 MiB at level 9), on top of about
// 4 MiB for the run and up to 24 MiB of packed data waiting to be written:
// 16 threads stay near 45 MiB, 32 reached 71 MiB.
constexpr unsigned DEFAULT_THREAD_CAP = 16;
unsigned default_threads(unsigned cores);

// A byte count with an optional binary suffix k, m or g.
uint64_t parse_size(const std::string& text);

// YYYY-MM-DDTHH:MM[:SS] as an MS-DOS date and time.
uint32_t parse_time(const std::string& text);

}  // namespace dezek::zekpack
