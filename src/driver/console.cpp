/*
 * Turns what the archive engine reports into console text, and a run's outcome into an exit code.
 * run_program settles the command letter and settings, then hands over to the listing or
 * extraction runner; each runner creates one events object, which the engine calls back as it
 * works. Listing totals build up inside that object, while extraction gets its counts from the
 * returned outcome. A file's line is printed in stages, so callbacks leave it open for a later one
 * to finish, and one last line break closes whatever is still open at the end.
 */
#include "driver/console.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/format.h"
#include "commands/extract.h"
#include "commands/listing.h"
#include "driver/command_line.h"
#include "driver/exit_codes.h"
#include "driver/listing_format.h"
#include "terminal/terminal_text.h"
#include "dezek/version.h"


namespace dezek {
namespace {

const char* const kRule = "-----------------------------------------------------------------------------";

// Two lines after a line break and none after the second: every later
// message begins with its own "\n".
void print_banner() {
  // DEZEK_VERSION_STRING is joined to the format at compile time, so it must be a string literal
  // without a percent sign.
  std::printf("\nDEZEK  Zek archive extractor for Linux\nVersion " DEZEK_VERSION_STRING ", unpack method 1.5");
}

// The verdict ends a file's line; a run killed after it still leaves a
// complete log up to there, also when standard output is a file.
void end_line() { std::fflush(stdout); }

// Leaves the line open so that file_checked can add its verdict after the padded name. `tail` is
// for entries whose verdict is known at once. A name longer than 55 bytes is not cut; it pushes
// the verdict to the right.
void print_entry_line(const char* label, const std::string& name, const char* tail = "") {
  std::printf("\n %-11s %-55s%s", label, terminal_safe(name).c_str(), tail);
}

// What both commands show of the archive itself, over either command's events.
template <typename Events>
class ConsoleArchiveEvents : public Events {
 public:
  // `override` compiles only while the Events base declares the same virtual function, so
  // ExtractEvents and ListEvents must keep both header callbacks alike.
  void main_header_broken() override { std::printf("\n Archive header broken"); }
  void file_header_broken(const std::string& stored_name) override {
    std::printf("\n %s: file header broken\n", terminal_safe(stored_name).c_str());
  }
};

class ConsoleExtractEvents final : public ConsoleArchiveEvents<ExtractEvents> {
 public:
  explicit ConsoleExtractEvents(bool test_only) : test_only_(test_only) {}

  // Asked until the volume can be opened.  "N", or the end of standard
  // input, ends the run: with nobody left to answer, retrying would loop
  // for ever.
  bool volume_needed(const std::string& name) override {
    std::printf("\n Disk with %s required. Continue ? ", terminal_safe(name).c_str());
    // The question has no line break, so without the flush it could sit in the buffer while
    // getchar waits.
    std::fflush(stdout);
    const int answer = std::getchar();
    // Anything but the refusals counts as yes, even a bare Enter. The answer stays an int so that
    // EOF differs from every character.
    return !(answer == EOF || answer == 'N' || answer == 'n');
  }
  void volume_opened(const std::string& name) override {
    // One argument list serves both formats, so each must keep exactly one %s.
    std::printf(test_only_ ? "\n\n Testing archive %s" : "\n\n Extracting from %s",
                terminal_safe(name).c_str());
  }
  void file_continues(const FileHeader& piece) override {
    // The 13 characters before the name match the indent of print_entry_line (1 + 11 + 1), which
    // keeps the names in one column.
    std::printf("\n     ...     %-55s", terminal_safe(piece.name).c_str());
  }

  void extraction_started(const std::string& archive_name) override {
    std::printf(test_only_ ? "\n Testing archive %s\n" : "\n Extracting from %s\n",
                terminal_safe(archive_name).c_str());
  }
  void folder_made(const std::string& path) override { print_entry_line("Creating", path); }
  void unknown_method(const FileHeader& file) override {
    std::printf("\n %s: unknown method", terminal_safe(file.name).c_str());
  }
  void encrypted(const FileHeader& file) override {
    std::printf("\n %s: cannot process encrypted file", terminal_safe(file.name).c_str());
  }
  void folder_entry(const FileHeader& file, FolderAction action) override {
    switch (action) {
      case FolderAction::skipped: print_entry_line("Skipping", file.name, " Ok"); break;
      case FolderAction::tested: print_entry_line("Testing", file.name, " Ok"); break;
      case FolderAction::made: print_entry_line("Creating", file.name); break;
    }
  }
  void cannot_create(const FileHeader&, const std::string& path) override {
    std::printf("\n Cannot create %s", terminal_safe(path).c_str());
    end_line();
  }
  // Only extraction shows the path on disk; skipping and testing write no file, so they show the
  // stored name.
  void file_started(const FileHeader& file, FileAction action, const std::string& path) override {
    switch (action) {
      case FileAction::skipping: print_entry_line("Skipping", file.name); break;
      case FileAction::testing: print_entry_line("Testing", file.name); break;
      case FileAction::extracting: print_entry_line("Extracting", path); break;
    }
  }
  void file_checked(const FileHeader& file, bool ok) override {
    // Success completes the line file_started left open; a failure starts a new line, and
    // therefore names the file again.
    if (ok)
      std::printf(" Ok");
    else
      std::printf("\n %-15s : CRC failed", terminal_safe(file.name).c_str());
    end_line();
  }

 private:
  bool test_only_;
};

class ConsoleListEvents final : public ConsoleArchiveEvents<ListEvents> {
 public:
  explicit ConsoleListEvents(bool verbose) : verbose_(verbose) {}

