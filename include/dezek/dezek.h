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
 * Archives are read from a path (following its volumes on disk), from one
 * buffer in memory, from a descriptor, or through the caller's own read and
 * seek functions (dezek_input_*), opened with options (dezek_open_input),
 * extracted or tested (dezek_extract_input), listed from their headers
 * (dezek_list) and salvaged (dezek_salvage).
 *
 * Errors: functions that can fail return DEZEK_OK (0) or a negative error
 * code; dezek_error_text() describes a code, and dezek_last_error() the
 * last failure on the calling thread in full, with the archive or volume
 * it happened in and the system's reason.  After an error other than
 * DEZEK_ERROR_NO_DATA, an archive can only be closed.  No function prints,
 * reads standard input or ends the process, and no C++ exception ever
 * leaves the library.  A missing volume of a chain ends the call with
 * DEZEK_ERROR_VOLUME_DECLINED, unless a volume_needed callback brings it.
 *
 * Growable structs: the structs below that begin with `struct_size` may
 * gain fields at their end in later versions.  The caller sets struct_size
 * to sizeof the struct as its header knows it, the rest zero:
 *
 *   dezek_extract_options options = {.struct_size = sizeof options};
 *
 * The library reads only the fields that fit wholly within struct_size and
 * writes nothing past it, so a program built against an older header keeps
 * working.  Every field's zero is its default: a field the caller's struct
 * does not have reads as zero.  A struct_size of 0 is refused with
 * DEZEK_ERROR_ARGUMENT.  Structs the library hands to callbacks carry the
 * library's own struct_size.
 *
 * Strings handed out (names, paths, error texts) belong to the library:
 * each is valid for as long as its function says, and is copied to keep.
 *
 * Threads: an archive, a listing or an input belongs to one thread at a
 * time; different ones, even over the same archive, can be used on as many
 * threads at once as wanted.  Callbacks are called on the thread that made
 * the call, while it is in the library: archives opened from one
 * dezek_input_streams input on several threads call its opener, and the
 * stream functions of their volumes, on each of those threads.
 * dezek_last_error() and its companions are kept per thread.
 *
 * Compatibility: the C interface keeps its ABI within the soname
 * libdezek.so.0: functions are only added, error codes and constants are
 * only added, and the growable structs only grow at their end.  dezek_entry
 * is frozen as it is: it will never change, and new fields go to
 * dezek_entry_info instead.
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
  DEZEK_ERROR_ARGUMENT =
      -14 /* a null pointer where one is not allowed, a struct_size of 0, an index past the end */
};

typedef struct dezek_archive dezek_archive;

/* One file or folder of an archive; see dezek::Entry.  Frozen as it was in
 * 0.2, for the programs built against it: it has no room to grow, and
 * dezek_entry_info (dezek_entry_details) carries everything else. */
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

/* ---- Errors in full ---------------------------------------------------- */

/* The last failure on the calling thread, in full: "the archive cannot be
 * opened: backup.z01: No such file or directory".  Set by every function
 * that returns an error code, left alone by calls that succeed; "" when
 * nothing failed yet.  Valid until the thread's next failing call. */
DEZEK_C_API const char* dezek_last_error(void);

/* The archive or volume the last failure on this thread happened in; ""
 * when none was open yet or the failure had none.  Valid as above. */
DEZEK_C_API const char* dezek_last_error_volume(void);

/* The system's reason for the last failure on this thread, an errno value;
 * 0 when the failure was not the system's (a damaged archive, a declined
 * volume, ...). */
DEZEK_C_API int dezek_last_system_error(void);

/* ---- Entries in full ----------------------------------------------------- */

/* An MS-DOS date and time as stored: local time, in two-second steps. */
typedef struct dezek_date_time {
  int year, month, day, hour, minute, second;
} dezek_date_time;

/* One file or folder of an archive; see dezek::Entry.  Growable (see
 * above).  Its strings are valid as the function that fills it says. */
