/*
 * Turns the command line into a Settings value and supplies the usage text. parse_arguments walks
 * the arguments once, sorting them into operands, long options and groups of short ones. The
 * option setters share its index by reference and advance it when a value sits in the next
 * argument, so the walk skips that value. Bad input ends in a UsageError, and a later option
 * overwrites an earlier one. Operands are judged only after the walk, so options may also stand
 * between or after them.
 */
#include "zekpack/options.h"

#include <algorithm>
#include <cstdio>

namespace dezek::zekpack {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of an option that takes one: the rest of the argument, or the
// next argument.
std::string take_value(const std::vector<std::string>& args, std::size_t& i, const std::string& rest,
                       const std::string& option) {
  // With -v1440k the rest is the value and i stays; with -v 1440k i moves onto the value, so the
  // caller's loop does not read it again. The next argument is taken even when it starts with '-'.
  if (!rest.empty()) return rest;
  if (i + 1 >= args.size()) throw UsageError("option " + option + " needs a value");
  return args[++i];
}

int parse_level(const std::string& text) {
  // The length test comes first, so text[0] is read only when it exists; "10" is refused rather
  // than cut to 1.
  if (text.size() != 1 || !is_digit(text[0]))
    throw UsageError("the level must be a digit from 0 to 9: " + text);
  return text[0] - '0';
}

void set_long_option(Settings& settings, const std::vector<std::string>& args, std::size_t& i) {
  const std::string& arg = args[i];
  const std::size_t equals = arg.find('=');
  // Without '=', equals is npos and the whole argument is the name. Only the first '=' splits, so
  // a value may contain more of them.
  const std::string name = arg.substr(0, equals);
  const bool has_value = equals != std::string::npos;
  const std::string value = has_value ? arg.substr(equals + 1) : std::string();
  // Tests has_value, not value, so --directory= gives an empty value instead of consuming the next
  // argument. Call it once per option, since a call may advance i.
  const auto needs_value = [&]() -> std::string {
    if (has_value) return value;
    if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
    return args[++i];
  };
  const auto no_value = [&] {
    if (has_value) throw UsageError("option " + name + " takes no value");
  };
  if (name == "--solid") {
    no_value();
    settings.solid = true;
  } else if (name == "--store") {
    no_value();
    settings.level = 0;
  } else if (name == "--quiet") {
    no_value();
    settings.quiet = true;
  } else if (name == "--help") {
    no_value();
    settings.help = true;
  } else if (name == "--version") {
    no_value();
    settings.version = true;
  } else if (name == "--level") {
    settings.level = parse_level(needs_value());
  } else if (name == "--volume") {
    settings.volume_size = parse_size(needs_value());
  } else if (name == "--threads") {
    settings.threads = parse_threads(needs_value());
  } else if (name == "--directory") {
    settings.base_dir = needs_value();
  } else if (name == "--time") {
    settings.fixed_time = parse_time(needs_value());
  } else {
    throw UsageError("unknown option " + name);
  }
}

void set_short_options(Settings& settings, const std::vector<std::string>& args, std::size_t& i) {
  const std::string arg = args[i];
  for (std::size_t at = 1; at < arg.size(); ++at) {
    const char c = arg[at];
    const std::string option = std::string("-") + c;
    const std::string rest = arg.substr(at + 1);
    switch (c) {
      case 's': settings.solid = true; break;
      case 'q': settings.quiet = true; break;
      case 'h': settings.help = true; break;
      case 'V': settings.version = true; break;
      // An option with a value ends the group: whatever followed its letter was the value, so the
      // loop must not read on.
      case 'v': settings.volume_size = parse_size(take_value(args, i, rest, option)); return;
      case 'j': settings.threads = parse_threads(take_value(args, i, rest, option)); return;
      case 'C': settings.base_dir = take_value(args, i, rest, option); return;
      case 't': settings.fixed_time = parse_time(take_value(args, i, rest, option)); return;
      default:
        // Each digit is an option of its own, so in -19 the 9 replaces the 1.
        if (is_digit(c)) {
          settings.level = c - '0';
          break;
        }
        throw UsageError("unknown option " + option);
    }
  }
}

}  // namespace

Settings parse_arguments(const std::vector<std::string>& args) {
  Settings settings;
  std::vector<std::string> operands;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument count as operands. The "--" test below has to precede the
    // one for a long option, which would reject "--" as unknown.
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg[1] == '-') {
      set_long_option(settings, args, i);
    } else {
      set_short_options(settings, args, i);
    }
  }
  // Leaves archive and inputs empty, so the caller must handle help and version before using them.
  // A bad option has already thrown by now, even beside --help.
  if (settings.help || settings.version) return settings;
  if (operands.empty()) throw UsageError("no archive name given");
  if (operands.size() < 2) throw UsageError("no files or folders given to put into " + operands[0]);
  // Without this check an empty name would become ".zek".
  if (operands[0].empty()) throw UsageError("the archive name is empty");
  settings.archive = with_default_extension(operands[0]);
  settings.inputs.assign(operands.begin() + 1, operands.end());
  return settings;
}

