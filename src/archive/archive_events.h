// What reading an archive has to tell, and the one question it asks.
//
// The archive layer never prints and never reads standard input: it calls
// these, and whoever drives it (the console, the library, a test) decides
// what to show.  Every call has a default that shows nothing and, for the
// question, gives up: a caller that cannot answer never loops on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dezek {

struct FileHeader;

// What a walk that tolerates damage met and went past.
struct DamageReport {
  enum class Kind {
    data_before_archive,  // the marker block is not at the start (a self-extractor, junk in front)
    unreadable,           // bytes where no sound block was found, passed over
    ends_early,           // a block runs past the end of its file: `length` bytes are missing
    missing_volume,       // a volume of the chain is not there; the walk went on with the next that is
  };
  Kind kind = Kind::unreadable;
  std::size_t volume = 0;   // the volume it is in (for missing_volume, the one missing)
  std::string volume_name;  // that volume's file name
  int64_t offset = 0;       // where it starts in that volume
  int64_t length = 0;       // how many bytes it covers (ends_early: how many are missing)
  // unreadable: the name a header at its start gave, when it had one (the
  // file is lost, and this is what is known of it); converted as names are.
  std::string lost_name;
  bool lost_dos_name = false;  // that name is an MS-DOS one, in its code page
};

class ArchiveEvents {
 public:
  virtual ~ArchiveEvents() = default;

  // The main header's check failed; the header is used as read.
  virtual void main_header_broken() {}
  // A file header's check failed (or its name overran it); it is used as
  // read.  `stored_name` is the name's bytes as stored, before any folding.
  virtual void file_header_broken(const std::string& stored_name) { (void)stored_name; }
  // The volume `name` is needed and cannot be opened (or no name follows the
  // current one).  True: try again; false: stop the run.
  virtual bool volume_needed(const std::string& name) {
    (void)name;
    return false;
  }
  // A further volume was opened and its main header read.
  virtual void volume_opened(const std::string& name) { (void)name; }
  // The file being unpacked goes on in the volume just opened.
  virtual void file_continues(const FileHeader& piece) { (void)piece; }
  // A block of another type than the one looked for was passed over: it
  // ran from `offset` to `end` (as its header says); `header` is its first
  // 32 bytes as read.
  virtual void block_passed(uint8_t type, int64_t offset, int64_t end, const uint8_t* header) {
    (void)type;
    (void)offset;
    (void)end;
    (void)header;
  }
  // Damage a tolerant walk went past (see walk.h).
  virtual void damage_found(const DamageReport& damage) { (void)damage; }
};

}  // namespace dezek
