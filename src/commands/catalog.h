// The catalog of an archive: every entry of the archive and of the volumes
// it goes on in, from the headers alone.  Nothing is unpacked, so a solid
// archive is catalogued as quickly as any other, and the pieces of a file
// split over volumes are joined into the one entry they make.  This is what
// a listing for programs needs; the console's listing (listing.h) keeps to
// one volume at a time, as it always has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_events.h"
#include "archive/failure.h"
#include "archive/headers.h"
#include "platform/byte_source.h"

namespace dezek {

struct CatalogEntry {
  // The header of the entry's first piece, with its volume and offset.
  FileHeader header;
  uint64_t packed_size = 0;  // over all its pieces
  uint32_t file_crc = 0;     // from its last piece, whose check covers the whole file
  // The first piece's flags: it continues a file from a volume before (the
  // walk began past its start); it goes on in the next volume.
  bool split_before = false;
  bool split_after = false;
  bool continues = false;      // the last piece seen goes on: more pieces are to come
  bool headers_intact = true;  // every piece's header passed its check
};

struct CatalogVolume {
  std::string name;
  int64_t size = -1;  // -1 when the system cannot tell
};

class CatalogEvents : public ArchiveEvents {
 public:
  // An entry, once its last piece has been read.
  virtual void entry_found(const CatalogEntry& entry) { (void)entry; }
};

struct Catalog {
  Failure failure = Failure::none;  // the walk stopped here; the entries found before it were told
  int system_error = 0;             // the system's reason for it (errno), when it has one
  int64_t failure_offset = -1;      // where in the last volume the damage it stopped at is
  std::vector<CatalogVolume> volumes;
  bool solid = false;
  bool main_header_intact = true;  // of the first volume
};

// Walks the archive `archive_name` and the volumes its split files go on
// in, telling each entry to the events; `tolerant` walks past damage (see
// ArchiveWalk::tolerant), telling damage_found; `strict` stops at the
// first damage instead (see ArchiveWalk::strict).
// `open_file` opens the volumes when they are not files on disk.
Catalog catalog_archive(const std::string& archive_name, CatalogEvents& events, bool tolerant = false,
                        const VolumeOpener& open_file = {}, bool strict = false);

}  // namespace dezek
