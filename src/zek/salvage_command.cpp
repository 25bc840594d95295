// zek salvage: a new archive of every file of a damaged one that tests
// sound, through the library's salvage.
#include <cstdio>

#include "terminal/terminal_text.h"
#include "zek/entry_text.h"
#include "zek/report.h"

namespace dezek::zek {

// Relies on parse_command_line having let through exactly one archive and a non-empty output name.
// The callbacks below add to `report` and `lost` while salvage() runs, and the text is printed
// once it is over.
int salvage_files(const Settings& settings) {
  const std::string& archive = settings.archives.front();
  Report report;
  SalvageOptions options;
  options.overwrite = settings.overwrite;
  MissingVolume missing;
  options.on_volume_needed = missing.callback();
  long lost = 0;
  // Every damage gets a line, but `lost` counts those that name a path, so it can be smaller than
  // the number of damage lines.
  options.on_damage = [&](const Damage& damage) {
    report.damage(archive, damage, false);
    if (!damage.lost_path.empty()) ++lost;
  };
  options.on_entry = [&](const std::string& path, bool kept) {
    if (!kept) report.error(archive, terminal_safe(path) + ": does not test sound; left out", STATUS_PROBLEM);
  };
  // Its data is sound, but what the new archive says of it came from a
  // header that failed its check: the sound header written must not pass
  // that off as checked.
  options.on_header_carried_over = [&](const std::string& path) {
    report.error(
        archive,
        terminal_safe(path) + ": header failed its check; name, date and attributes carried over as read",
        STATUS_PROBLEM);
  };
  // An Error thrown part way becomes one more line with status 2; what the callbacks had gathered
  // by then is still printed below.
  try {
    const SalvageSummary summary = salvage(archive, settings.output, options);
    switch (summary.result) {
      // The status is left as the callbacks set it, so an archive written with entries left out
      // still ends with 1. For 1 kept, 2 left out and 1 lost the line reads "old.zek: 1 entry kept
      // in new.zek, 2 left out, 1 lost to damage". --quiet drops this summary but not the problems
      // on standard error.
      case SalvageResult::written:
        if (!settings.quiet)
          report.out +=
              terminal_safe(archive) + ": " + std::to_string(summary.kept) +
              (summary.kept == 1 ? " entry" : " entries") + " kept in " + terminal_safe(settings.output) +
              ", " + std::to_string(summary.left_out) + " left out" +
              (lost > 0 ? ", " + std::to_string(lost) + " lost to damage" : std::string()) +
              (summary.header_carried_over > 0
                   ? ", " + std::to_string(summary.header_carried_over) +
                         (summary.header_carried_over == 1 ? " header" : " headers") + " carried over as read"
                   : std::string()) +
              "\n";
        break;
      // In this and the next two cases the new archive was not made, so the status is 2 whatever
      // the callbacks reported.
      case SalvageResult::output_exists:
        report.error(
            archive,
            terminal_safe(settings.output) + " exists already; not replaced (--overwrite replaces it)",
            STATUS_FAILED);
        break;
      case SalvageResult::output_guarded:
        report.error(archive, terminal_safe(settings.output) + " is the archive read, or one of its volumes",
                     STATUS_FAILED);
        break;
      case SalvageResult::output_failed:
        report.error(archive,
                     terminal_safe(settings.output) + " could not be written; nothing was left behind",
                     STATUS_FAILED);
        break;
    }
  } catch (const Error& error) {
    report.error(archive, missing.words(error), STATUS_FAILED);
  }
  std::fputs(report.out.c_str(), stdout);
  std::fputs(report.err.c_str(), stderr);
  return report.status;
}

}  // namespace dezek::zek
