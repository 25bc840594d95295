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
//   volume PATH                                    later lines go to file PATH
//   piece [field=value ...]                        the next piece of a split file
//
// Content: text=STRING (escapes \n \t \s \\ \xHH), hex=HEX, fill=N (N bytes
// of a fixed pseudo-random pattern) or from=PATH, repeated with times=N.  Fields: host, attr,
// time (raw number) or date=YYYY-MM-DDTHH:MM, version, method (a character
// or a number), flags, crc, unpacked, packed, headersize, namesize,
// extra=N (bytes between name and data), badcrc.  Numbers may be decimal
// or 0x-hex.  Names take the same escapes as text.
//
// A file line with the word `pack` compresses its content (method '3',
// unpack version 15); `seed=N` packs with the varied token policy instead of
// the real one.  After an archive or main line with the solid flag (0x08)
// each packed file continues the stream of the packed file before it, across
// volumes too.  `split=A,B,...` writes only the first A packed bytes with
// this header, flagged to go on in the next volume; each later `piece` line
// writes the next part (B bytes, ..., then the rest) with the same fields.
#pragma once

#include <string>
#include <vector>

#include "zekbuild/archive_builder.h"

namespace dezek::builder {

struct RecipeOutput {
  std::string path;  // as given on the volume line; the first is `first`
  Bytes bytes;
};

// Builds the files a recipe describes: the first, named `first`, and one
// more per volume line.  Throws std::runtime_error with the line number on a
// malformed line.
std::vector<RecipeOutput> build_archive_set(const std::vector<std::string>& lines, const std::string& first);

// The first file only, for recipes without volume lines.
Bytes build_from_recipe(const std::vector<std::string>& lines);

std::string unescape(const std::string& text);

}  // namespace dezek::builder
