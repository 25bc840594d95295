/*
 * Translates what the engine reports into the library's public types: failures into Error, file
 * headers into Entry, damage reports into Damage. A Failure becomes an ErrorCode and the code a
 * fixed text; throw_failure() takes both steps and adds where and why, while throw_error() starts
 * from a code. An entry is begun from the header of its first piece, and later pieces are then
 * folded into it in order. Names are converted through a code page only when they come from
 * MS-DOS, so callers load the page first and pass it along. The functions share no state.
 */
#include "library/errors.h"

#include <cstring>

#include "archive/format.h"
#include "platform/stored_metadata.h"

namespace dezek {

Error::Error(ErrorCode code, const std::string& what) : std::runtime_error(what), code_(code) {}

Error::Error(ErrorCode code, const std::string& what, std::string volume, int system_error)
    : std::runtime_error(what), code_(code), volume_(std::move(volume)), system_error_(system_error) {}

Error::Error(ErrorCode code, const std::string& what, std::string volume, int system_error,
             std::int64_t offset)
    : std::runtime_error(what),
      code_(code),
      volume_(std::move(volume)),
      system_error_(system_error),
      offset_(offset) {}

const char* version() noexcept { return DEZEK_VERSION_STRING; }

std::optional<std::time_t> Entry::modified() const { return dos_time_to_unix(dos_time); }

std::optional<DateTime> Entry::date_time() const {
  // A date that names no moment (month 13, 30 February, ...) is no date
  // here either.
  if (!is_real_date(dos_time)) return std::nullopt;
  DateTime t;
  // The fields are packed from the top: 7 bits of years since 1980, 4 of month, 5 of day, 5 of
  // hour, 6 of minute, 5 of second. For example 0x2A5C7B4F gives 21, 2, 28, 15, 26 and 15, which
  // is 28 February 2001, 15:26:30.
  t.year = 1980 + static_cast<int>(dos_time >> 25);
  t.month = static_cast<int>((dos_time >> 21) & 0x0F);
  t.day = static_cast<int>((dos_time >> 16) & 0x1F);
  t.hour = static_cast<int>((dos_time >> 11) & 0x1F);
  t.minute = static_cast<int>((dos_time >> 5) & 0x3F);
  // Five bits cannot count to 59, so the field counts steps of two seconds and the result is
  // always even.
  t.second = static_cast<int>((dos_time & 0x1F) * 2);
  return t;
}

ErrorCode error_code_of(Failure failure) {
  switch (failure) {
    case Failure::open_error: return ErrorCode::open_failed;
    case Failure::read_error: return ErrorCode::read_failed;
    case Failure::close_error: return ErrorCode::close_failed;
    case Failure::write_error: return ErrorCode::write_failed;
    case Failure::no_memory: return ErrorCode::out_of_memory;
    case Failure::bad_archive: return ErrorCode::not_an_archive;
    case Failure::broken_archive: return ErrorCode::broken_archive;
    case Failure::first_volume_required: return ErrorCode::first_volume_required;
    case Failure::encrypted_in_solid: return ErrorCode::encrypted_in_solid;
    case Failure::volume_declined: return ErrorCode::volume_declined;
    case Failure::unusable_code_page: return ErrorCode::unusable_code_page;
    case Failure::none: break;
  }
  // Failure::none ends up here as well, so callers test for it before asking for a code.
  return ErrorCode::used_up;
}

// The texts are string literals, so the C interface can hand out the pointers without anyone
// owning them.
const char* error_text(ErrorCode code) {
  switch (code) {
    case ErrorCode::open_failed: return "the archive cannot be opened";
    case ErrorCode::read_failed: return "reading the archive failed";
    case ErrorCode::close_failed: return "closing a file failed";
    case ErrorCode::write_failed: return "writing output failed";
    case ErrorCode::out_of_memory: return "not enough memory";
    case ErrorCode::not_an_archive: return "not a Zek archive";
    case ErrorCode::broken_archive: return "broken archive";
    case ErrorCode::first_volume_required: return "solid archive: the first volume is required";
    case ErrorCode::encrypted_in_solid: return "encrypted file in a solid archive";
    case ErrorCode::volume_declined: return "the next volume is missing";
    case ErrorCode::unusable_code_page: return "the code page cannot be used for MS-DOS names";
    case ErrorCode::no_data: return "no entry data to read";
    case ErrorCode::used_up: return "the archive failed earlier";
  }
  return "unknown error";
}

void throw_error(ErrorCode code) { throw Error(code, error_text(code)); }

// Builds the message from the general to the particular, leaving out what is not known: a broken
// archive in volume "b" with damage at 512 and no system error reads "broken archive: b: damage at
// offset 512". The same details also travel in the Error as values, so callers need not parse the
// text.
void throw_failure(Failure failure, const std::string& volume, int system_error, int64_t offset) {
  const ErrorCode code = error_code_of(failure);
  std::string what = error_text(code);
  if (!volume.empty()) what += ": " + volume;
  // Offset 0 is a real position, the start of the volume, so only negative values mean none.
  if (offset >= 0) what += ": damage at offset " + std::to_string(offset);
  // Uses the number passed in and not errno, which later calls may have changed by now.
  if (system_error != 0) what += std::string(": ") + std::strerror(system_error);
  throw Error(code, what, volume, system_error, offset);
}

Entry entry_of(const FileHeader& file, const CodePage* page) {
  Entry entry;
  entry.name = file.name;
  // The page is passed on only for names stored under MS-DOS; names from other systems get a null
  // page even when the caller supplied one.
  entry.path = host_name(slash_path(file.name), file.host_os == HOST_OS_MSDOS ? page : nullptr);
  entry.stored_name = file.stored_name;
  entry.size = file.unpacked_size;
  entry.packed_size = file.packed_size;
  entry.crc32 = file.file_crc;
  entry.dos_time = file.file_time;
  entry.attributes = file.attributes;
  entry.host_os = file.host_os;
  entry.method = file.method;
  entry.version = file.unpack_version;
  entry.folder = is_folder(file);
  entry.encrypted = (file.flags & FILE_FLAG_ENCRYPTED) != 0;
  // The two flags are independent: a first piece has only this one, a last piece only the next,
  // and a middle piece both.
  entry.split = (file.flags & FILE_FLAG_TO_NEXT) != 0;
  entry.split_before = (file.flags & FILE_FLAG_FROM_PREV) != 0;
  entry.header_intact = !file.broken;
  entry.uncertain = file.uncertain;
  entry.volume = file.volume;
  entry.offset = file.offset;
  return entry;
}

// Packed sizes add up, so pieces of 1000 and 400 bytes give 1400, while the checksum is replaced,
// leaving that of the last piece added; pieces must therefore come in order. One broken header
// makes the whole entry not intact, and one uncertain piece makes it uncertain. Name, unpacked
// size, date and split flags stay those of the first piece.
void add_piece(Entry& entry, const FileHeader& piece) {
  entry.packed_size += piece.packed_size;
  entry.crc32 = piece.file_crc;
  entry.header_intact = entry.header_intact && !piece.broken;
  entry.uncertain = entry.uncertain || piece.uncertain;
}

Damage damage_of(const DamageReport& report, const CodePage* page) {
  Damage damage;
  switch (report.kind) {
    case DamageReport::Kind::data_before_archive: damage.kind = DamageKind::data_before_archive; break;
    case DamageReport::Kind::unreadable: damage.kind = DamageKind::unreadable; break;
    case DamageReport::Kind::ends_early: damage.kind = DamageKind::ends_early; break;
    case DamageReport::Kind::missing_volume: damage.kind = DamageKind::missing_volume; break;
  }
  damage.volume = report.volume;
  damage.volume_name = report.volume_name;
  damage.offset = report.offset;
  damage.length = report.length;
  // Without a lost name the path stays empty, which tells the caller that no file is named.
  if (!report.lost_name.empty())
    damage.lost_path = host_name(slash_path(report.lost_name), report.lost_dos_name ? page : nullptr);
  return damage;
}

// Loads the page just to see whether it can be had, and drops it again.
bool code_page_usable(const std::string& number) { return load_code_page(number).has_value(); }

CodePage code_page_or_throw(const std::string& number) {
  std::optional<CodePage> page = load_code_page(number);
  if (!page) throw_error(ErrorCode::unusable_code_page);
  return std::move(*page);
}

}  // namespace dezek
