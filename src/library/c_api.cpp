// The C interface to an archive read entry by entry, and the small
// functions around it: each call wraps the C++ one and turns its exceptions
// into error codes, so no exception ever crosses into C.
#include "library/c_support.h"

struct dezek_archive {
  dezek::Archive archive;
  std::string name;                       // of the current entry, for dezek_entry::name
  const dezek::Entry* current = nullptr;  // what next() or find() moved to, for dezek_entry_details
};

namespace {

using dezek::c_api::fail;
using dezek::c_api::refuse;
using dezek::c_api::run;

// The Archive's own entry, kept up to date as a split file's pieces are
// read: what dezek_entry_details reads.
int moved_to(dezek_archive* archive, const dezek::Entry* entry) {
  // Set before the null test, so moving past the last entry also clears it, and
  // dezek_entry_details then reports that there is no current entry.
  archive->current = entry;
  if (entry == nullptr) return 0;
  // This replaces the text an earlier dezek_next pointed to, so a caller may use that name only
  // until the next move.
  archive->name = entry->name;
  return 1;
}

}  // namespace

extern "C" {

int dezek_open(const char* path, dezek_archive** archive) {
  if (path == nullptr || archive == nullptr) return refuse("a required pointer is null");
  *archive = nullptr;
  return static_cast<int>(run(DEZEK_ERROR_OPEN, [&] {
    *archive = new dezek_archive{dezek::Archive(path), {}, nullptr};
    return long{DEZEK_OK};
  }));
}

// Once the null check passes, *archive stays null unless the open succeeds, so a caller never
// finds an old handle there after a failure. The options may be null.
int dezek_open_input(const dezek_input* input, const dezek_open_options* options, dezek_archive** archive) {
  if (input == nullptr || archive == nullptr) return refuse("a required pointer is null");
  *archive = nullptr;
  if (options != nullptr && options->struct_size == 0) return refuse("dezek_open_options: struct_size is 0");
  return static_cast<int>(run(DEZEK_ERROR_OPEN, [&] {
    dezek::OpenOptions open;
    dezek::c_api::take_open_options(options, open);
    *archive = new dezek_archive{dezek::Archive(input->input, std::move(open)), {}, nullptr};
    return long{DEZEK_OK};
  }));
}

// Returns 1 for an entry and 0 at the end of the archive, where *entry is left as it was.
int dezek_next(dezek_archive* archive, dezek_entry* entry) {
  if (archive == nullptr || entry == nullptr) return refuse("a required pointer is null");
  return static_cast<int>(run(DEZEK_ERROR_READ, [&] {
    const dezek::Entry* next = archive->archive.next();
    if (moved_to(archive, next) == 0) return 0L;
    *entry = dezek_entry{archive->name.c_str(), next->size,      static_cast<uint32_t>(next->packed_size),
                         next->crc32,           next->dos_time,  next->attributes,
                         next->host_os,         next->method,    next->version,
                         next->folder,          next->encrypted, next->split,
                         next->header_intact};
    return 1L;
  }));
}

// The search runs forward from the current position, so an entry already passed is not found, and
// a miss leaves the walk at the end. With a null info it only moves.
int dezek_find(dezek_archive* archive, const char* path, dezek_entry_info* info) {
  if (archive == nullptr || path == nullptr) return refuse("a required pointer is null");
  if (info != nullptr && info->struct_size == 0) return refuse("dezek_entry_info: struct_size is 0");
  return static_cast<int>(run(DEZEK_ERROR_READ, [&] {
    if (moved_to(archive, archive->archive.find(path)) == 0) return 0L;
    if (info != nullptr) dezek::c_api::fill_entry_info(*archive->current, info);
    return 1L;
  }));
}

int dezek_entry_details(const dezek_archive* archive, dezek_entry_info* info) {
  if (archive == nullptr || info == nullptr) return refuse("a required pointer is null");
  if (info->struct_size == 0) return refuse("dezek_entry_info: struct_size is 0");
  if (archive->current == nullptr) return fail(DEZEK_ERROR_NO_DATA, "no current entry");
  dezek::c_api::fill_entry_info(*archive->current, info);
  return DEZEK_OK;
}

int dezek_solid(const dezek_archive* archive) { return archive != nullptr && archive->archive.solid(); }

// A null buffer is accepted with size 0; the 0 returned then need not mean that the data has
// ended.
long dezek_read(dezek_archive* archive, void* buffer, size_t size) {
  if (archive == nullptr || (buffer == nullptr && size != 0)) return refuse("a required pointer is null");
  // The count must fit the return type.
  if (size > static_cast<size_t>(1) << 30) size = static_cast<size_t>(1) << 30;
  // A count below size is not the end of the data. Callers read on until 0 comes back, since the
  // size and CRC are compared only in the call that meets the end.
  return run(DEZEK_ERROR_READ, [&] { return static_cast<long>(archive->archive.read(buffer, size)); });
}

// Stays 0 until dezek_read has reached the end of the entry, so 0 can mean unfinished as well as
// damaged.
int dezek_data_ok(const dezek_archive* archive) { return archive != nullptr && archive->archive.data_ok(); }

// Deleting null does nothing. The entry name given out by dezek_next goes with the handle.
void dezek_close(dezek_archive* archive) { delete archive; }

const char* dezek_version(void) { return dezek::version(); }

int dezek_match_pattern(const char* pattern, const char* path) {
  if (pattern == nullptr || path == nullptr) return 0;
  try {
    return dezek::match_pattern(pattern, path) ? 1 : 0;
  } catch (...) {
    // A failure looks the same as a path that does not match.
    return 0;
  }
}

// Only dos_time is set in the temporary entry, which lends its conversion. A null unix_time just
// asks whether the value can be converted.
int dezek_dos_time_to_unix(uint32_t dos_time, int64_t* unix_time) {
  dezek::Entry entry;
  entry.dos_time = dos_time;
  const std::optional<std::time_t> moment = entry.modified();
  if (!moment) return 0;
  if (unix_time != nullptr) *unix_time = static_cast<int64_t>(*moment);
  return 1;
}

int dezek_dos_time_parts(uint32_t dos_time, dezek_date_time* parts) {
  dezek::Entry entry;
  entry.dos_time = dos_time;
  const std::optional<dezek::DateTime> date = entry.date_time();
  if (!date) return 0;
  if (parts != nullptr) *parts = {date->year, date->month, date->day, date->hour, date->minute, date->second};
  return 1;
}

// Returns the full length without the terminating zero, even when the copy is cut: a 12-character
// name with size 8 stores 7 characters and a zero, and returns 12. The buffer therefore needs one
// byte more than the result. 0 means a null volume or a failure.
size_t dezek_next_volume_name(const char* volume, char* buffer, size_t size) {
  if (volume == nullptr) return 0;
  std::string next;
  try {
    next = dezek::next_volume_name(volume);
  } catch (...) {
    return 0;
  }
  if (buffer != nullptr && size > 0) {
    const size_t n = next.size() < size ? next.size() : size - 1;
    std::memcpy(buffer, next.data(), n);
    buffer[n] = '\0';
  }
  return next.size();
}

int dezek_code_page_usable(const char* number) {
  if (number == nullptr) return 0;
  try {
    return dezek::code_page_usable(number) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
