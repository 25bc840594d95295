/*
 * Turns the arguments into a Settings, or throws a UsageError at the first thing it cannot accept.
 * Reading goes in three stages: --help or --version ahead of the command, the command word, then
 * options and operands in any mix. Short and long spellings both reach apply() under the long
 * name, and apply() checks the option against the command before storing it. Rules about the line
 * as a whole, such as an archive being named, are tested after the last argument. The help texts
 * are plain literals that the parsing does not consult, so a changed option has to be changed
 * there by hand.
 */
#include "zek/options.h"

#include <charconv>
#include <optional>

namespace dezek::zek {
namespace {

// Read in both directions: parse_command_line goes from the word typed to the enumerator, name_of
// from the enumerator back to the word. Command::none has no row, so typing "none" is an unknown
// command like any other.
struct CommandName {
  const char* name;
  Command command;
};
constexpr CommandName COMMANDS[] = {
    {"list", Command::list}, {"test", Command::test}, {"extract", Command::extract},
    {"cat", Command::cat},   {"info", Command::info}, {"salvage", Command::salvage},
};

const char* name_of(Command command) {
  for (const CommandName& c : COMMANDS) {
    if (c.command == command) return c.name;
  }
  // Reached for Command::none, which parse_command_line refuses before it reads the options that
  // follow a command, so apply's message does not end up with an empty name.
  return "";
}

// Callers count on this not returning: parse_command_line, for one, dereferences an optional right
// after the check that calls usage() when it is empty.
[[noreturn]] void usage(const std::string& message) { throw UsageError{message}; }

// Which options each command takes.
bool takes(Command command, const std::string& option) {
  // Include and exclude patterns go with the commands that walk an archive's entries by pattern;
  // cat names its files as operands instead.
  const bool selects = command == Command::list || command == Command::test || command == Command::extract;
  if (option == "--include" || option == "--exclude") return selects;
  if (option == "--json") return command != Command::cat && command != Command::salvage;
  if (option == "--jobs") return command != Command::cat && command != Command::salvage;
  if (option == "--output") return command == Command::salvage;
  if (option == "--overwrite") return command == Command::extract || command == Command::salvage;
  if (option == "--strict") return command != Command::salvage;
  if (option == "--long") return command == Command::list;
  if (option == "--directory" || option == "--flat" || option == "--keep-damaged" || option == "--verbose" ||
      option == "--keep-existing")
    return command == Command::extract;
  // An option missing from the tests above also ends here and is accepted for every command, so a
  // new option limited to some commands needs its own line.
  return true;  // --quiet, --codepage, --help, --version
}

// The whole text must be a decimal number: "4x" stops short of the end, "-1" and "" do not parse
// as unsigned, and a number too large for unsigned sets the error. An explicit 0 is refused
// because Settings::jobs uses 0 for "one per core".
unsigned parse_jobs(const std::string& text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0 || value > 1024)
    usage("-j wants a number of jobs from 1 to 1024, not '" + text + "'");
  return value;
}

// The long name of a short option, or nothing.
std::optional<std::string> long_name(char letter) {
  // Case matters: 'V' is --version and 'v' is --verbose. Since the long name is what goes on from
  // here, messages use it too: "zek cat -j4" fails with "'cat' does not take --jobs".
  switch (letter) {
    case 'h': return "--help";
    case 'V': return "--version";
    case 'q': return "--quiet";
    case 'l': return "--long";
    case 'i': return "--include";
    case 'x': return "--exclude";
    case 'C': return "--directory";
    case 'j': return "--jobs";
    case 'v': return "--verbose";
    case 'o': return "--output";
    case 'k': return "--keep-existing";
    default: return std::nullopt;
  }
}

// Decides how the parser reads what follows an option. One that takes a value but is missing here
// would have "--name=value" refused and, written as two arguments, its value read as an operand.
bool wants_value(const std::string& option) {
  return option == "--include" || option == "--exclude" || option == "--directory" || option == "--jobs" ||
         option == "--codepage" || option == "--output";
}

// Stores one option, already in its long spelling; `value` is empty for a plain switch. Repeating
// a switch changes nothing, a repeated single value replaces the earlier one (-j2 -j4 leaves 4),
// and each --include or --exclude adds a pattern to its list.
void apply(Settings& s, const std::string& option, const std::string& value) {
  // Tested before anything is stored or parsed, so "zek cat --jobs=x" is told that cat does not
  // take --jobs, not that x is no number.
  if (!takes(s.command, option)) usage(std::string("'") + name_of(s.command) + "' does not take " + option);
  if (option == "--help")
    s.help = true;
  else if (option == "--version")
    s.version = true;
  else if (option == "--quiet")
    s.quiet = true;
  else if (option == "--json")
    s.json = true;
  else if (option == "--long")
    s.long_format = true;
  else if (option == "--verbose")
    s.verbose = true;
  else if (option == "--flat")
    s.flat = true;
  else if (option == "--overwrite")
    s.overwrite = true;
  else if (option == "--keep-damaged")
    s.keep_damaged = true;
  else if (option == "--keep-existing")
    s.keep_existing = true;
  else if (option == "--strict")
    s.strict = true;
  else if (option == "--output")
    s.output = value;
  else if (option == "--include")
    s.includes.push_back(value);
  else if (option == "--exclude")
    s.excludes.push_back(value);
  else if (option == "--directory")
    s.directory = value;
  else if (option == "--jobs")
    s.jobs = parse_jobs(value);
  else if (option == "--codepage")
    s.code_page = value;
  else
    usage("unknown option '" + option + "'");
}

// Asked before wants_value, so that "--foo=3" is reported as an unknown option and not as one that
// takes no value. Abbreviations are not accepted: "--verb" is unknown.
bool known_long(const std::string& option) {
  for (const char* known : {"--help", "--version", "--quiet", "--json", "--long", "--verbose", "--flat",
                            "--overwrite", "--keep-damaged", "--keep-existing", "--include", "--exclude",
                            "--directory", "--jobs", "--codepage", "--strict", "--output"}) {
    if (option == known) return true;
  }
  return false;
}

}  // namespace

