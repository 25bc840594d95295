// One pass over the files of an archive and of the volumes it goes on in.
//
// The walk is what extraction, testing and the library's reader share: it
// opens the archive, yields its file headers one by one, positions the
// archive at each file's packed data, and serves that data through
// read_packed, which follows a file across volumes.  It prints nothing and
// reads no input: what it meets goes to the ArchiveEvents, and the one
// question (a missing volume) is asked there.
//
// read_packed is the one source of packed bytes for both stored and
// compressed files.  It never reads past the current file's data in a
// volume; when that piece is used up and the file goes on in the next
// volume, it opens that volume (asking for it while it is missing), takes
// its first file header as the continuation and reads on, all inside one
// call.  The caller therefore sees one continuous stream, whatever the
// splits.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_events.h"
#include "archive/headers.h"

namespace dezek {

// Events that show nothing and give up on a missing volume: what a walk
// reports to before open_archive gives it its own.
inline ArchiveEvents& no_archive_events() {
  static ArchiveEvents none;
  return none;
}

struct ArchiveWalk {
  std::string archive_name;  // the volume being read
  ArchiveCursor cursor;
  MainHeader main_header;
  FileHeader file;  // the header read last
  ArchiveEvents* events = &no_archive_events();

  ArchiveWalk() = default;
  ArchiveWalk(const ArchiveWalk&) = delete;
  ArchiveWalk& operator=(const ArchiveWalk&) = delete;
  // Closes a volume still open, unchecked: only a walk cut short by a
  // failure gets here with one.
  ~ArchiveWalk();
};

// Opens the archive `name` and reads its main header: open_error when it
// cannot be opened, bad_archive when it is not an archive.
void open_archive(ArchiveWalk& walk, const std::string& name, ArchiveEvents& events);

// Moves to the next file header and positions the archive at its packed
// data; false when the archive has no more.  When the last file of a volume
// goes on in the next one and was passed over, the next volume is opened
// and its continuation is the file yielded.  A continuation met first in a
// solid archive fails the run (first_volume_required): the files before it
// are needed to unpack it.
bool next_file(ArchiveWalk& walk);

// Positions the archive at the header after the current file's data.
void pass_data(ArchiveWalk& walk);

// Starts serving the current file's packed data through read_packed.
void begin_data(ArchiveWalk& walk);

// Closes the current volume and opens the next one, asking for it as long
// as it cannot be opened; then reads its main header and first file header
// and points the cursor at that header's packed data.  With `continuing`
// the file being read goes on there, and the events are told.
void open_next_volume(ArchiveWalk& walk, bool continuing);

// Places up to `count` bytes of the current file's packed data in `buffer`.
// Returns the number placed (fewer than `count` only when the data has
// ended, or the volume ended early) or -1 when a read failed.
int read_packed(ArchiveWalk& walk, uint8_t* buffer, uint16_t count);

// Closes the archive at the end of a walk; close_error when that fails.
void close_archive(ArchiveWalk& walk);

}  // namespace dezek