typedef struct dezek_entry_info {
  size_t struct_size;
  const char* name;          /* stored path, backslash-separated (MS-DOS names lower-cased) */
  const char* path;          /* the same in UTF-8 with '/' separators (MS-DOS names through the code page) */
  const char* stored_name;   /* the name's bytes exactly as stored, before any folding ... */
  size_t stored_name_length; /* ... and their count (they may hold a NUL) */
  uint32_t size;             /* unpacked size */
  uint32_t crc32;            /* CRC-32 of the unpacked data as stored */
  uint64_t packed_size;      /* over all pieces of a split file (read entry by entry: those met so far) */
  uint32_t dos_time;         /* MS-DOS date and time, local time */
  uint32_t attributes;       /* FAT attributes (host_os 0) or Unix mode (host_os 3) */
  uint8_t host_os;           /* 0 MS-DOS, 3 Unix, others as stored */
  uint8_t method;            /* '0' stored, '1'..'5' compressed */
  uint8_t version;           /* unpack version needed, 15 for 1.5 */
  uint8_t folder;            /* a folder entry */
  uint8_t encrypted;         /* cannot be read */
  uint8_t split;             /* goes on in the next volume */
  uint8_t split_before;      /* continues a file from a volume before */
  uint8_t header_intact;     /* 0 when a header's check failed; it was used as read */
  uint8_t readable;          /* its data can be read: version 1.5, not encrypted */
  size_t volume;             /* the volume its header is in: 0 the first, 1 the next, ... */
  int64_t offset;            /* where its header starts in that volume */
  int has_date;              /* 1 when dos_time is a real date: then `date` and `modified` hold it */
  dezek_date_time date;      /* the stored date and time as they are */
  int64_t modified;          /* the same as a moment, seconds since 1970 (dos_time read as local time) */
  uint8_t uncertain;         /* read tolerating damage: found by searching past damage and borne out by
                                nothing else (it may be a file of an archive stored in a member) */
} dezek_entry_info;

/* 1 with the moment `dos_time` names (read as local time) in *unix_time,
 * or 0 when it is no real date (month 13, 30 February, ...). */
DEZEK_C_API int dezek_dos_time_to_unix(uint32_t dos_time, int64_t* unix_time);

/* 1 with the parts of `dos_time` in *parts, or 0 when it is no real date. */
DEZEK_C_API int dezek_dos_time_parts(uint32_t dos_time, dezek_date_time* parts);

/* ---- Where an archive is read from --------------------------------------- */

typedef struct dezek_input dezek_input;

/* The caller's own reading of one volume, filled by a dezek_stream_opener.
 * Growable (see above): the library sets struct_size before it calls the
 * opener, which fills the fields that fit in it.  The functions are called
 * on the thread reading the archive, one call at a time. */
typedef struct dezek_stream {
  size_t struct_size;
  void* user; /* passed to each function below */
  /* Reads up to `size` bytes at the current position: the count read, 0 at
   * the end, -1 when reading failed (with errno saying why, when it can).
   * Required. */
  long (*read)(void* user, void* buffer, size_t size);
  /* Moves to `position` bytes from the start: 0, or -1 when it cannot.
   * Required. */
  int (*seek)(void* user, int64_t position);
  /* The size in bytes, or -1 when it cannot be told.  NULL: cannot be told
   * (reading past damage then cannot tell a block that runs past the end). */
  int64_t (*size)(void* user);
  /* Called once when the library is done with the volume.  NULL: nothing to
   * do. */
  void (*close)(void* user);
} dezek_stream;

/* Opens the volume named `volume`: first the name given to
 * dezek_input_streams, then each volume a chain goes on in (see
 * dezek_next_volume_name).  Fills *stream and returns 0, or returns -1
 * when the volume is not there (errno may say why; ENOENT when it does
 * not).  `user` is the one given to dezek_input_streams. */
typedef int (*dezek_stream_opener)(void* user, const char* volume, dezek_stream* stream);

/* Each makes an input, to give to dezek_open_input, dezek_extract_input,
 * dezek_list or dezek_salvage, as often as wanted; dezek_input_free frees
 * it, once nothing opened from it is in use any more.  DEZEK_OK with the
 * new input in *input, or an error code (*input NULL).  `name` is what
 * errors and damage reports call the archive; NULL gives "(memory)" or
 * "(descriptor N)". */

