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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "archive/archive_events.h"
#include "archive/headers.h"
#include "platform/byte_source.h"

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
  // Opens each volume by name, the first included (set before
  // open_archive); empty opens files on disk.
  VolumeOpener open_file;

  // Tolerating damage (set before open_archive): the walk trusts a block
  // only as far as it proves itself and goes on past what does not, telling
  // damage_found; see next_header.  Otherwise it reads as the format says
  // and stops where the format cannot go on.
  bool tolerant = false;
  // Reading strictly (set before open_archive, for a walk that does not
  // tolerate damage): a header that fails its check, a block of no known
  // type, or a block that runs past the end of its file fails the run as a
  // broken archive at the block's offset, instead of the header being used
  // as read and the walk ending where it lost its way.
  bool strict = false;
  // The current file's data was cut short: its volume ended early, or a
  // piece of it was in a volume that is missing.
  bool data_cut = false;
  // Damage was met somewhere before (a solid stream cannot be trusted past it).
  bool damaged = false;
  // No further volume exists: the walk is over.
  bool ended = false;
  // The first volume's main header failed its check: its solid flag may be
  // wrong too.
  bool main_header_broken = false;
  // Told of every byte of packed data read_packed gives out, in order (a
  // copy of a file's data as it is unpacked).
  std::function<void(const uint8_t* data, std::size_t length)> packed_tap;
  // Where a tolerant walk's search for a sound header may start: past the
  // last header it took, at that file's data.
  int64_t scan_floor = 0;
  // A header that failed its check led past the end of its file; the walk
  // ends there as a broken archive once that file is done.
  bool broken_past_end = false;
  // Where a tolerant walk's last search took it, and whether nothing bore
  // out the header found there (see FileHeader::uncertain); the headers
  // that follow from it share its doubt.
  int64_t hit_offset = -1;
  bool hit_uncertain = false;
  bool chain_uncertain = false;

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

// Reads the next file header of the current volume (0 at its end), as
// read_file_header does.  A tolerant walk checks each one first: a header
// whose check matches and whose block ends inside the file is taken; one
// whose block runs past the end is taken and reported as the volume ending
// early (its data is cut short); one whose check fails is taken as read
// only when a sound header, or exactly the end of the file, follows it.
// Otherwise the file is searched from the end of the last block trusted for
// the next sound file header, and what lies between is reported
// unreadable.  A walk that does not tolerate damage fails as a broken
// archive at the header after one that failed its check and led past the
// end of the file.
long next_header(ArchiveWalk& walk);

// Whether a tolerant walk at the end of a volume goes on into the next
// one though no file there continues: the archive says it is one of a
// chain, and the next volume is there.  Damage may have taken the file
// that would have led there.
bool further_volume(const ArchiveWalk& walk);

// For a tolerant walk that went on into a volume no file led to (see
// further_volume): when that volume begins with the rest of a file, the
// file's start was lost, and that is reported.
void report_orphan_piece(ArchiveWalk& walk);

// After a file of this volume whose data did not check out, its data
// starting at `data_start`: a tolerant walk looks for a sound header inside
// what the file claimed (bytes lost from its data draw the next headers
// in), and goes on from the first it finds instead of from the claim's end.
void look_inside_failed_file(ArchiveWalk& walk, int64_t data_start);

// At the end of a volume (next_header gave 0): opens the next volume when
// the walk goes on there, because the last file goes on in it or (read
// tolerantly) because further_volume says so, and reads its first file
// header; a tolerant walk passes over volumes that hold none.  False when
// the walk ends here.
bool enter_next_volume(ArchiveWalk& walk);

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
// the file being read goes on there, and the events are told.  A tolerant
// walk whose question is answered "no" reports the volume missing and goes
// on with the next one that exists (the file being read is then cut
// short); false, and the walk ended, when none does.
bool open_next_volume(ArchiveWalk& walk, bool continuing);

// Places up to `count` bytes of the current file's packed data in `buffer`.
// Returns the number placed (fewer than `count` only when the data has
// ended, or the volume ended early) or -1 when a read failed.
int read_packed(ArchiveWalk& walk, uint8_t* buffer, uint16_t count);

// Closes the archive at the end of a walk; close_error when that fails.
void close_archive(ArchiveWalk& walk);

}  // namespace dezek
