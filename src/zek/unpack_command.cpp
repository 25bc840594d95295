// zek test and zek extract: the library's extraction (the engine dezek's
// t and x run), with its per-file outcomes turned into lines or JSON.
#include <map>
#include <optional>
#include <utility>

#include "terminal/terminal_text.h"
#include "zek/entry_text.h"
#include "zek/json_output.h"
#include "zek/report.h"

namespace dezek::zek {
namespace {

std::string problem_words(FileOutcome outcome, const Entry& entry, const Settings& settings) {
  const bool testing = settings.command == Command::test;
  switch (outcome) {
    case FileOutcome::ok: return "ok";
    case FileOutcome::crc_failed:
      if (testing) return "CRC-32 mismatch: the data is damaged";
      return settings.keep_damaged
                 ? "CRC-32 mismatch: the data is damaged (kept)"
                 : "CRC-32 mismatch: the data is damaged; removed (--keep-damaged keeps it)";
    case FileOutcome::cannot_create: return "cannot be created safely there; skipped";
    case FileOutcome::unknown_method:
      return "needs unpack version " + version_text(entry.version) + "; skipped";
    case FileOutcome::encrypted: return "encrypted; skipped";
    case FileOutcome::exists: return "exists already; not replaced (--overwrite replaces it)";
    case FileOutcome::lost:
      if (testing || settings.keep_damaged) return "lost to damage: its data could not all be read";
      return "lost to damage: its data could not all be read; removed (--keep-damaged keeps what came out)";
  }
  return "failed";
}

const char* problem_key(FileOutcome outcome) {
  switch (outcome) {
    case FileOutcome::ok: return nullptr;
    case FileOutcome::crc_failed: return "crc_failed";
    case FileOutcome::cannot_create: return "cannot_create";
    case FileOutcome::unknown_method: return "unknown_method";
    case FileOutcome::encrypted: return "encrypted";
    case FileOutcome::exists: return "exists";
    case FileOutcome::lost: return "lost";
  }
  return "failed";
}

using Position = std::pair<std::size_t, int64_t>;

}  // namespace

Report unpack_archive(const Job& job) {
  const Settings& settings = job.settings;
  const bool testing = settings.command == Command::test;
  Report report;
  MissingVolume missing;

  // JSON tells of every selected entry, also those never unpacked, so it
  // starts from the listing.
  std::optional<Listing> listing;
  if (settings.json) {
    try {
      listing = list(job.archive, listing_options(settings, missing));
    } catch (const Error& error) {
      report.error(job.archive, missing.words(error), STATUS_FAILED);
      Json j = archive_json(job.archive, nullptr);
      j["ok"] = false;
      j["errors"] = 0;
      j["error"] = missing.words(error);
      report.out += json_line(j);
      return report;
    }
  }

  ExtractOptions options;
  options.destination = job.destination;
  options.folder = job.folder;
  options.full_paths = !settings.flat;
  options.test_only = testing;
  options.code_page = settings.code_page;
  options.overwrite = settings.overwrite;
  options.keep_damaged = testing || settings.keep_damaged;
  options.on_volume_needed = missing.callback();
  options.tolerate_damage = !settings.strict;
  options.threads = job.threads;
  std::vector<Damage> damage;
  std::vector<std::string> lost;
  // Files damage took whole are never told to on_file, yet are files that
  // did not come back: they count with the problems, whatever the patterns
  // (their names are what a damaged header said).
  long lost_whole = 0;
  options.on_damage = [&](const Damage& found) {
    damage.push_back(found);
    if (!found.lost_path.empty()) {
      lost.push_back(found.lost_path);
      ++lost_whole;
    }
    if (!settings.json) report.damage(job.archive, found, testing);
    if (found.kind != DamageKind::data_before_archive) report.worse(STATUS_PROBLEM);
  };
  const bool patterns = !settings.includes.empty() || !settings.excludes.empty();
  long matched = 0;
  if (patterns) {
    options.select = [&settings, &matched](const Entry& entry) {
      const bool taken = selected(settings, entry);
      if (taken) ++matched;
      return taken;
    };
  }

  // A test's problems are what it found: its output.  Extraction's output
  // is the files; its problems go with the errors.
  const auto say = [&](const std::string& line) {
    if (testing) {
      report.out += line;
    } else {
      report.err += "zek: " + line;
    }
  };

  std::map<Position, FileOutcome> outcomes;
  long told = 0, problems = 0;
  options.on_file = [&](const Entry& entry, const std::string&, FileOutcome outcome) {
    ++told;
    if (job.done != nullptr) *job.done += entry.packed_size;
    if (settings.json) outcomes[{entry.volume, entry.offset}] = outcome;
    if (!entry.header_intact) report.worse(STATUS_PROBLEM);
    if (entry.uncertain) {
      report.worse(STATUS_PROBLEM);
      if (!settings.json)
        say(terminal_safe(job.archive) + ": " + shown_path(entry) +
            ": found by searching past damage, borne out by nothing else: a guess (it may be a file of an "
            "archive stored in another)\n");
    }
    // Asked to keep what is there, a name taken already is no problem: the
    // entry is passed over, as bsdtar -k and unzip -n do.
    if (outcome == FileOutcome::exists && settings.keep_existing) return;
    if (outcome == FileOutcome::ok && entry.header_intact) {
      if (settings.verbose && !settings.json) report.out += shown_path(entry) + "\n";
      return;
    }
    if (outcome == FileOutcome::ok) {
      // Its data is sound; the header that describes it is not.
      if (!settings.json) {
        const std::string line = terminal_safe(job.archive) + ": " + shown_path(entry) +
                                 ": header check failed (used as read; the data matched its CRC-32)\n";
        say(line);
      }
      return;
    }
    ++problems;
    report.worse(STATUS_PROBLEM);
    if (outcome == FileOutcome::lost) lost.push_back(entry.path);
    if (settings.json) return;
    const std::string line = terminal_safe(job.archive) + ": " + shown_path(entry) + ": " +
                             problem_words(outcome, entry, settings) + "\n";
    say(line);
  };

  std::optional<ErrorCode> failure;
  std::string failure_words;
  ExtractSummary summary;
  try {
    summary = extract(job.archive, options);
  } catch (const Error& error) {
    failure = error.code();
    failure_words = missing.words(error);
    // Files were dealt with before it: the archive was read in part.
    report.error(job.archive, missing.words(error), told > 0 ? STATUS_PROBLEM : STATUS_FAILED);
  }

  if (!failure && summary.broken_headers > 0) {
    report.worse(STATUS_PROBLEM);
    if (!settings.json && !summary.main_header_intact)
      say(terminal_safe(job.archive) + ": main header check failed; used as read\n");
    const long others = summary.broken_headers - (summary.main_header_intact ? 0 : 1);
    if (!settings.json && others > 0)
      say(terminal_safe(job.archive) + ": " + std::to_string(others) +
          (others == 1 ? " file header check" : " file header checks") + " failed; used as read\n");
  }
  if (!failure && patterns && matched == 0)
    report.error(job.archive, "no entry matches the patterns", STATUS_PROBLEM);

  if (settings.json) {
    Json j = archive_json(job.archive, listing ? &*listing : nullptr);
    if (listing) {
      for (const Entry& entry : listing->entries) {
        if (!selected(settings, entry)) continue;
        Json e = entry_json(entry);
        const auto found = outcomes.find({entry.volume, entry.offset});
        if (found == outcomes.end()) {
          e["ok"] = nullptr;
          e["problem"] = nullptr;
        } else {
          // An entry -k passed over was not dealt with: neither sound nor failed.
          const bool kept = found->second == FileOutcome::exists && settings.keep_existing;
          e["ok"] = kept ? Json(nullptr) : Json(found->second == FileOutcome::ok);
          const char* key = problem_key(found->second);
          e["problem"] = key == nullptr ? Json(nullptr) : Json(key);
        }
        j["entries"].push_back(std::move(e));
      }
    }
    j["ok"] = report.status == STATUS_OK && !failure;
    j["errors"] = problems + lost_whole;
    // Headers used as read and those of files lost with them: every
    // failed check, not the damage found.
    j["header_errors"] = summary.broken_headers + lost_header_failures(damage, listing ? &*listing : nullptr);
    j["damage"] = damage_json(damage);
    j["lost"] = lost;
    if (failure) j["error"] = failure_words;
    report.out += json_line(j);
  } else if (!failure && summary.damage + summary.lost > 0) {
    // After damage, the count of what came back is the news.
    const long good = summary.files - problems;
    std::string line = terminal_safe(job.archive) + ": " + std::to_string(good) +
                       (good == 1 ? " file" : " files") + (testing ? " sound" : " given back");
    const long lost_count = static_cast<long>(lost.size());
    if (lost_count > 0) line += ", " + std::to_string(lost_count) + " lost";
    if (problems - summary.lost > 0)
      line += ", " + std::to_string(problems - summary.lost) + " with other problems";
    line += ", " + std::to_string(summary.damage) +
            (summary.damage == 1 ? " damaged stretch" : " damaged stretches");
    if (testing) {
      if (!settings.quiet) report.out += line + "\n";
    } else {
      report.err += "zek: " + line + "\n";
    }
  } else if (testing && !settings.quiet && !failure) {
    report.out += terminal_safe(job.archive) + ": " + std::to_string(summary.files) +
                  (summary.files == 1 ? " file" : " files") + " tested, " +
                  (problems == 0 ? std::string("all OK") : std::to_string(problems) + " with problems") +
                  "\n";
  }
  return report;
}

}  // namespace dezek::zek
