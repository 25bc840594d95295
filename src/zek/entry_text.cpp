/*
 * Turns entry fields, damage records and error codes into the words zek shows. The functions share
 * no state: each builds its answer from its arguments alone. The stored path and the names in a
 * damage record pass through terminal_safe here, while hex_text spells bytes out as digits.
 * date_text, attribute_text and mode_text return an empty string when an entry has nothing to
 * show, which leaves the caller to choose what goes there, such as "-" in the table or null in
 * JSON.
 */
#include "zek/entry_text.h"

#include <cstdio>

#include "terminal/terminal_text.h"

namespace dezek::zek {

std::string date_text(const Entry& entry, char between) {
  const std::optional<DateTime> t = entry.date_time();
  if (!t) return {};
  // "YYYY-MM-DD HH:MM:SS", digit by digit: listings format thousands.
  std::string text = "0000-00-00 00:00:00";
  // Overwrites digits of the template from the last one back: put(5, 7, 2) writes '7' at 6, then
  // '0' at 5, giving "07". The separators are never touched.
  const auto put = [&text](std::size_t at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10)
      text[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
  };
  put(0, t->year, 4);
  put(5, t->month, 2);
  put(8, t->day, 2);
  text[10] = between;
  put(11, t->hour, 2);
  put(14, t->minute, 2);
  put(17, t->second, 2);
  return text;
}

std::string attribute_text(const Entry& entry) {
  if (entry.host_os == 3) {
    const uint32_t mode = entry.attributes;
    std::string text(10, '-');
    // The top four of the mode's 16 bits hold the file type. 0100644 leaves 0100000, a regular
    // file, which has no case and keeps its '-'.
    switch (mode & 0170000) {
      case 0040000: text[0] = 'd'; break;
      case 0120000: text[0] = 'l'; break;
      case 0010000: text[0] = 'p'; break;
      case 0020000: text[0] = 'c'; break;
      case 0060000: text[0] = 'b'; break;
      case 0140000: text[0] = 's'; break;
      default: break;
    }
    const char* letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i) {
      // i = 0 tests bit 8, the owner's read bit, and i = 8 tests bit 0. So 0644, which is 110 100
      // 100, gives "rw-r--r--".
      if (mode & (1u << (8 - i))) text[static_cast<std::size_t>(1 + i)] = letters[i];
    }
    // These three bits share the execute columns, so they are set after the loop and overwrite its
    // letter. Lower case says that the execute bit is set too: 04755 shows "rws" for the owner,
    // 04644 shows "rwS".
    if (mode & 04000) text[3] = (mode & 0100) ? 's' : 'S';
    if (mode & 02000) text[6] = (mode & 0010) ? 's' : 'S';
    if (mode & 01000) text[9] = (mode & 0001) ? 't' : 'T';
    return text;
  }
  if (entry.host_os == 0) {
    // Each flag has a fixed place, so columns line up: 0x21 gives ".R..A".
    std::string text = ".....";
    if (entry.attributes & 0x10) text[0] = 'D';
    if (entry.attributes & 0x01) text[1] = 'R';
    if (entry.attributes & 0x02) text[2] = 'H';
    if (entry.attributes & 0x04) text[3] = 'S';
    if (entry.attributes & 0x20) text[4] = 'A';
    return text;
  }
  return {};
}

std::string mode_text(const Entry& entry) {
  if (entry.host_os != 3) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%o", entry.attributes);
  return text;
}

std::string host_text(uint8_t host_os) {
  switch (host_os) {
    case 0: return "MS-DOS";
    case 1: return "OS/2";
    case 2: return "Windows";
    case 3: return "Unix";
    default: return "host " + std::to_string(host_os);
  }
}

// The method is a character: '0' here is 0x30, not zero.
const char* method_text(const Entry& entry) { return entry.method == '0' ? "stored" : "compressed"; }

std::string version_text(uint8_t version) {
  return std::to_string(version / 10) + "." + std::to_string(version % 10);
}

// The division rounds down, so 2 of 3 bytes is "66%". Data that grew when packed gives more than
// 100%. Size zero is answered first, as it cannot be divided by.
std::string ratio_text(uint64_t packed, uint64_t size) {
  if (size == 0) return "0%";
  return std::to_string(packed * 100 / size) + "%";
}

std::string crc_text(uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", crc);
  return text;
}

std::string hex_text(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE9 would be negative and index outside the digits; as
    // unsigned it gives "e9".
    const auto byte = static_cast<unsigned char>(c);
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

std::string shown_path(const Entry& entry) { return terminal_safe(entry.path); }

std::string damage_words(const Damage& damage, const std::string& archive) {
  const std::string volume = terminal_safe(damage.volume_name);
  // The raw names are compared, not the escaped ones, since `archive` arrives unescaped.
  const std::string where = damage.volume_name == archive ? std::string() : volume + ": ";
  const std::string at = std::to_string(damage.offset);
  const std::string length = std::to_string(damage.length);
  switch (damage.kind) {
    case DamageKind::data_before_archive:
      // For this kind the length is also the archive's starting offset: 512 bytes passed over put
      // its start at offset 512.
      return where + "the archive starts at offset " + length + "; what comes before it was passed over";
    case DamageKind::unreadable:
      return where + length + " bytes unreadable at offset " + at + ", passed over" +
             (damage.lost_path.empty() ? std::string()
                                       : " (" + terminal_safe(damage.lost_path) + " was there: lost)");
    case DamageKind::ends_early: return where + "ends early, " + length + " bytes missing";
    case DamageKind::missing_volume: return "volume " + volume + " is missing";
  }
  // Every case above returns, so this is reached just for a value that has no case.
  return where + "damaged";
}

const char* damage_key(DamageKind kind) {
  switch (kind) {
    case DamageKind::data_before_archive: return "data_before_archive";
    case DamageKind::unreadable: return "unreadable";
    case DamageKind::ends_early: return "ends_early";
    case DamageKind::missing_volume: return "missing_volume";
  }
  return "damage";
}

std::string error_words(ErrorCode code) {
  switch (code) {
    case ErrorCode::open_failed: return "cannot be opened";
    case ErrorCode::read_failed: return "reading failed";
    case ErrorCode::close_failed: return "closing a file failed";
    case ErrorCode::write_failed: return "writing failed (disk full?)";
    case ErrorCode::out_of_memory: return "not enough memory";
    case ErrorCode::not_an_archive: return "not a Zek archive";
    case ErrorCode::broken_archive: return "broken archive";
    case ErrorCode::first_volume_required: return "a later volume of a solid archive: start from the first";
    case ErrorCode::encrypted_in_solid:
      return "an encrypted file in a solid archive: nothing after it can be read";
    case ErrorCode::volume_declined: return "the next volume is missing";
    case ErrorCode::unusable_code_page: return "the code page cannot be used for MS-DOS names";
    case ErrorCode::no_data: return "no data to read";
    case ErrorCode::used_up: return "the archive failed earlier";
  }
  return "failed";
}

}  // namespace dezek::zek
