// zek list: the entries of an archive as a table, or as JSON.
#include <cstdio>

#include "terminal/terminal_text.h"
#include "zek/entry_text.h"
#include "zek/json_output.h"
#include "zek/report.h"

namespace dezek::zek {
namespace {

// Pads to `width` and does not cut to it: "45%" in 5 places on the right is "  45%", while a
// longer text pushes the rest of its row along. The buffer does cut, at 127 bytes.
std::string column(const std::string& text, int width, bool right) {
  char line[128];
  std::snprintf(line, sizeof line, right ? "%*s" : "%-*s", width, text.c_str());
  return line;
}

std::string number(uint64_t value, int width) { return column(std::to_string(value), width, true); }

// Writes the heading, one row for each selected entry and the totals of those rows. Quiet leaves
// out the heading and the totals but keeps the rows.
void table(Report& report, const Settings& settings, const std::string& archive, const Listing& listing) {
  const bool wide = settings.long_format;
  std::string& out = report.out;
  if (!settings.quiet) {
    out += "Archive: " + terminal_safe(archive) + "\n";
    out += "      Size     Packed Ratio  Modified             Attr        ";
    if (wide) out += "CRC-32    Method      Ver  Host     ";
    out += "Name\n";
    // The runs of dashes are as wide as the columns below: 10, 10, 5, 19 and 10, then 8, 10, 3 and
    // 7 in the long format. A width changed in one place must change in the other.
    out += "---------- ---------- -----  -------------------  ----------  ";
    if (wide) out += "--------  ----------  ---  -------  ";
    out += "----\n";
  }
  uint64_t size = 0, packed = 0;
  long files = 0, folders = 0;
  for (const Entry& entry : listing.entries) {
    if (!selected(settings, entry)) continue;
    entry.folder ? ++folders : ++files;
    size += entry.size;
    packed += entry.packed_size;
    std::string date = date_text(entry);
    // Keeps the column from looking empty when an entry has no date.
    if (date.empty()) date = "-";
    out += number(entry.size, 10) + " " + number(entry.packed_size, 10) + " " +
           column(ratio_text(entry.packed_size, entry.size), 5, true) + "  " + column(date, 19, false) +
           "  " + column(attribute_text(entry), 10, false) + "  ";
    if (wide) {
      out += crc_text(entry.crc32) + "  " + column(method_text(entry), 10, false) + "  " +
             column(version_text(entry.version), 3, false) + "  " +
             column(host_text(entry.host_os), 7, false) + "  ";
    }
    // The name goes last because its length is not bounded, and the notes follow it unpadded.
    out += shown_path(entry);
    if (entry.folder) out += "/";
    if (entry.encrypted) out += "  (encrypted)";
    if (!entry.header_intact) out += "  (header check failed)";
    if (entry.uncertain) out += "  (found by searching: a guess)";
    out += "\n";
  }
  if (!settings.quiet) {
    out += "---------- ---------- -----\n";
    // The ratio is taken from the sums, not averaged over the rows: 50 of 100 and 90 of 900 bytes
    // make 140 of 1000, "14%".
    out += number(size, 10) + " " + number(packed, 10) + " " + column(ratio_text(packed, size), 5, true) +
           "  " + std::to_string(files) + (files == 1 ? " file" : " files");
    if (folders > 0) out += ", " + std::to_string(folders) + (folders == 1 ? " folder" : " folders");
    out += "\n";
  }
}

}  // namespace

// Lists the archive, gathers its problems into the report, then adds the entries as JSON or as a
// table. Problems found after the listing do not hold back the entries that were read.
Report list_archive(const Job& job) {
  const Settings& settings = job.settings;
  Report report;
  MissingVolume missing;
  const ListOptions options = listing_options(settings, missing);
  Listing listing;
  try {
    listing = list(job.archive, options);
  } catch (const Error& error) {
    report.error(job.archive, missing.words(error), STATUS_FAILED);
    if (settings.json) {
      Json j = archive_json(job.archive, nullptr);
      // "entries" stays the empty array from archive_json, so a reader can loop over it without
      // testing for failure first.
      j["error"] = missing.words(error);
      report.out += json_line(j);
    }
    return report;
  }

  long matched = 0;
  for (const Entry& entry : listing.entries) {
    if (!selected(settings, entry)) continue;
    ++matched;
    // A failed header check or a guessed entry affects the status here just when the entry is
    // selected.
    if (!entry.header_intact || entry.uncertain) report.worse(STATUS_PROBLEM);
  }
  // Without patterns an empty archive is no problem; with them, no match most likely means a
  // mistyped pattern.
  if (matched == 0 && (!settings.includes.empty() || !settings.excludes.empty()))
    report.error(job.archive, "no entry matches the patterns", STATUS_PROBLEM);
  if (!listing.main_header_intact) {
    report.error(job.archive, "main header check failed", STATUS_PROBLEM);
  }
  for (const Damage& damage : listing.damage) report.damage(job.archive, damage, false);
  if (listing.stopped) {
    report.error(job.archive, "listing stopped: " + missing.words(listing), STATUS_PROBLEM);
  }

  if (settings.json) {
    Json j = archive_json(job.archive, &listing);
    // Otherwise "error" keeps the null that archive_json gave it.
    if (listing.stopped) j["error"] = missing.words(listing);
    j["damage"] = damage_json(listing.damage);
    long broken = 0;
    // Counts over the whole listing, not just the selected entries, so "header_errors" describes
    // the archive whatever the patterns are.
    for (const Entry& entry : listing.entries) broken += entry.header_intact ? 0 : 1;
    j["header_errors"] = broken + lost_header_failures(listing.damage, &listing);
    j["lost"] = lost_paths(listing.damage);
    // Pointers into listing.entries spare copying the entries; they hold as long as that list is
    // neither changed nor destroyed, which covers the call below.
    std::vector<const Entry*> chosen;
    for (const Entry& entry : listing.entries) {
      if (selected(settings, entry)) chosen.push_back(&entry);
    }
    report.out += json_line_with_entries(std::move(j), chosen);
  } else {
    table(report, settings, job.archive, listing);
  }
  return report;
}

}  // namespace dezek::zek