Settings parse_command_line(const std::vector<std::string>& args, const std::string& code_page_default) {
  Settings s;
  // An empty default leaves the "437" that Settings starts with. A --codepage on the command line
  // is applied later and so overrides either.
  if (!code_page_default.empty()) s.code_page = code_page_default;
  std::size_t at = 0;
  // Options of zek itself come before the command.
  for (; at < args.size() && args[at].starts_with("-"); ++at) {
    // Whole arguments are compared here, so the bundle "-hV" is refused before the command, though
    // it is read as two options after one.
    if (args[at] == "--help" || args[at] == "-h") {
      s.help = true;
    } else if (args[at] == "--version" || args[at] == "-V") {
      s.version = true;
    } else {
      usage("unknown option '" + args[at] + "' before the command");
    }
  }
  // Returns with the command still none, even when one follows: "zek --help list" leaves the
  // settings for which help_text gives the general text.
  if (s.help || s.version) return s;
  if (at == args.size()) usage("no command given");
  for (const CommandName& c : COMMANDS) {
    if (args[at] == c.name) s.command = c.command;
  }
  // A word that matched no row left the command at none. From here on it is a real one, which
  // apply() and the checks at the end rely on.
  if (s.command == Command::none) usage("unknown command '" + args[at] + "'");
  ++at;

  std::vector<std::string> operands;
  bool options_end = false;
  for (; at < args.size(); ++at) {
    const std::string& arg = args[at];
    // A lone "-" counts as an operand, and after "--" so does everything else, which is how an
    // archive called "-old.zek" can be named. Operands do not end the options: "zek list a.zek -l"
    // works.
    if (options_end || arg == "-" || !arg.starts_with("-")) {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg.starts_with("--")) {
      const std::size_t equals = arg.find('=');
      // Without a '=' the position is npos, and substr(0, npos) gives the whole argument.
      const std::string option = arg.substr(0, equals);
      if (!known_long(option)) usage("unknown option '" + option + "'");
      std::string value;
      if (wants_value(option)) {
        if (equals != std::string::npos) {
          // An empty value, as in "--output=", is passed on as given; whether it will do is left
          // to later checks.
          value = arg.substr(equals + 1);
        } else if (at + 1 < args.size()) {
          // Moves the outer loop past the value, so it is not read again as an argument. It is
          // taken whatever it looks like: "--include --json" makes "--json" the pattern.
          value = args[++at];
        } else {
          usage(option + " wants a value");
        }
      } else if (equals != std::string::npos) {
        usage(option + " takes no value");
      }
      apply(s, option, value);
    } else {
      // Short options, bundled (-ql) or with their value attached (-j4, -Cout).
      for (std::size_t i = 1; i < arg.size(); ++i) {
        const std::optional<std::string> option = long_name(arg[i]);
        if (!option) usage(std::string("unknown option '-") + arg[i] + "'");
        std::string value;
        if (wants_value(*option)) {
          if (i + 1 < arg.size()) {
            value = arg.substr(i + 1);
          } else if (at + 1 < args.size()) {
            value = args[++at];
          } else {
            usage(std::string("-") + arg[i] + " wants a value");
          }
          apply(s, *option, value);
          // The remaining characters were the value, or there were none; going on would read the
          // "ut" of "-Cout" as options.
          break;
        }
        apply(s, *option, value);
      }
    }
  }
  // Comes before the operand checks so that "zek extract --help" needs no archive. The options
  // have been read by now, so a wrong one still fails beside --help.
  if (s.help || s.version) return s;

  // Concerns extract alone: salvage takes --overwrite but not --keep-existing.
  if (s.overwrite && s.keep_existing) usage("--overwrite and --keep-existing say opposite things; give one");
  // Past this point there is at least one operand, which the front() and begin() + 1 for cat
  // depend on.
  if (operands.empty()) usage("no archive given");
  if (s.command == Command::salvage) {
    if (operands.size() != 1) usage("salvage takes one archive");
    if (s.output.empty()) usage("salvage wants the new archive's name: -o NEW.zek");
  }
  // "zek cat a.zek x y" gives archives {a.zek} and paths {x, y}. The other commands treat every
  // operand as an archive.
  if (s.command == Command::cat) {
    s.archives.push_back(operands.front());
    s.paths.assign(operands.begin() + 1, operands.end());
    if (s.paths.empty()) usage("cat wants the paths of the files to write out after the archive");
  } else {
    s.archives = std::move(operands);
  }
  return s;
}

