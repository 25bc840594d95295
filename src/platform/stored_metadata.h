// Giving an extracted file the date and permissions its entry holds.
//
// The date is an MS-DOS date and time, kept in local time with two-second
// steps; it becomes the file's modification and access time.  The
// permissions follow a FileMode, which the archive layer derives from the
// system the entry was made on:
//   - a stored mode (Unix entries): its permission bits, never
//     set-user-id, set-group-id or sticky, whoever made the archive;
//   - read-only (MS-DOS entries with that attribute): the write bits of
//     the mode the file was created with are taken away;
//   - otherwise: the mode the file was created with.
// Everything works on the open descriptor of the file just written, so no
// name is looked up again and nothing a name leads to can be changed.  A
// failure to set them is not reported: the content is what the archive
// holds, and the messages of a run stay those of the content.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>

namespace dezek {

struct FileMode {
  enum class Kind : uint8_t { as_created, stored, read_only };
  Kind kind = Kind::as_created;
  uint32_t stored = 0;  // with Kind::stored: the mode as the archive holds it
};

// Whether an MS-DOS date and time is a real one: month 1 to 12, a day the
// month has, hour below 24, and so on.  Needs no time zone.
bool is_real_date(uint32_t file_time);

// The moment an MS-DOS date and time stands for, read as local time;
// nothing when it is no real date (month 0 or 13, day 0 or 31 February,
// hour 24, ...).
std::optional<std::time_t> dos_time_to_unix(uint32_t file_time);

// dos_time_to_unix for a whole run, each distinct time worked out once:
// mktime reads the time zone again on every call (glibc looks at the zone
// file each time), while the entries of an archive share few times.  The
// zone is taken as it is at the first use of each time.
class DosTimes {
 public:
  std::optional<std::time_t> operator()(uint32_t file_time);

 private:
  // An unused slot holds time 0, which is no date (month 0), and so
  // already the right answer for it.
  struct Slot {
    uint32_t file_time = 0;
    std::optional<std::time_t> moment;
  };
  std::array<Slot, 64> slots_{};
};

// Sets the permissions (as above) and then the times of the open file `fd`.
// `times`, when given, turns the date into a moment.
void restore_file_metadata(int fd, FileMode mode, uint32_t file_time, DosTimes* times = nullptr);

// Sets the times of the open folder `fd`.
void restore_folder_time(int fd, uint32_t file_time, DosTimes* times = nullptr);

}  // namespace dezek