/* A path on disk: the archive's volumes are found beside it. */
DEZEK_C_API int dezek_input_path(const char* path, dezek_input** input);

/* `size` bytes at `data`, not copied: they must outlive the reading.  One
 * volume: a chain needs dezek_input_streams. */
DEZEK_C_API int dezek_input_memory(const void* data, size_t size, const char* name, dezek_input** input);

/* An open descriptor of a seekable file, read from its start through a
 * duplicate: the descriptor stays the caller's, to close, but its offset
 * moves.  One volume. */
DEZEK_C_API int dezek_input_descriptor(int fd, const char* name, dezek_input** input);

/* The caller's streams, the first volume opened as `name` (required).
 * `user` must outlive the reading. */
DEZEK_C_API int dezek_input_streams(const char* name, dezek_stream_opener open, void* user,
                                    dezek_input** input);

DEZEK_C_API void dezek_input_free(dezek_input* input);

/* ---- Opening with options ------------------------------------------------ */

enum {
  DEZEK_DAMAGE_DATA_BEFORE_ARCHIVE = 0, /* the archive does not start at the start of its file */
  DEZEK_DAMAGE_UNREADABLE = 1,          /* bytes in which no sound block was found, passed over */
  DEZEK_DAMAGE_ENDS_EARLY = 2,          /* the file ends inside a block: `length` bytes are missing */
  DEZEK_DAMAGE_MISSING_VOLUME = 3       /* a volume of the chain is not there; reading went on */
};

/* Damage that a reader tolerating it went past; see dezek::Damage.
 * Growable (see above).  Its strings are valid during the callback that
 * gets it, or until the listing that holds it is freed. */
typedef struct dezek_damage {
  size_t struct_size;
  int kind;                /* DEZEK_DAMAGE_* */
  size_t volume;           /* the volume it is in (missing volume: the one missing), 0 the first */
  const char* volume_name; /* that volume's file name */
  int64_t offset;          /* where it starts in that volume */
  int64_t length;          /* how many bytes it covers (ends early: how many are missing) */
  const char* lost_path;   /* unreadable: the path of the file whose damaged header began it, or "" */
} dezek_damage;

/* Asked when the next volume of a chain is needed and cannot be opened:
 * nonzero to try again (once it has been put in place), 0 to stop with
 * DEZEK_ERROR_VOLUME_DECLINED (or, tolerating damage, to go on without
 * it). */
typedef int (*dezek_volume_callback)(void* user, const char* volume);

/* Told of each damage gone past. */
typedef void (*dezek_damage_callback)(void* user, const dezek_damage* damage);

/* How to read an archive; see dezek::OpenOptions.  Growable (see above);
 * NULL for all defaults.  Also the options of dezek_list. */
typedef struct dezek_open_options {
  size_t struct_size;
  void* user;                          /* passed to the callbacks */
  const char* code_page;               /* of MS-DOS names, for paths: "437" (NULL), "850", ... */
  int tolerate_damage;                 /* 1 reads past damage, see <dezek/dezek.hpp> */
  dezek_volume_callback volume_needed; /* NULL: a missing volume stops the reading at once */
  dezek_damage_callback on_damage;     /* NULL: not told */
} dezek_open_options;

/* Opens the archive `input` for reading entry by entry, as dezek_open does.
 * The options are copied; their callbacks and `user` must outlive the
 * archive, and so must the input's memory or streams' `user` (the input
 * itself may be freed). */
DEZEK_C_API int dezek_open_input(const dezek_input* input, const dezek_open_options* options,
                                 dezek_archive** archive);

/* 1 for a solid archive (reaching an entry unpacks every one before it,
 * which dezek_next does by itself), else 0. */
DEZEK_C_API int dezek_solid(const dezek_archive* archive);

/* The current entry (the one dezek_next or dezek_find moved to) in full,
 * into *info.  Its strings are valid until the next dezek_next, dezek_find
 * or dezek_close.  A split file's packed_size takes in all its pieces once
 * its data has been read to its end.  DEZEK_OK, or DEZEK_ERROR_NO_DATA
 * when there is no current entry. */