// Each command returns its own text. There is no default label, so a compiler that checks enum
// switches can point out a command added without one.
std::string help_text(Command command) {
  switch (command) {
    case Command::list:
      return "Usage: zek list [-l] [--json] [-i PATTERN]... [-x PATTERN]... ARCHIVE...\n"
             "List the entries of each archive: size, packed size, ratio, date, attributes or mode, name.\n\n"
             "  -l, --long             add CRC-32, method, version and host\n"
             "      --json             one JSON object per archive, one per line\n"
             "  -i, --include=PATTERN  only entries whose path matches (shell wildcards; '*' crosses '/')\n"
             "  -x, --exclude=PATTERN  leave out entries whose path matches\n"
             "      --codepage=N       MS-DOS code page of MS-DOS names (default 437, or DEZEK_CODEPAGE)\n"
             "      --strict           stop at the first damage instead of reading past it\n"
             "  -j, --jobs=N           work on N archives at once (default: one per core)\n"
             "  -q, --quiet            no headings or totals\n";
    case Command::test:
      return "Usage: zek test [--json] [-i PATTERN]... [-x PATTERN]... ARCHIVE...\n"
             "Unpack every selected file and check it against its CRC-32; one line per problem,\n"
             "a summary per archive.\n\n"
             "      --json             one JSON object per archive, one per line\n"
             "  -i, --include=PATTERN  only entries whose path matches\n"
             "  -x, --exclude=PATTERN  leave out entries whose path matches\n"
             "      --codepage=N       MS-DOS code page of MS-DOS names (default 437)\n"
             "      --strict           stop at the first damage instead of reading past it\n"
             "  -j, --jobs=N           use N threads: archives at once, and for one archive, its files\n"
             "                         (default: one per core)\n"
             "  -q, --quiet            problems only, no summary\n";
    case Command::extract:
      return "Usage: zek extract [-C DIR] [--flat] [--overwrite | -k] [--keep-damaged] [-v] [--json] "
             "[--strict]\n"
             "                   [-j N] [-i PATTERN]... [-x PATTERN]... ARCHIVE...\n"
             "Extract the selected files below DIR, with their dates, modes and names. With several\n"
             "archives, each goes into a folder of DIR named after it, without its extension.\n\n"
             "  -C, --directory=DIR    extract below DIR (made when missing; default: here)\n"
             "      --flat             every file in DIR itself, without the stored folders\n"
             "      --overwrite        replace existing files (otherwise they are left, and the status is "
             "1)\n"
             "  -k, --keep-existing    leave existing files as they are, without a word (status 0)\n"
             "      --keep-damaged     keep a file whose CRC-32 check failed (otherwise it is removed)\n"
             "  -v, --verbose          print each file's path as it is extracted\n"
             "      --json             one JSON object per archive, one per line\n"
             "  -i, --include=PATTERN  only entries whose path matches\n"
             "  -x, --exclude=PATTERN  leave out entries whose path matches\n"
             "      --codepage=N       MS-DOS code page of MS-DOS names (default 437)\n"
             "      --strict           stop at the first damage instead of reading past it\n"
             "  -j, --jobs=N           use N threads: archives at once, and for one archive, its files\n"
             "                         (default: one per core)\n"
             "  -q, --quiet            no progress line\n";
    case Command::cat:
      return "Usage: zek cat ARCHIVE PATH...\n"
             "Write the named files' bytes to standard output, in archive order.\n"
             "PATH may use '/' or '\\' between folders.\n\n"
             "      --codepage=N       MS-DOS code page of MS-DOS names (default 437)\n"
             "      --strict           stop at the first damage instead of reading past it\n";
    case Command::info:
      return "Usage: zek info [--json] ARCHIVE...\n"
             "Describe each archive as a whole: volumes and sizes, solid or not, entries, total sizes\n"
             "and ratio, header checks that failed, hosts and versions.\n\n"
             "      --json             one JSON object per archive, one per line\n"
             "      --codepage=N       MS-DOS code page of MS-DOS names (default 437)\n"
             "      --strict           stop at the first damage instead of reading past it\n"
             "  -j, --jobs=N           work on N archives at once (default: one per core)\n";
    case Command::salvage:
      return "Usage: zek salvage ARCHIVE -o NEW.zek [--overwrite] [--codepage=N]\n"
             "Write a new, sound archive holding every file of ARCHIVE that tests sound, read past\n"
             "its damage: each file's packed data copied as it is, its headers written anew. Of a\n"
             "solid archive, the sound front of its stream.\n\n"
             "  -o, --output=NEW.zek   the new archive (written whole, or not at all)\n"
             "      --overwrite        replace an existing file at NEW.zek\n"
             "      --codepage=N       MS-DOS code page of MS-DOS names (default 437)\n"
             "  -q, --quiet            no summary\n";
    case Command::none: break;
  }
  // The exit statuses described at its end are the STATUS_ constants of report.h and have to
  // change with them.
  return "Usage: zek COMMAND [OPTION]... ARCHIVE...\n"
         "List, test and extract Zek archives (and their volume chains), in a form scripts can read.\n\n"
         "Commands:\n"
         "  list     the entries of each archive (--json for JSON Lines)\n"
         "  test     unpack and check every file\n"
         "  extract  extract files below a folder (-C DIR)\n"
         "  cat      write files to standard output\n"
         "  info     the archive as a whole\n"
         "  salvage  a new archive of every file of a damaged one that tests sound\n\n"
         "  -h, --help     this text; 'zek COMMAND --help' for a command's options\n"
         "  -V, --version  the version\n\n"
         "Damaged archives are read past their damage, and every file that survived is given back\n"
         "(--strict stops at the first damage instead).\n\n"
         "Exit status: 0 all selected files sound and done; 1 a file failed, was skipped or refused,\n"
         "or damage was found; 2 an archive could not be read, or a usage error.\n";
}

}  // namespace dezek::zek
