/*
 * dezek: reading Zek archives from C (and from languages that call C).
 *
 * The same library as <dezek/dezek.hpp>, in plain functions:
 *
 *   dezek_archive* archive;
 *   if (dezek_open("backup.zek", &archive) != DEZEK_OK) ...;
 *   dezek_entry entry;
 *   while (dezek_next(archive, &entry) == 1) {
 *     printf("%s %u\n", entry.name, entry.size);
 *   }
 *   dezek_close(archive);
 *
 * Functions that can fail return DEZEK_OK (0) or a negative error code;
 * dezek_error_text() describes one.  After an error other than
 * DEZEK_ERROR_NO_DATA, an archive can only be closed.  No function prints,
 * reads standard input or ends the process.  A missing volume of a chain
 * ends the call with DEZEK_ERROR_VOLUME_DECLINED.
 */
#ifndef DEZEK_DEZEK_H
#define DEZEK_DEZEK_H

#include <stddef.h>
#include <stdint.h>

#include "dezek/version.h"

#if defined(__GNUC__)
#define DEZEK_C_API __attribute__((visibility("default")))
#else
#define DEZEK_C_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  DEZEK_OK = 0,
  DEZEK_ERROR_OPEN = -1,
  DEZEK_ERROR_READ = -2,
  DEZEK_ERROR_CLOSE = -3,
  DEZEK_ERROR_WRITE = -4,
  DEZEK_ERROR_MEMORY = -5,
  DEZEK_ERROR_NOT_AN_ARCHIVE = -6,
  DEZEK_ERROR_BROKEN_ARCHIVE = -7,
  DEZEK_ERROR_FIRST_VOLUME_REQUIRED = -8,
  DEZEK_ERROR_ENCRYPTED_IN_SOLID = -9,
  DEZEK_ERROR_VOLUME_DECLINED = -10,
  DEZEK_ERROR_CODE_PAGE = -11,
  DEZEK_ERROR_NO_DATA = -12,
  DEZEK_ERROR_USED_UP = -13,
  DEZEK_ERROR_ARGUMENT = -14 /* a null pointer where one is not allowed */
};

typedef struct dezek_archive dezek_archive;

/* One file or folder of an archive; see dezek::Entry. */
typedef struct dezek_entry {
  const char* name; /* stored path, backslash-separated; valid until the next dezek_next */
  uint32_t size;
  uint32_t packed_size; /* of the pieces read so far, at most 4 GiB - 1 */
  uint32_t crc32;
  uint32_t dos_time;
  uint32_t attributes;
  uint8_t host_os;
  uint8_t method;
  uint8_t version;
  uint8_t folder;
  uint8_t encrypted;
  uint8_t split;
  uint8_t header_intact;
} dezek_entry;

DEZEK_C_API int dezek_open(const char* path, dezek_archive** archive);

/* 1 with the next entry in *entry, 0 after the last, or an error code. */
DEZEK_C_API int dezek_next(dezek_archive* archive, dezek_entry* entry);

/* Reads up to `size` bytes of the current entry's data: the count read
 * (0 at its end) or an error code. */
DEZEK_C_API long dezek_read(dezek_archive* archive, void* buffer, size_t size);

/* After dezek_read has returned 0: 1 when the data matched its CRC-32. */
DEZEK_C_API int dezek_data_ok(const dezek_archive* archive);

DEZEK_C_API void dezek_close(dezek_archive* archive);

enum {
  DEZEK_EXTRACT_FLAT = 1, /* every file in the destination, without the stored folders */
  DEZEK_EXTRACT_TEST = 2  /* unpack and check only; write nothing */
};

/* Extracts (or tests) every file of the archive below `destination` (NULL
 * or "" for the current folder); MS-DOS names in code page 437.  The counts
 * of files taken and of files with a problem go to *files and *errors when
 * those are not NULL.  DEZEK_OK or an error code. */
DEZEK_C_API int dezek_extract(const char* path, const char* destination, int flags, long* files,
                              long* errors);

DEZEK_C_API const char* dezek_error_text(int code);

/* The library's version, "0.2.0" (DEZEK_VERSION_STRING as built). */
DEZEK_C_API const char* dezek_version(void);

/* 1 when `path` matches the shell wildcard `pattern` ('*' also across
 * '/', '?', '[a-z]', '[!a-z]'; '/' and '\' alike), else 0. */
DEZEK_C_API int dezek_match_pattern(const char* pattern, const char* path);

#ifdef __cplusplus
}
#endif

#endif /* DEZEK_DEZEK_H */
