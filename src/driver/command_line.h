// The command line: "<command> <archive> <files...>", a destination given
// by an argument that ends in a path separator, and the one-argument form
// that means "extract everything with full paths".
#pragma once

#include <string>
#include <vector>

namespace dezek {

constexpr int MASK_SLOTS = 16;

struct Settings {
  char command = 0;                // upper-case command letter, 0 when none was given
  std::string archive_name;        // rewritten to each next volume's name
  std::string dest_path;           // empty, or ending in a backslash
  std::vector<std::string> masks;  // the slots in use, at most MASK_SLOTS
  std::string code_page = "437";   // of MS-DOS names written to disk (DEZEK_CODEPAGE)
  unsigned threads = 0;            // that unpack files (DEZEK_THREADS); 0: one per core
};

Settings parse_command_line(int argc, const char* const* argv);

// The thread count DEZEK_THREADS gives (`text` its value, or nullptr when
// unset): a whole number from 1 to 64; anything else is ignored, as an
// unset variable is, and gives 0 (the default).
unsigned threads_setting(const char* text);

void print_usage();

}  // namespace dezek