DEZEK_C_API int dezek_entry_details(const dezek_archive* archive, dezek_entry_info* info);

/* Moves on to the next entry whose name is `path` ('/' or '\' between
 * folders, as stored or as its UTF-8 path): 1 when found (and into *info,
 * when not NULL, as dezek_entry_details), 0 after the last, or an error
 * code. */
DEZEK_C_API int dezek_find(dezek_archive* archive, const char* path, dezek_entry_info* info);

/* ---- Extracting and testing ---------------------------------------------- */

/* What extraction did with one file; see dezek::FileOutcome. */
enum {
  DEZEK_OUTCOME_OK = 0,             /* extracted (or tested) and its CRC-32 matched */
  DEZEK_OUTCOME_CRC_FAILED = 1,     /* its data is damaged; what was unpacked was written */
  DEZEK_OUTCOME_CANNOT_CREATE = 2,  /* no output could be made for it safely at its name */
  DEZEK_OUTCOME_UNKNOWN_METHOD = 3, /* made by a later version: passed over */
  DEZEK_OUTCOME_ENCRYPTED = 4,      /* passed over */
  DEZEK_OUTCOME_EXISTS = 5,         /* something was at its output name and was not replaced */
  DEZEK_OUTCOME_LOST = 6            /* tolerating damage: its data could not all be had */
};

/* See dezek::ExtractOptions.  Growable (see above); NULL for all defaults.
 * Every zero is the default: extract everything below the current folder,
 * replacing what is there, keeping damaged files, code page 437. */
typedef struct dezek_extract_options {
  size_t struct_size;
  void* user;               /* passed to the callbacks */
  const char* destination;  /* the folder to extract below (NULL or "": the current one); made when missing */
  int flags;                /* DEZEK_EXTRACT_FLAT, DEZEK_EXTRACT_TEST */
  const char* const* masks; /* stored names to take, MS-DOS wildcards, NULL-terminated; NULL: all */
  /* When set, decides which entries to take instead of the masks: nonzero
   * takes it (see dezek_match_pattern for shell wildcards over paths). */
  int (*select)(void* user, const dezek_entry_info* entry);
  int keep_existing;     /* 1 refuses an entry whose output name is taken (DEZEK_OUTCOME_EXISTS) */
  int remove_damaged;    /* 1 removes a file whose CRC-32 failed once unpacked */
  int tolerate_damage;   /* 1 reads past damage */
  const char* code_page; /* of MS-DOS names, turned into UTF-8 on disk: "437" (NULL), ... */
  dezek_volume_callback volume_needed;
  dezek_damage_callback on_damage;
  /* Told of each file taken, with its output path ("" when testing) and
   * its DEZEK_OUTCOME_*. */
  void (*on_file)(void* user, const dezek_entry_info* entry, const char* path, int outcome);
} dezek_extract_options;

/* See dezek::ExtractSummary.  Growable (see above). */
typedef struct dezek_extract_summary {
  size_t struct_size;
  long files;             /* files extracted or tested (folders and skipped files do not count) */
  long errors;            /* files whose outcome was not DEZEK_OUTCOME_OK */
  long broken_headers;    /* headers whose check failed; each was used as read */
  int main_header_intact; /* 1 when the first volume's main header passed its check */
  long lost;              /* files lost to damage, among the errors */
  long damage;            /* damage gone past, data before the archive not counted */
} dezek_extract_summary;

/* Extracts (or tests) the files of the archive `input` and its volumes:
 * DEZEK_OK with the counts in *summary (when not NULL), or an error code
 * for a failure of the archive as a whole. */
DEZEK_C_API int dezek_extract_input(const dezek_input* input, const dezek_extract_options* options,
                                    dezek_extract_summary* summary);

/* ---- Listing from the headers -------------------------------------------- */

typedef struct dezek_listing dezek_listing;

/* Lists the archive `input` and the volumes it goes on in, reading headers
 * only.  DEZEK_OK with the listing in *listing (free it with
 * dezek_listing_free), or an error code when nothing could be read. */
DEZEK_C_API int dezek_list(const dezek_input* input, const dezek_open_options* options,
                           dezek_listing** listing);

