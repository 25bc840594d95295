/*
 * Puts a stored mode and a packed MS-DOS date and time on an open descriptor. The packed value is
 * split into fields, checked, and converted by mktime in the local time zone; a DosTimes, when
 * given, remembers results so that repeated values skip the conversion.
 */
#include "platform/stored_metadata.h"

#include <sys/stat.h>

namespace dezek {
namespace {

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : DAYS[month - 1];
}

void set_times(int fd, uint32_t file_time, DosTimes* dos_times) {
  const std::optional<std::time_t> moment =
      dos_times != nullptr ? (*dos_times)(file_time) : dos_time_to_unix(file_time);
  if (!moment) return;
  const struct timespec times[2] = {{*moment, 0}, {*moment, 0}};
  ::futimens(fd, times);
}

// The fields of an MS-DOS date and time.
struct DosFields {
  int year, month, day, hour, minute, seconds;
};

// For example, 0x5A2163C5 gives 2025-01-01 12:30:10: the year field is 45, and the seconds field 5
// counts two-second steps.
DosFields fields_of(uint32_t file_time) {
  return {static_cast<int>(file_time >> 25) + 1980,   static_cast<int>((file_time >> 21) & 0x0F),
          static_cast<int>((file_time >> 16) & 0x1F), static_cast<int>((file_time >> 11) & 0x1F),
          static_cast<int>((file_time >> 5) & 0x3F),  static_cast<int>(file_time & 0x1F) * 2};
}

}  // namespace

bool is_real_date(uint32_t file_time) {
  const DosFields f = fields_of(file_time);
  // The month is tested first because days_in_month indexes its table with it. Seconds fields 30
  // and 31 would mean 60 and 62, so they fail.
  return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= days_in_month(f.year, f.month) &&
         f.hour <= 23 && f.minute <= 59 && f.seconds <= 59;
}

std::optional<std::time_t> dos_time_to_unix(uint32_t file_time) {
  const auto [year, month, day, hour, minute, seconds] = fields_of(file_time);
  // mktime would quietly roll 31 February over into March; a date that is
  // not one leaves the file's own time alone instead.
  if (!is_real_date(file_time)) return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = seconds;
  local.tm_isdst = -1;  // whatever daylight saving time said on that day
  const std::time_t moment = std::mktime(&local);
  if (moment == static_cast<std::time_t>(-1)) return std::nullopt;
  return moment;
}

std::optional<std::time_t> DosTimes::operator()(uint32_t file_time) {
  // The top 6 bits of the 32-bit product pick slot 0 to 63; a different time landing there
  // replaces the one held.
  Slot& slot = slots_[(file_time * 2654435761u) >> 26];
  if (slot.file_time != file_time) slot = {file_time, dos_time_to_unix(file_time)};
  return slot.moment;
}

// Call it after the last write, which would otherwise move the modification time again.
void restore_file_metadata(int fd, FileMode mode, uint32_t file_time, DosTimes* times) {
  if (mode.kind == FileMode::Kind::stored) {
    ::fchmod(fd, static_cast<mode_t>(mode.stored & 0777));
  } else if (mode.kind == FileMode::Kind::read_only) {
    struct stat made {};
    // Starting from the file's present mode keeps what the umask removed: 0644 becomes 0444.
    if (::fstat(fd, &made) == 0) ::fchmod(fd, made.st_mode & 0777 & ~static_cast<mode_t>(0222));
  }
  set_times(fd, file_time, times);
}

void restore_folder_time(int fd, uint32_t file_time, DosTimes* times) { set_times(fd, file_time, times); }

}  // namespace dezek
