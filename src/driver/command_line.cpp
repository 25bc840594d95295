#include "driver/command_line.h"

#include <cstdio>
#include <cstdlib>

#include "commands/selection.h"

namespace dezek {
namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_destination(const std::string& arg) {
  if (arg.empty()) return false;
  const char last = arg.back();
  return last == '\\' || last == '/' || last == ':';
}

}  // namespace

Settings parse_command_line(int argc, const char* const* argv) {
  Settings settings;
  // Mask arguments go round 16 slots: from the 17th on, each replaces the
  // one given 16 places before it, so the last 16 given stay in use.
  std::vector<std::string> slots(MASK_SLOTS);
  long masks_given = 0;

  if (argc == 2) {
    // A lone argument is always an archive name, even a single letter.
    settings.command = 'X';
    settings.archive_name = argv[1];
  } else {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (settings.command == 0) {
        if (!arg.empty()) settings.command = ascii_upper(arg[0]);
      } else if (settings.archive_name.empty()) {
        settings.archive_name = arg;
      } else if (is_destination(arg)) {
        // A final '/' or ':' becomes a backslash: out/ and out\ name the same
        // folder, and D: is the folder D below the current one.
        settings.dest_path = arg;
        settings.dest_path.back() = '\\';
        // ":" alone is a drive designator without its letter: the current
        // folder, not the root that a lone backslash would name.
        if (arg == ":") settings.dest_path.clear();
      } else {
        slots[static_cast<std::size_t>(masks_given % MASK_SLOTS)] = arg;
        ++masks_given;
      }
    }
  }

  const long in_use = masks_given < MASK_SLOTS ? masks_given : MASK_SLOTS;
  settings.masks.assign(slots.begin(), slots.begin() + in_use);
  if (settings.masks.empty() && !settings.archive_name.empty()) settings.masks.push_back("*.*");

  if (base_name(settings.archive_name).find('.') == std::string::npos) {
    const char first = settings.archive_name.empty() ? '\0' : settings.archive_name[0];
    settings.archive_name += (first >= 'A' && first <= 'Z') ? ".ZEK" : ".zek";
  }
  return settings;
}

unsigned threads_setting(const char* text) {
  if (text == nullptr || *text < '1' || *text > '9') return 0;
  char* end = nullptr;
  const unsigned long n = std::strtoul(text, &end, 10);
  return *end == '\0' && n <= 64 ? static_cast<unsigned>(n) : 0;
}

void print_usage() {
  std::printf("%s", "\n Usage:     DEZEK <command> <archive> <files...>\n");
  std::printf("%s", "\n <Commands>\n");
  std::printf("%s", "\n x       Extract files with full path");
  std::printf("%s", "\n e       Extract files to current directory");
  std::printf("%s", "\n t       Test archive files");
  std::printf("%s", "\n v       Verbosely list contents of archive");
  std::printf("%s", "\n l       List contents of archive");
  std::printf("%s", "\n");
}

}  // namespace dezek
