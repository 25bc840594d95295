// The C interface: each call wraps the C++ one and turns its exceptions into
// error codes, so no exception ever crosses into C.
#include <new>

#include "dezek/dezek.h"
#include "dezek/dezek.hpp"
#include "library/errors.h"

struct dezek_archive {
  dezek::Archive archive;
  std::string name;  // of the current entry, for dezek_entry::name
};

namespace {

int code_of(dezek::ErrorCode code) { return -static_cast<int>(code); }

// Runs `call`; an Error becomes its code, running out of memory
// DEZEK_ERROR_MEMORY.
template <typename Call>
long run(Call call) {
  try {
    return call();
  } catch (const dezek::Error& error) {
    return code_of(error.code());
  } catch (const std::bad_alloc&) {
    return DEZEK_ERROR_MEMORY;
  }
}

}  // namespace

extern "C" {

int dezek_open(const char* path, dezek_archive** archive) {
  if (path == nullptr || archive == nullptr) return DEZEK_ERROR_ARGUMENT;
  *archive = nullptr;
  return static_cast<int>(run([&] {
    *archive = new dezek_archive{dezek::Archive(path), {}};
    return long{DEZEK_OK};
  }));
}

int dezek_next(dezek_archive* archive, dezek_entry* entry) {
  if (archive == nullptr || entry == nullptr) return DEZEK_ERROR_ARGUMENT;
  return static_cast<int>(run([&] {
    const dezek::Entry* next = archive->archive.next();
    if (next == nullptr) return 0L;
    archive->name = next->name;
    *entry = dezek_entry{archive->name.c_str(), next->size,      static_cast<uint32_t>(next->packed_size),
                         next->crc32,           next->dos_time,  next->attributes,
                         next->host_os,         next->method,    next->version,
                         next->folder,          next->encrypted, next->split,
                         next->header_intact};
    return 1L;
  }));
}

long dezek_read(dezek_archive* archive, void* buffer, size_t size) {
  if (archive == nullptr || (buffer == nullptr && size != 0)) return DEZEK_ERROR_ARGUMENT;
  // The count must fit the return type.
  if (size > static_cast<size_t>(1) << 30) size = static_cast<size_t>(1) << 30;
  return run([&] { return static_cast<long>(archive->archive.read(buffer, size)); });
}

const char* dezek_version(void) { return dezek::version(); }

int dezek_match_pattern(const char* pattern, const char* path) {
  if (pattern == nullptr || path == nullptr) return 0;
  return dezek::match_pattern(pattern, path) ? 1 : 0;
}

int dezek_data_ok(const dezek_archive* archive) { return archive != nullptr && archive->archive.data_ok(); }

void dezek_close(dezek_archive* archive) { delete archive; }

int dezek_extract(const char* path, const char* destination, int flags, long* files, long* errors) {
  if (path == nullptr) return DEZEK_ERROR_ARGUMENT;
  return static_cast<int>(run([&] {
    dezek::ExtractOptions options;
    if (destination != nullptr) options.destination = destination;
    options.full_paths = (flags & DEZEK_EXTRACT_FLAT) == 0;
    options.test_only = (flags & DEZEK_EXTRACT_TEST) != 0;
    const dezek::ExtractSummary summary = dezek::extract(path, options);
    if (files != nullptr) *files = summary.files;
    if (errors != nullptr) *errors = summary.errors;
    return long{DEZEK_OK};
  }));
}

const char* dezek_error_text(int code) {
  if (code == DEZEK_OK) return "no error";
  if (code == DEZEK_ERROR_ARGUMENT) return "a required pointer is null";
  if (code < DEZEK_ERROR_ARGUMENT || code > 0) return "unknown error";
  return dezek::error_text(static_cast<dezek::ErrorCode>(-code));
}

}  // extern "C"