// The defaults and limits in this text are typed in by hand; change them together with
// DEFAULT_LEVEL and DEFAULT_THREAD_CAP.
std::string usage_text() {
  return "usage: zekpack [options] ARCHIVE FILES-OR-FOLDERS...\n"
         "\n"
         "Writes the files and folders into the Zek archive ARCHIVE (\".zek\" is added\n"
         "when it has no extension), replacing it if it exists.\n"
         "\n"
         "  -s, --solid            compress all files as one stream\n"
         "  -v, --volume=SIZE      split into volumes of at most SIZE bytes (suffix k, m\n"
         "                         or g for KiB, MiB, GiB): ARCHIVE, then .z00, .z01...\n"
         "  -0, --store            store the files without compressing them\n"
         "  -1 ... -9, --level=N   compression level: 1 fastest, 9 smallest (default 5);\n"
         "                         8 and 9 plan each stretch of the parse as a whole\n"
         "                         and are several times slower\n"
         "  -j, --threads=N        pack up to N files at once (default: one per core,\n"
         "                         at most 16, which keeps memory under 64 MiB); the\n"
         "                         archive is the same for every N, and a solid\n"
         "                         archive is always packed as one stream\n"
         "  -C, --directory=DIR    read FILES-OR-FOLDERS relative to DIR\n"
         "  -t, --time=TIME        give every entry the time YYYY-MM-DDTHH:MM[:SS]\n"
         "                         instead of its modification time\n"
         "  -q, --quiet            print only warnings and errors, and no progress\n"
         "                         line (shown on a terminal for runs over a second)\n"
         "  -h, --help             print this text\n"
         "  -V, --version          print the version\n"
         "\n"
         "Exit status: 0 when the archive was written; 1 when it was written, but\n"
         "without a file that cannot be stored (of 4 GiB or more); 2 when a file\n"
         "could not be read or the archive could not be written (then no archive\n"
         "file is left behind), or for a wrong command line.\n";
}

std::string with_default_extension(const std::string& archive) {
  const std::size_t slash = archive.rfind('/');
  // Only the last component counts: "out.d/backup" still gets an extension, while "backup."
  // already has its dot.
  const std::string last = slash == std::string::npos ? archive : archive.substr(slash + 1);
  if (last.find('.') != std::string::npos) return archive;
  return archive + (archive[0] >= 'A' && archive[0] <= 'Z' ? ".ZEK" : ".zek");
}

// The lower bound matters because hardware_concurrency() may return 0: 0 gives 1, 8 stays 8 and 64
// gives 16.
unsigned default_threads(unsigned cores) { return std::clamp(cores, 1u, DEFAULT_THREAD_CAP); }

unsigned parse_threads(const std::string& text) {
  // The order matters: std::stoul throws its own exceptions on empty or huge text, so it runs only
  // on one to three digits. "007" passes as 7, "300" fails the range.
  if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), is_digit) ||
      std::stoul(text) < 1 || std::stoul(text) > MAX_THREADS) {
    throw UsageError("the thread count must be a number from 1 to " + std::to_string(MAX_THREADS) + ": " +
                     text);
  }
  return static_cast<unsigned>(std::stoul(text));
}

uint64_t parse_size(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && is_digit(text[digits])) ++digits;
  // At least one digit must lead, and at most 15 keep std::stoull within 64 bits. For "1440k" the
  // value is 1440 and the suffix "k", giving 1440 << 10 = 1474560.
  if (digits == 0 || digits > 15) throw UsageError("not a size: " + text);
  uint64_t value = std::stoull(text.substr(0, digits));
  const std::string suffix = text.substr(digits);
  if (suffix == "k" || suffix == "K") {
    value <<= 10;
  } else if (suffix == "m" || suffix == "M") {
    value <<= 20;
  } else if (suffix == "g" || suffix == "G") {
    value <<= 30;
  } else if (!suffix.empty()) {
    throw UsageError("not a size: " + text + " (use a number of bytes, or k, m or g after it)");
  }
  // Zero is refused because volume_size 0 means a single unsplit file.
  if (value == 0) throw UsageError("a volume size must be more than 0");
  return value;
}

uint32_t parse_time(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  // %n stores the characters read so far and does not count as a field. "2024-05-06T07:08" gives 5
  // fields and used 16; with ":09" the second %n raises it to 19. A trailing ":" leaves used at 16
  // against a length of 17, so the size test below rejects it.
  const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n:%2d%n", &year, &month, &day, &hour,
                                 &minute, &used, &second, &used);
  if (fields < 5 || static_cast<std::size_t>(used) != text.size() || year < 1980 || year > 2107 ||
      month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59 || hour < 0 ||
      minute < 0 || second < 0) {
    throw UsageError("not a time from 1980 to 2107 in the form YYYY-MM-DDTHH:MM[:SS]: " + text);
  }
  // The year offset fits 7 bits because it is 0 to 127, and seconds are kept in steps of two.
  // 2024-05-06T07:08:09 packs 44, 5, 6, 7, 8 and 4 into 0x58A63904.
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
         (static_cast<uint32_t>(day) << 16) | (static_cast<uint32_t>(hour) << 11) |
         (static_cast<uint32_t>(minute) << 5) | static_cast<uint32_t>(second / 2);
}

}  // namespace dezek::zekpack
