// Finding an archive's blocks again where damage has hidden them.
//
// A damaged archive is read by trusting each block only as far as it
// proves itself: a file header whose check matches and whose block ends
// inside the file.  Where that fails, the reader looks for the next place
// a sound file header starts, and goes on from there.  These are the
// searches it uses.  Both are linear: the file is read once, in large
// pieces, and each byte is looked at a bounded number of times.  A header
// candidate is found by its type byte (memchr), its fixed fields filter
// out nearly all the rest before any check value is computed, and its
// 16-bit check decides; what is still wrong after that is caught by the
// CRC-32 of the file's data, so a false match costs time, never a wrong
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "archive/headers.h"

namespace dezek {

// Longest name a header found by scanning may have: real names are paths,
// and a bound keeps each candidate's check cheap.
constexpr uint16_t SCAN_NAME_LIMIT = 4096;

// The offset of the first marker block at or after `from`, or -1.
int64_t find_marker(std::FILE* file, int64_t from);

// The offset of the first plausible file header at or after `from` whose
// check value matches, or -1.  The file position is left undefined.
int64_t find_file_header(std::FILE* file, int64_t from);

// Whether find_file_header, searching from inside a file's data, could
// stop before that data ends: whether a header whose fixed fields are
// plausible starts at one of the positions [1, length) of `data`, which
// holds the data and, after it, what followed it in the volume (`held`
// bytes in all; FILE_HEADER_FIXED_SIZE more than `length` unless the
// volume ended).  A cheap test in memory, without the check value: false
// means the search would surely find nothing there.
bool header_may_start_inside(const uint8_t* data, std::size_t length, std::size_t held);

// Whether a header's fields are as an archiver writes them (the test a
// header found by searching must pass, and its name filling its header
// exactly): what a header that failed its check must at least be before it
// is used as read.
bool plausible_fields(const FileHeader& file);

// Whether the bytes [from, to) of the file are all one value (padding).
bool uniform_bytes(std::FILE* file, int64_t from, int64_t to);

// Whether a file header whose check matches starts at `at` (positions the
// file after it: the caller seeks where it needs to).
bool sound_file_header_at(std::FILE* file, int64_t at);

// The block types an archive holds besides file headers (the marker, the
// main header, comments, extra information, subblocks, a recovery record,
// the end mark).
bool known_block_type(uint8_t type);

// Where the chain of blocks that starts at `at` stops: each block a sound
// file header or a block of a known type, each following from the one
// before, up to the end of the file (`size`) or the first block that is not
// sound or runs past it.  A chain that stops at `size`, or at padding that
// runs to it, bears out the header it started from.  The file position is
// left undefined.
int64_t chain_stop(std::FILE* file, int64_t at, int64_t size);

// Whether a marker block and a main header end exactly at `at`, the marker
// not being the one at `own_marker`: the file header at `at` is then the
// first of an archive stored inside a file's data.  The file position is
// left undefined.
bool nested_archive_before(std::FILE* file, int64_t at, int64_t own_marker);

// Whether the first bytes of the file are a marker block hit by damage
// (most of its bytes as they should be).
bool damaged_marker_at_start(std::FILE* file);

}  // namespace dezek
