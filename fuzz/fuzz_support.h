// What the fuzz targets share: a private scratch folder, and the errors a
// run over any input may end with.
//
// The targets drive the public library, as a program using it would; it
// never prints and never asks, and a missing volume ends a run with
// ErrorCode::volume_declined.  Each fuzzing process (libFuzzer may run
// several) writes its archives into a folder of its own, removed when the
// process ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dezek/dezek.hpp"

namespace dezek::fuzz {

// The process's scratch folder: on a memory file system when there is one,
// since every input is written out before it is read.
inline const std::string& scratch_dir() {
  static const std::string dir = [] {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/dezek-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    static const std::string removed_at_exit = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removed_at_exit, ignored);
    });
    return pattern;
  }();
  return dir;
}

inline void write_file(const std::string& path, const uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
}

// Traps unless `error` is one a run over any archive may end with: the
// archive is no archive, is broken, needs a volume it does not have or a
// first volume, holds an encrypted file in a solid stream, or has a header
// that places its data before the start of the file (a seek that fails as
// a read error).  The scratch folder never fills, so no write fails.
inline void expect_archive_error(const dezek::Error& error) {
  switch (error.code()) {
    case dezek::ErrorCode::read_failed:
    case dezek::ErrorCode::not_an_archive:
    case dezek::ErrorCode::broken_archive:
    case dezek::ErrorCode::first_volume_required:
    case dezek::ErrorCode::encrypted_in_solid:
    case dezek::ErrorCode::volume_declined: return;
    default: __builtin_trap();
  }
}

// Lists the archive at `path` (and the volumes it goes on in) from its
// headers, and checks what the listing says of itself: every entry lies in
// a volume it names, inside that volume's file, and matches its own path
// as a pattern once the pattern's wildcards are taken literally.
inline void list_archive(const std::string& path) {
  try {
    const dezek::Listing listing = dezek::list(path);
    for (const dezek::Entry& entry : listing.entries) {
      if (entry.volume >= listing.volumes.size()) __builtin_trap();
      const std::int64_t size = listing.volumes[entry.volume].size;
      if (entry.offset < 0 || (size >= 0 && entry.offset >= size)) __builtin_trap();
      if (entry.path.find_first_of("*?[") == std::string::npos && !dezek::match_pattern(entry.path, entry.path))
        __builtin_trap();
    }
  } catch (const dezek::Error& error) {
    expect_archive_error(error);
  }
}

// Reads every entry of the archive at `path` with the library's reader, each
// entry's data too when `with_data`, and returns how many bytes came out.
inline std::size_t read_archive(const std::string& path, bool with_data) {
  std::size_t total = 0;
  try {
    dezek::Archive archive(path);
    static char buffer[1 << 16];
    while (const dezek::Entry* entry = archive.next()) {
      if (!with_data || !entry->readable()) continue;
      while (const std::size_t n = archive.read(buffer, sizeof buffer)) total += n;
    }
  } catch (const dezek::Error& error) {
    expect_archive_error(error);
  }
  return total;
}

}  // namespace dezek::fuzz
