/*
 * Builds the text and exit status of an archive's run, and turns the settings into the library's
 * listing options and entry selection. Nothing is printed here: lines collect in a Report while
 * its status can only rise. MissingVolume ties the two halves together, since its callback notes a
 * volume's name during reading and words() puts that name into the message afterwards.
 */
#include "zek/report.h"

#include <cerrno>
#include <cstring>

#include "terminal/terminal_text.h"
#include "zek/entry_text.h"

namespace dezek::zek {

// The archive's name is made terminal-safe here, but `what` goes in as given, so a caller has to
// treat names inside it first.
void Report::error(const std::string& archive, const std::string& what, int status_now) {
  err += "zek: " + terminal_safe(archive) + ": " + what + "\n";
  worse(status_now);
}

void Report::damage(const std::string& archive, const Damage& found, bool to_out) {
  const std::string line = terminal_safe(archive) + ": " + damage_words(found, archive) + "\n";
  if (to_out) {
    out += line;
  } else {
    err += "zek: " + line;
  }
  if (found.kind != DamageKind::data_before_archive) worse(STATUS_PROBLEM);
}

bool selected(const Settings& settings, const Entry& entry) {
  if (!settings.includes.empty()) {
    bool any = false;
    for (const std::string& pattern : settings.includes) any = any || match_pattern(pattern, entry.path);
    if (!any) return false;
  }
  for (const std::string& pattern : settings.excludes) {
    if (match_pattern(pattern, entry.path)) return false;
  }
  return true;
}

// The callback keeps a pointer to `missing`, which must therefore outlive every use of the
// returned options.
ListOptions listing_options(const Settings& settings, MissingVolume& missing) {
  ListOptions options;
  options.code_page = settings.code_page;
  options.on_volume_needed = missing.callback();
  options.tolerate_damage = !settings.strict;
  return options;
}

std::string MissingVolume::words(ErrorCode code) const {
  if (code == ErrorCode::volume_declined && !name.empty())
    return "volume " + terminal_safe(name) + " is missing";
  return error_words(code);
}

std::string MissingVolume::words(const Listing& listing) const {
  // `this->` is needed because the local string hides the member functions of the same name.
  std::string words = this->words(*listing.stopped);
  // Offset 0 is a real place and is printed; a negative one means no place is known.
  if (listing.stopped_offset >= 0) words += ": damage at offset " + std::to_string(listing.stopped_offset);
  return words;
}

std::string MissingVolume::words(const Error& error) const {
  // The commonest slip of a shell glob: a folder where an archive was meant.
  if (error.code() == ErrorCode::open_failed && error.system_error() == EISDIR)
    return "is a folder, not an archive";
  std::string words = this->words(error.code());
  if (error.offset() >= 0) words += ": damage at offset " + std::to_string(error.offset());
  if (error.system_error() != 0) words += std::string(": ") + std::strerror(error.system_error());
  return words;
}

}  // namespace dezek::zek
