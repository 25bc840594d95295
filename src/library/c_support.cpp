// The C interface's shared parts: the per-thread last error and the
// growable structs filled from the C++ ones.
#include "library/c_support.h"

#include "library/errors.h"

namespace dezek::c_api {
namespace {

// The last failure of each thread, as dezek_last_error() and its companions
// give it: errno's way, so that one thread's archive never reads another's.
struct LastError {
  // dezek_last_error() returns a pointer into this string, so the next failure on the same thread
  // may invalidate it. A call that succeeds does not clear it.
  std::string text;
  std::string volume;
  int system_error = 0;
};
thread_local LastError last_error;

}  // namespace

// The number is stored first because that cannot throw, while the strings may need memory. If
// either assignment fails both are cleared, so that a new text is never paired with the volume of
// an earlier failure. Returning `code` lets callers record and return in one statement.
int fail(int code, const char* what, const std::string& volume, int system_error) noexcept {
  last_error.system_error = system_error;
  try {
    last_error.text = what == nullptr ? "" : what;
    last_error.volume = volume;
  } catch (...) {
    last_error.text.clear();
    last_error.volume.clear();
  }
  return code;
}

const char* code_text(int code) noexcept {
  if (code == DEZEK_OK) return "no error";
  if (code == DEZEK_ERROR_ARGUMENT) return "a required pointer is null";
  // DEZEK_ERROR_ARGUMENT is the lowest code known here and has no ErrorCode of its own, which is
  // why it is answered above. Lower numbers and positive ones, such as a count passed by mistake,
  // must not reach the cast below.
  if (code < DEZEK_ERROR_ARGUMENT || code > 0) return "unknown error";
  return error_text(static_cast<ErrorCode>(-code));
}

// Fills a complete struct first and then copies the part the caller has room for, so no assignment
// here needs a size check.
void fill_entry_info(const Entry& entry, dezek_entry_info* info) noexcept {
  dezek_entry_info full{};
  full.struct_size = sizeof full;
  full.name = entry.name.c_str();
  full.path = entry.path.c_str();
  full.stored_name = entry.stored_name.c_str();
  // Given apart from the pointer because a std::string may hold zero bytes, at which strlen()
  // would stop short.
  full.stored_name_length = entry.stored_name.size();
  full.size = entry.size;
  full.crc32 = entry.crc32;
  full.packed_size = entry.packed_size;
  full.dos_time = entry.dos_time;
  full.attributes = entry.attributes;
  full.host_os = entry.host_os;
  full.method = entry.method;
  full.version = entry.version;
  full.folder = entry.folder;
  full.encrypted = entry.encrypted;
  full.split = entry.split;
  full.split_before = entry.split_before;
  full.header_intact = entry.header_intact;
  full.readable = entry.readable();
  full.volume = entry.volume;
  full.offset = entry.offset;
  full.uncertain = entry.uncertain;
  // Both conversions must succeed for the entry to have a date. The second is not tried when the
  // first fails.
  full.has_date = dezek_dos_time_parts(entry.dos_time, &full.date) == 1 &&
                  dezek_dos_time_to_unix(entry.dos_time, &full.modified) == 1;
  // The calendar parts may already be filled when the conversion to Unix time fails, so both are
  // reset: without has_date the caller finds zeros, not half a date.
  if (!full.has_date) {
    full.date = {};
    full.modified = 0;
  }
  copy_within(info, full);
}

void fill_damage(const Damage& damage, dezek_damage* out) noexcept {
  dezek_damage full{};
  full.struct_size = sizeof full;
  switch (damage.kind) {
    case DamageKind::data_before_archive: full.kind = DEZEK_DAMAGE_DATA_BEFORE_ARCHIVE; break;
    case DamageKind::unreadable: full.kind = DEZEK_DAMAGE_UNREADABLE; break;
    case DamageKind::ends_early: full.kind = DEZEK_DAMAGE_ENDS_EARLY; break;
    case DamageKind::missing_volume: full.kind = DEZEK_DAMAGE_MISSING_VOLUME; break;
  }
  full.volume = damage.volume;
  full.volume_name = damage.volume_name.c_str();
  full.offset = damage.offset;
  full.length = damage.length;
  full.lost_path = damage.lost_path.c_str();
  copy_within(out, full);
}

// A null callback gives an empty function, which the C++ side can test for. The pointers are
// captured by value, so the caller's options struct need not outlive this call, but whatever
// `user` points to must.
std::function<bool(const std::string&)> volume_callback(dezek_volume_callback callback, void* user) {
  if (callback == nullptr) return {};
  return [callback, user](const std::string& volume) { return callback(user, volume.c_str()) != 0; };
}

std::function<void(const Damage&)> damage_callback(dezek_damage_callback callback, void* user) {
  if (callback == nullptr) return {};
  return [callback, user](const Damage& damage) {
    dezek_damage told{};
    // Has to be set before fill_damage(), which copies no more than struct_size bytes; left at 0,
    // the callback would be told nothing. The strings in `told` are borrowed from `damage`, so the
    // callback must copy what it wants to keep.
    told.struct_size = sizeof told;
    fill_damage(damage, &told);
    callback(user, &told);
  };
}

}  // namespace dezek::c_api

extern "C" {

// Never null: before any failure on this thread it is an empty string.
const char* dezek_last_error(void) { return dezek::c_api::last_error.text.c_str(); }

const char* dezek_last_error_volume(void) { return dezek::c_api::last_error.volume.c_str(); }

int dezek_last_system_error(void) { return dezek::c_api::last_error.system_error; }

const char* dezek_error_text(int code) { return dezek::c_api::code_text(code); }

}  // extern "C"
