// A small line-based language for describing archives, so that test
// scenarios can say what archive they need in a few readable lines:
//
//   archive [flags=N] [size=N] [type=N] [badcrc]   marker block + main header
//   marker | main ...                              the two separately
//   file NAME [content] [field=value ...]          a file header and its data
//   dir NAME [field=value ...]                     a directory entry
//   block type=N [flags=N] [size=N] [data=N]       a block of another type
//   raw HEX                                        bytes as they are
//   truncate N                                     cut the archive to N bytes
//
// Content: text=STRING (escapes \n \t \s \\ \xHH), hex=HEX, fill=N (N bytes
// of a fixed pseudo-random pattern) or from=PATH.  Fields: host, attr,
// time (raw number) or date=YYYY-MM-DDTHH:MM, version, method (a character
// or a number), flags, crc, unpacked, packed, headersize, namesize,
// extra=N (bytes between name and data), badcrc.  Numbers may be decimal
// or 0x-hex.  Names take the same escapes as text.
#pragma once

#include <string>
#include <vector>

#include "zekbuild/archive_builder.h"

namespace dezek::builder {

// Builds the archive a recipe describes; throws std::runtime_error with the
// line number on a malformed line.
Bytes build_from_recipe(const std::vector<std::string>& lines);

std::string unescape(const std::string& text);

}  // namespace dezek::builder
