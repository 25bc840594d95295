// zek cat: the named files' bytes to standard output, in archive order,
// pulled through the library's reader a buffer at a time.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "terminal/terminal_text.h"
#include "zek/entry_text.h"
#include "zek/report.h"

namespace dezek::zek {
namespace {

// write may take fewer bytes than it was offered, as a pipe often does, so the loop moves on by
// what was taken until nothing is left.
bool write_out(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    // A signal came before a byte was written, so nothing is lost and the same call is made again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int cat_files(const Settings& settings) {
  const std::string& archive_name = settings.archives.front();
  Report report;
  std::vector<std::string> wanted;
  // The paths asked for go through slash_path, as entry->name does below, so that both sides
  // compare in one form.
  for (const std::string& path : settings.paths) wanted.push_back(slash_path(path));
  std::vector<bool> found(wanted.size(), false);
  MissingVolume missing;
  try {
    OpenOptions options;
    options.code_page = settings.code_page;
    options.on_volume_needed = missing.callback();
    options.tolerate_damage = !settings.strict;
    options.on_damage = [&](const Damage& damage) { report.damage(archive_name, damage, false); };
    Archive archive(archive_name, options);
    std::vector<char> buffer(std::size_t{1} << 18);
    // Once every path asked for has come out, the rest of the archive is
    // not read: later volumes may be missing, and need not be there.
    std::size_t left = wanted.size();
    while (left > 0) {
      const Entry* entry = archive.next();
      if (entry == nullptr) break;
      bool asked = false;
      // The loop goes on after a match, since a path may be asked for twice: for "a b a" the entry
      // "a" marks slots 0 and 2 and takes left from 3 to 1.
      for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (wanted[i] == entry->path || wanted[i] == slash_path(entry->name)) {
          asked = true;
          // A second entry of the same path must not lower left again, or the loop would end with
          // other paths still to come.
          if (!found[i]) --left;
          found[i] = true;
        }
      }
      if (!asked) continue;
      const std::string shown = shown_path(*entry);
      // A folder already counts as found, so it gets this message and not also "not in the
      // archive".
      if (entry->folder) {
        report.error(archive_name, shown + ": a folder, not a file", STATUS_PROBLEM);
        continue;
      }
      if (!entry->readable()) {
        report.error(archive_name,
                     shown + (entry->encrypted ? ": encrypted"
                                               : ": needs unpack version " + version_text(entry->version)),
                     STATUS_PROBLEM);
        continue;
      }
      while (const std::size_t n = archive.read(buffer.data(), buffer.size())) {
        if (!write_out(buffer.data(), n)) {
          std::fprintf(stderr, "zek: writing to standard output failed: %s\n", std::strerror(errno));
          return STATUS_FAILED;
        }
      }
      // The check comes after the bytes have gone out, so damaged data can no longer be held back;
      // the message and the exit status tell of it.
      if (!archive.data_ok())
        report.error(archive_name, shown + ": CRC-32 mismatch: the data is damaged", STATUS_PROBLEM);
    }
  } catch (const Error& error) {
    report.error(archive_name, missing.words(error), STATUS_FAILED);
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // After a failure the rest of the archive was not read, so nothing can be said of the paths
    // not yet found.
    if (!found[i] && report.status < STATUS_FAILED)
      report.error(archive_name, terminal_safe(settings.paths[i]) + ": not in the archive", STATUS_PROBLEM);
  }
  std::fputs(report.err.c_str(), stderr);
  return report.status;
}

}  // namespace dezek::zek