/* The number of entries, in archive order, a split file once. */
DEZEK_C_API size_t dezek_listing_count(const dezek_listing* listing);

/* Entry `index` into *info, its strings valid until the listing is freed:
 * DEZEK_OK, or DEZEK_ERROR_ARGUMENT past the last. */
DEZEK_C_API int dezek_listing_entry(const dezek_listing* listing, size_t index, dezek_entry_info* info);

/* The number of volumes: the first, then each further one the entries
 * went on in. */
DEZEK_C_API size_t dezek_listing_volume_count(const dezek_listing* listing);

/* Volume `index`'s name (valid until the listing is freed), its size in
 * bytes into *size when not NULL (-1 when the system cannot tell); NULL
 * past the last. */
DEZEK_C_API const char* dezek_listing_volume(const dezek_listing* listing, size_t index, int64_t* size);

/* The damage gone past when tolerating it, in order. */
DEZEK_C_API size_t dezek_listing_damage_count(const dezek_listing* listing);
DEZEK_C_API int dezek_listing_damage(const dezek_listing* listing, size_t index, dezek_damage* damage);

/* 1 for a solid archive. */
DEZEK_C_API int dezek_listing_solid(const dezek_listing* listing);

/* 1 when the first volume's main header passed its check. */
DEZEK_C_API int dezek_listing_main_header_intact(const dezek_listing* listing);

/* DEZEK_OK when the walk went through, or the error code it stopped with
 * part way (a volume missing, a read failing): the entries are what came
 * before. */
DEZEK_C_API int dezek_listing_stopped(const dezek_listing* listing);

DEZEK_C_API void dezek_listing_free(dezek_listing* listing);

/* ---- Salvaging ------------------------------------------------------------ */

enum {
  DEZEK_SALVAGE_WRITTEN = 0,        /* the new archive is in place */
  DEZEK_SALVAGE_OUTPUT_EXISTS = 1,  /* something is at the output path and overwrite was not given */
  DEZEK_SALVAGE_OUTPUT_GUARDED = 2, /* that path is the archive read, or one of its volumes */
  DEZEK_SALVAGE_OUTPUT_FAILED = 3   /* the new archive could not be written (nothing is left behind) */
};

/* See dezek::SalvageOptions.  Growable (see above); NULL for all defaults. */
typedef struct dezek_salvage_options {
  size_t struct_size;
  void* user;    /* passed to the callbacks */
  int overwrite; /* 1: an existing file at the output path may be replaced */
  dezek_volume_callback volume_needed;
  dezek_damage_callback on_damage;
  /* Told of each entry, with its path, kept (1) or left out (0). */
  void (*on_entry)(void* user, const char* path, int kept);
} dezek_salvage_options;

/* Growable (see above). */
typedef struct dezek_salvage_summary {
  size_t struct_size;
  int result; /* DEZEK_SALVAGE_* */
  long kept;
  long left_out;
  long header_carried_over; /* of those kept, the ones whose header failed its check */
} dezek_salvage_summary;

/* Writes a new, sound archive at `output` holding every entry of the
 * archive `input` whose data tests sound (see dezek::salvage).  DEZEK_OK
 * with the outcome in *summary (when not NULL), or an error code when the
 * archive cannot be read at all. */
DEZEK_C_API int dezek_salvage(const dezek_input* input, const char* output,
                              const dezek_salvage_options* options, dezek_salvage_summary* summary);

/* ---- Names --------------------------------------------------------------- */

/* The name of the volume that follows `volume` in a chain ("arc.zek" is
 * followed by "arc.z00", then "arc.z01", ...), written into `buffer` of
 * `size` bytes with its NUL when it fits.  Returns the name's length (as
 * snprintf does: a result >= size means it did not fit), or 0 when no
 * volume can follow. */
DEZEK_C_API size_t dezek_next_volume_name(const char* volume, char* buffer, size_t size);

/* 1 when the MS-DOS code page `number` ("437", "850", ...) can be used for
 * MS-DOS names here, else 0. */
DEZEK_C_API int dezek_code_page_usable(const char* number);

#ifdef __cplusplus
}
#endif

#endif /* DEZEK_DEZEK_H */
