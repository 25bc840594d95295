// zek's command line: a subcommand, GNU-style options, then archives (and,
// for `cat`, the paths to write out).
#pragma once

#include <string>
#include <vector>

namespace dezek::zek {

enum class Command { none, list, test, extract, cat, info, salvage };

struct Settings {
  Command command = Command::none;
  bool help = false;
  bool version = false;
  bool quiet = false;
  bool json = false;
  bool long_format = false;    // list -l
  bool verbose = false;        // extract -v: each file's path as it is written
  bool flat = false;           // extract --flat: no stored folders
  bool overwrite = false;      // extract --overwrite
  bool keep_existing = false;  // extract -k: a name taken already is passed over without a word
  bool keep_damaged = false;   // extract --keep-damaged
  bool strict = false;         // --strict: stop at the first damage instead of going past it
  std::string directory;       // extract -C
  std::string output;          // salvage -o
  std::string code_page = "437";
  unsigned jobs = 0;  // 0: one per core
  std::vector<std::string> includes;
  std::vector<std::string> excludes;
  std::vector<std::string> archives;
  std::vector<std::string> paths;  // cat
};

// What was wrong with the command line, as one line for standard error.
struct UsageError {
  std::string message;
};

// Reads the arguments after the program name.  `code_page_default` is the
// environment's choice (DEZEK_CODEPAGE), or empty.  Throws UsageError.
Settings parse_command_line(const std::vector<std::string>& args, const std::string& code_page_default);

// The --help text: of one command, or of zek as a whole.
std::string help_text(Command command);

}  // namespace dezek::zek