  void listing_started(const std::string& archive_name, const MainHeader& main, bool solid) override {
    std::printf("\n ");
    if (solid) std::printf("Solid ");
    if (main.flags & MAIN_FLAG_VOLUME) {
      std::printf("%colume ", solid ? 'v' : 'V');
    } else {
      std::printf("%crchive ", solid ? 'a' : 'A');
    }
    std::printf("%s\n", terminal_safe(archive_name).c_str());
    if (verbose_) {
      // Width and precision of 12 fix this field at the width of the short form's name heading, so
      // the shared column heads line up in both.
      std::printf("\n Pathname/Comment\n%12.12s", "");
    } else {
      std::printf("\n Name       ");
    }
    std::printf("      Size   Packed  Ratio   Date   Time  Attr   CRC-32  Meth Ver\n");
    std::printf("%s", kRule);
  }

  void entry_listed(const FileHeader& file) override {
    // Goes through "%s" because a percent sign in a stored name would otherwise be read as a
    // conversion.
    std::printf("%s", format_entry(file, verbose_).c_str());
    // A file's later pieces add to the packed total only.
    if (!(file.flags & FILE_FLAG_FROM_PREV)) {
      ++count_;
      total_unpacked_ += file.unpacked_size;
    }
    // Two pieces packed to 400 and 200 bytes, the first giving an unpacked size of 1000, total 1
    // file, 1000 unpacked and 600 packed.
    total_packed_ += file.packed_size;
  }

  void listing_finished() override {
    std::printf("\n%s", kRule);
    std::printf("\n%5lld %16lld %8lld %4d%%\n", count_, total_unpacked_, total_packed_,
                packing_ratio(total_packed_, total_unpacked_));
  }

 private:
  bool verbose_;
  // 64-bit: sizes are unsigned 32-bit and add up past 2 GiB.
  long long count_ = 0;
  long long total_unpacked_ = 0;
  long long total_packed_ = 0;
};

// A failure that ends the run, shown as it is shown; the final line break
// follows.
int report_failure(Failure failure, const std::string& archive_name, const Settings& settings) {
  // Failures with an abort message are settled first; a failure matching no branch prints nothing
  // but still gets its exit code.
  if (const char* message = abort_message(failure)) {
    std::printf("\n Program aborted\n %s", message);
  } else if (failure == Failure::bad_archive) {
    std::printf("\nBad archive %s", terminal_safe(archive_name).c_str());
  } else if (failure == Failure::first_volume_required) {
    std::printf("\nSolid archive: first volume required");
  } else if (failure == Failure::unusable_code_page) {
    std::fprintf(stderr,
                 "dezek: DEZEK_CODEPAGE=%s is not a single-byte MS-DOS code page this system can convert "
                 "(for example 437, 850 or 866)\n",
                 terminal_safe(settings.code_page).c_str());
  }
  return exit_code_of(failure);
}

int run_listing(const Settings& settings) {
  ConsoleListEvents events(settings.command == 'V');
  const Failure failure = list_archive({settings.archive_name, settings.masks}, events);
  return failure == Failure::none ? EXIT_OK : report_failure(failure, settings.archive_name, settings);
}

int run_extraction(const Settings& settings) {
  ExtractRequest request;
  request.archive_name = settings.archive_name;
  // X sets only full_paths, T only test_only, and E leaves both false.
  request.test_only = settings.command == 'T';
  request.full_paths = settings.command == 'X';
  request.destination = settings.dest_path;
  request.masks = settings.masks;
  request.code_page = settings.code_page;
  request.threads = settings.threads;
  ConsoleExtractEvents events(request.test_only);
  const ExtractOutcome outcome = extract_archive(request, events);
  if (outcome.failure != Failure::none)
    return report_failure(outcome.failure, outcome.archive_name, settings);

  // Tested before the error count, so that a run that handled no file does not report "All OK".
  if (outcome.files == 0) {
    std::printf("\n No files");
    return EXIT_WARNING;
  }
  if (outcome.errors == 0) {
    std::printf("\n  All OK");
  } else {
    std::printf("\n  Total errors: %ld", outcome.errors);
  }
  // The exit code follows last_problem alone; the error count affects only the printed summary.
  switch (outcome.last_problem) {
    case Problem::none: return EXIT_OK;
    case Problem::skipped_file: return EXIT_WARNING;
    case Problem::crc_failed: return EXIT_CRC;
  }
  return EXIT_OK;
}

}  // namespace

int run_program(int argc, const char* const* argv) {
  print_banner();
  Settings settings = parse_command_line(argc, argv);
  // Read here, checked by the commands that write names to disk.
  if (const char* page = std::getenv("DEZEK_CODEPAGE"); page != nullptr && *page != '\0')
    settings.code_page = page;
  // "8" gives 8, while "65" and "4x" give 0, as does an unset variable.
  settings.threads = threads_setting(std::getenv("DEZEK_THREADS"));
  int code = EXIT_OK;
  switch (settings.command) {
    case 'L':
    case 'V': code = run_listing(settings); break;
    case 'E':
    case 'X':
    case 'T': code = run_extraction(settings); break;
    default:
      // The usage ends the run at once, without the final line break.
      print_usage();
      // No arguments at all count as a request for help and succeed; an unknown letter, as in "q
      // archive", is a usage error. A lone "q" never gets here, since it is parsed as an archive
      // to extract.
      return settings.command == 0 ? EXIT_OK : EXIT_USAGE;
  }
  std::printf("\n");
  return code;
}

}  // namespace dezek
