// How a path on this system becomes a name, a host system and attributes in
// an archive.
//
// Readers fold every letter of a name to lower case when the header says it
// was made on MS-DOS (host_os 0), read its other bytes as characters of an
// MS-DOS code page, give its files the mode of a new file (less the write
// bits when read-only), and recognise folder entries only in such headers.
// So an entry is stored as an MS-DOS one, with FAT attribute bits, only when
// that gives it back whole: a name of ASCII without capital letters, and
// for a file a mode that is that of a new file, with or without its write
// bits.  Anything else is a Unix entry (its bytes kept, its attributes the
// Unix mode) - which means that a folder whose path has capitals or bytes
// from 0x80 up cannot have an entry of its own, and a folder's mode is not
// kept.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "archive/format.h"

namespace dezek::zekpack {

// A path from the command line, cut into the components its stored names
// start with.  "." components and empty ones (from "//" or a trailing "/")
// are dropped; a leading "/" is dropped and remembered, so that absolute
// paths are stored relative.  A ".." component is refused: its entries
// would land outside the folder they are extracted into.
struct InputPath {
  std::vector<std::string> components;
  bool had_root = false;
};

// The components of `path`, or nothing when it has a ".." component.
std::optional<InputPath> split_input_path(const std::string& path);

// The stored form of a path: its components joined by backslashes.
std::string stored_name(const std::vector<std::string>& components);

// Why a component cannot be part of a stored name, or nothing when it can.
// A backslash would read as a separator, and a component like "c:" at the
// start of a name would read as a drive.
std::optional<std::string> unstorable_component(const std::string& component, bool first);

// True when `name` has an ASCII capital letter, which an MS-DOS entry would
// lose, or a byte from 0x80 up, which it would turn into another character.
bool needs_unix_name(const std::string& name);

struct HostFields {
  uint8_t host_os;
  uint32_t attributes;
};

// The host system and attributes of an entry with this stored name.
// `mode` is the file's Unix mode (type and permission bits);
// `creation_mode` the permissions a new file gets here (0666 less the umask).
HostFields host_fields(const std::string& name, bool directory, uint32_t mode, uint32_t creation_mode);

// The permissions a new file gets in this process: 0666 less the umask as
// it was at the first call, which must come before other threads start.
uint32_t process_creation_mode();

// The MS-DOS date and time of a moment, in local time, with seconds
// halved; moments before 1980 or after 2107 are clamped to the ends of
// the range the format can hold.
uint32_t dos_time_of(std::time_t moment);

}  // namespace dezek::zekpack
