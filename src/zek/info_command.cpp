// zek info: an archive as a whole, from its headers.
#include <map>

#include "terminal/terminal_text.h"
#include "zek/entry_text.h"
#include "zek/json_output.h"
#include "zek/report.h"

namespace dezek::zek {
namespace {

// Sums over one listing. The maps are keyed by the words shown, and std::map keeps them sorted, so
// the output order does not depend on the order of the entries.
struct Totals {
  long files = 0, folders = 0, broken_headers = 0, encrypted = 0, split = 0;
  uint64_t size = 0, packed = 0;
  std::map<std::string, long> hosts, versions, methods;
};

Totals totals_of(const Listing& listing) {
  Totals t;
  for (const Entry& entry : listing.entries) {
    entry.folder ? ++t.folders : ++t.files;
    t.size += entry.size;
    t.packed += entry.packed_size;
    if (!entry.header_intact) ++t.broken_headers;
    if (entry.encrypted) ++t.encrypted;
    // A middle piece continues from one volume and into another, so both flags may be set; it
    // still counts once.
    if (entry.split || entry.split_before) ++t.split;
    // A name not seen before starts at zero, so the first increment makes it 1.
    ++t.hosts[host_text(entry.host_os)];
    ++t.versions[version_text(entry.version)];
    ++t.methods[method_text(entry)];
  }
  return t;
}

// Gives, for example, "MS-DOS (2), Unix (5)", or "-" when there are no entries to count.
std::string counted(const std::map<std::string, long>& counts) {
  std::string text;
  for (const auto& [name, count] : counts) {
    if (!text.empty()) text += ", ";
    text += name + " (" + std::to_string(count) + ")";
  }
  return text.empty() ? "-" : text;
}

Json counts_json(const std::map<std::string, long>& counts) {
  // Made an object explicitly: a default Json is null, and an empty map would then print as null
  // instead of {}.
  Json j = Json::object();
  for (const auto& [name, count] : counts) j[name] = count;
  return j;
}

}  // namespace

// Lists the archive, sums its entries, settles the status, then writes either the JSON line or the
// text into the report. The status is worked out before the two forms part, so both give the same
// one.
Report info_archive(const Job& job) {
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
      // Here "entries" is a count, not an array, and for an archive that could not be listed there
      // is no count to give.
      j.erase("entries");
      j["error"] = missing.words(error);
      report.out += json_line(j);
    }
    return report;
  }
  Totals t = totals_of(listing);
  // Files damage took whole are not among the entries; a header of theirs
  // that failed its check is one more that did.
  t.broken_headers += lost_header_failures(listing.damage, &listing);
  const std::vector<std::string> lost = lost_paths(listing.damage);
  long damage = 0;
  for (const Damage& d : listing.damage) {
    if (d.kind != DamageKind::data_before_archive) ++damage;
    // Bytes ahead of the archive do not count against it; the other kinds of damage make the run a
    // problem.
    report.worse(d.kind == DamageKind::data_before_archive ? STATUS_OK : STATUS_PROBLEM);
  }
  if (t.broken_headers > 0 || !listing.main_header_intact) report.worse(STATUS_PROBLEM);
  // A listing that stopped after some entries is still of use and counts as a problem; one that
  // stopped before the first is a failure.
  if (listing.stopped)
    report.error(job.archive, "stopped: " + missing.words(listing),
                 listing.entries.empty() ? STATUS_FAILED : STATUS_PROBLEM);

  if (settings.json) {
    Json j = archive_json(job.archive, &listing);
    // An ordered object keeps a key's place when its value is replaced. Erasing these two first
    // makes them land where they are set again below, with "error" at the end.
    j.erase("entries");
    j.erase("error");
    Json sizes = Json::array();
    for (const Volume& volume : listing.volumes) sizes.push_back(volume.size);
    j["volume_sizes"] = sizes;
    j["entries"] = listing.entries.size();
    j["files"] = t.files;
    j["folders"] = t.folders;
    j["size"] = t.size;
    j["packed_size"] = t.packed;
    // A fraction, not the percentage of the text form: 45 of 100 bytes is 0.45. Without the test,
    // an archive of empty files would divide zero by zero.
    j["ratio"] = t.size == 0 ? 0.0 : static_cast<double>(t.packed) / static_cast<double>(t.size);
    j["main_header_ok"] = listing.main_header_intact;
    j["header_errors"] = t.broken_headers;
    j["encrypted"] = t.encrypted;
    j["split"] = t.split;
    j["hosts"] = counts_json(t.hosts);
    j["versions"] = counts_json(t.versions);
    j["methods"] = counts_json(t.methods);
    j["damage"] = damage_json(listing.damage);
    j["lost"] = lost;
    // Null says that the listing ran to its end, so the key is there in either case.
    j["error"] = listing.stopped ? Json(missing.words(listing)) : Json(nullptr);
    report.out += json_line(j);
    return report;
  }

  std::string& out = report.out;
  out += "Archive:        " + terminal_safe(job.archive) + "\n";
  out += "Volumes:        " + std::to_string(listing.volumes.size()) + "\n";
  for (const Volume& volume : listing.volumes) {
    // A negative size means that it is not known. The JSON above passes that number on as it is.
    out += "  " + terminal_safe(volume.name) + "  " +
           (volume.size < 0 ? std::string("size unknown") : std::to_string(volume.size) + " bytes") + "\n";
  }
  out += std::string("Solid:          ") + (listing.solid ? "yes" : "no") + "\n";
  out += "Entries:        " + std::to_string(listing.entries.size()) + " (" + std::to_string(t.files) +
         (t.files == 1 ? " file, " : " files, ") + std::to_string(t.folders) +
         (t.folders == 1 ? " folder)" : " folders)") + "\n";
  out += "Size:           " + std::to_string(t.size) + " bytes\n";
  out += "Packed:         " + std::to_string(t.packed) + " bytes (" + ratio_text(t.packed, t.size) + ")\n";
  out += "Header checks:  ";
  // "all passed" needs both the file headers and the main header to be sound. Otherwise the failed
  // ones are named, with a comma if both kinds failed: "2 file headers failed, main header
  // failed".
  if (t.broken_headers == 0 && listing.main_header_intact) {
    out += "all passed\n";
  } else {
    if (t.broken_headers > 0)
      out +=
          std::to_string(t.broken_headers) + " file header" + (t.broken_headers == 1 ? "" : "s") + " failed";
    if (!listing.main_header_intact)
      out += std::string(t.broken_headers > 0 ? ", " : "") + "main header failed";
    out += "\n";
  }
  // One line for each stretch of damage, including data before the archive, which left the status
  // alone above.
  for (const Damage& d : listing.damage) out += "Damage:         " + damage_words(d, job.archive) + "\n";
  if (t.encrypted > 0) out += "Encrypted:      " + std::to_string(t.encrypted) + "\n";
  if (t.split > 0) out += "Split files:    " + std::to_string(t.split) + "\n";
  out += "Hosts:          " + counted(t.hosts) + "\n";
  out += "Versions:       " + counted(t.versions) + "\n";
  out += "Methods:        " + counted(t.methods) + "\n";
  return report;
}

}  // namespace dezek::zek
