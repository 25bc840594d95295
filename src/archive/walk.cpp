#include "archive/walk.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "archive/failure.h"
#include "archive/format.h"
#include "archive/recovery.h"
#include "archive/volume_name.h"
#include "platform/files.h"

namespace dezek {
namespace {

// How many missing volumes in a row a tolerant walk looks past before it
// takes the chain to have ended.
constexpr std::size_t MISSING_VOLUMES_LOOKED_PAST = 64;

std::FILE* open_volume_file(const ArchiveWalk& walk, const std::string& name) {
  return walk.open_file ? walk.open_file(name) : open_for_reading(name);
}

void position_at(std::FILE* file, int64_t position) {
  if (!seek_to(file, position)) fail(Failure::read_error);
}

// Returns only when the user wants another try; a declined volume ends the
// run.
void ask_for_volume(ArchiveWalk& walk, const std::string& name) {
  if (!walk.events->volume_needed(name)) fail(Failure::volume_declined);
}

void report(ArchiveWalk& walk, DamageReport::Kind kind, int64_t offset, int64_t length) {
  walk.damaged = walk.damaged || kind != DamageReport::Kind::data_before_archive;
  walk.events->damage_found({kind, walk.cursor.volume, walk.archive_name, offset, length, {}, false});
}

// Whether the volume after `name` says its archive is solid, when its
// marker and main header are sound; nothing otherwise.
std::optional<bool> solid_by_next_volume(const ArchiveWalk& walk) {
  const std::string next = next_volume_name(walk.archive_name);
  std::FILE* file = next.empty() ? nullptr : open_volume_file(walk, next);
  if (file == nullptr) return std::nullopt;
  uint8_t head[MARKER_SIZE + MAIN_HEADER_READ_SIZE] = {};
  const long got = read_bytes(file, head, sizeof head);
  close_file(file);
  if (got != static_cast<long>(sizeof head) || std::memcmp(head, MARKER_BLOCK, MARKER_SIZE) != 0)
    return std::nullopt;
  const uint8_t* main = head + MARKER_SIZE;
  if (header_check(main + 2, MAIN_HEADER_READ_SIZE - 2, nullptr, 0) != load_le16(main)) return std::nullopt;
  return (load_le16(main + 3) & MAIN_FLAG_SOLID) != 0;
}

// Opens the volume file `name` into the cursor and reads its main header.
// A tolerant walk finds the marker block wherever it is: behind a
// self-extractor's program, or junk that came before it.
void open_volume(ArchiveWalk& walk) {
  ArchiveCursor& cursor = walk.cursor;
  cursor.size = file_size(cursor.archive_file);
  cursor.start = 0;
  // A later volume of a tolerant walk that has lost its marker or main
  // header is still a part of the chain: its file headers are looked for
  // from its start, and the chain's flags stay those of the volume before.
  const bool was_solid = cursor.solid;
  const auto headless = [&] {
    cursor.solid = was_solid;
    walk.scan_floor = 0;
    position_at(cursor.archive_file, 0);
  };
  walk.hit_offset = -1;
  walk.chain_uncertain = false;
  bool marker_damaged = false;
  if (walk.tolerant) {
    uint8_t marker[MARKER_SIZE] = {};
    const long got = read_bytes(cursor.archive_file, marker, sizeof marker);
    if (got != static_cast<long>(sizeof marker) || std::memcmp(marker, MARKER_BLOCK, sizeof marker) != 0) {
      // A marker hit by damage is still the archive's own: one found
      // further on may be that of an archive stored inside a file, and so
      // may one that sound file headers come before.
      marker_damaged = damaged_marker_at_start(cursor.archive_file);
      if (marker_damaged) report(walk, DamageReport::Kind::unreadable, 0, static_cast<int64_t>(MARKER_SIZE));
    }
    if (marker_damaged) {
      position_at(cursor.archive_file, static_cast<int64_t>(MARKER_SIZE));
    } else if (got != static_cast<long>(sizeof marker) ||
               std::memcmp(marker, MARKER_BLOCK, sizeof marker) != 0) {
      const int64_t found = find_marker(cursor.archive_file, 1);
      if (found < 0 && cursor.volume > 0) return headless();
      const int64_t header = found < 0 ? -1 : find_file_header(cursor.archive_file, 0);
      if (header >= 0 && header < found) {
        walk.main_header_broken = walk.main_header_broken || cursor.volume == 0;
        walk.damaged = true;
        return headless();
      }
      if (found < 0) fail(Failure::bad_archive);
      cursor.start = found;
      report(walk, DamageReport::Kind::data_before_archive, 0, found);
    }
    if (!marker_damaged) {
      position_at(cursor.archive_file, cursor.start);
      if (cursor.volume > 0) {
        MainHeader main;
        if (read_main_header(cursor, main, nullptr) == 0) return headless();
        position_at(cursor.archive_file, cursor.start);
      }
    }
  }
  bool main_broken = false;
  struct Watch final : ArchiveEvents {
    ArchiveEvents& outer;
    bool& broken;
    Watch(ArchiveEvents& o, bool& b) : outer(o), broken(b) {}
    void main_header_broken() override {
      broken = true;
      outer.main_header_broken();
    }
  } watch(*walk.events, main_broken);
  if (!marker_damaged) {
    require_main_header(cursor, walk.main_header, &watch);
  } else if (read_main_header_fields(cursor, walk.main_header, &watch) == 0) {
    return headless();
  }
  if (walk.strict && main_broken) fail_at(Failure::broken_archive, cursor.start + int64_t{MARKER_SIZE});
  if (cursor.volume == 0) walk.main_header_broken = main_broken;
  // A chain is solid or not as a whole: read tolerantly, a later volume's
  // main header (perhaps damaged) does not change what the first said, or
  // what its files settled.
  if (walk.tolerant && cursor.volume > 0) cursor.solid = was_solid;
  walk.scan_floor = cursor.start;
  // The volumes of a chain share their main header's flags: a sound one in
  // the next volume says what a broken one here does not.
  if (walk.tolerant && main_broken && cursor.volume == 0) {
    const std::optional<bool> solid = solid_by_next_volume(walk);
    if (solid) {
      cursor.solid = *solid;
      walk.main_header_broken = false;
    }
  }
  // A main header that failed its check may also have misplaced the first
  // block: it is looked for from just after the marker.
  if (walk.tolerant && main_broken)
    position_at(cursor.archive_file, cursor.start + static_cast<int64_t>(MARKER_SIZE));
}

// A block of another type that may be a file header whose type byte was
// hit: one whose fields are those of a file header as an archiver writes
// them, or whose header is as long as a file header's with a name (the
// other blocks of an archive have short headers).
bool looks_like_file_header(const uint8_t* header) {
  FileHeader fields;
  fields.flags = load_le16(header + 3);
  fields.header_size = load_le16(header + 5);
  fields.host_os = header[15];
  fields.unpack_version = header[24];
  fields.method = header[25];
  fields.name_size = load_le16(header + 26);
  return fields.header_size > FILE_HEADER_FIXED_SIZE || plausible_fields(fields);
}

// The blocks of unknown types a header read passed over.
struct PassedBlocks final : ArchiveEvents {
  std::vector<std::pair<int64_t, int64_t>> unknown;
  int64_t last_end = -1;  // where the last block passed over ends
  void block_passed(uint8_t type, int64_t offset, int64_t end, const uint8_t* header) override {
    // Blocks of known types are passed over as they are; one of any other
    // type is what damage made of one, often of a file header whose type
    // byte was hit, and passing over it is reported.
    if (!known_block_type(type) || looks_like_file_header(header)) unknown.emplace_back(offset, end);
    last_end = end;
  }
};

// Reports `length` bytes from `offset` passed over; `header_read` says
// the walk's current header began them, and names the file lost with them.
void report_unreadable(ArchiveWalk& walk, int64_t offset, int64_t length, bool header_read) {
  DamageReport damage{
      DamageReport::Kind::unreadable, walk.cursor.volume, walk.archive_name, offset, length, {}, false};
  if (header_read) {
    damage.lost_name = walk.file.name;
    damage.lost_dos_name = walk.file.host_os == HOST_OS_MSDOS;
  }
  walk.damaged = true;
  walk.events->damage_found(damage);
}

// A header a tolerant walk's search offers, and whether nothing bears it
// out (see FileHeader::uncertain).
struct Hit {
  int64_t offset = -1;
  bool uncertain = false;
};

// Whether the chain of blocks from `at` runs to the end of the volume (or
// to padding that does): what a header the archive itself holds leads to.
bool chain_reaches_end(const ArchiveWalk& walk, int64_t at) {
  const ArchiveCursor& cursor = walk.cursor;
  if (cursor.size < 0) return true;  // nothing to tell either way
  const int64_t stop = chain_stop(cursor.archive_file, at, cursor.size);
  return stop == cursor.size || uniform_bytes(cursor.archive_file, stop, cursor.size);
}

// The next sound file header from `from` that a tolerant walk may take.
// Archives are often stored in archives: the first header of one stored
// inside a file's data (its marker block and main header end where it
// starts) is never taken, and the search goes on past its block.  A header
// found after one so passed over may belong to that archive too, and one
// whose chain of blocks does not reach the end of the volume is not borne
// out either: both are guesses.
Hit search_header(const ArchiveWalk& walk, int64_t from) {
  const ArchiveCursor& cursor = walk.cursor;
  bool past_nested = false;
  for (int64_t at = from;;) {
    const int64_t found = find_file_header(cursor.archive_file, at);
    if (found < 0) return {};
    if (nested_archive_before(cursor.archive_file, found, cursor.start)) {
      past_nested = true;
      uint8_t block[11] = {};
      int64_t end = found + 1;
      if (seek_to(cursor.archive_file, found) &&
          read_bytes(cursor.archive_file, block, sizeof block) == static_cast<long>(sizeof block))
        end = std::max(end, found + load_le16(block + 5) + static_cast<int64_t>(load_le32(block + 7)));
      at = end;
      continue;
    }
    return {found, past_nested || !chain_reaches_end(walk, found)};
  }
}

// Goes on at a header a search found.
void jump_to(ArchiveWalk& walk, const Hit& hit) {
  walk.hit_offset = hit.offset;
  walk.hit_uncertain = hit.uncertain;
  position_at(walk.cursor.archive_file, hit.offset);
}

// Bytes lost from a file's data may have drawn the headers after it inside
// what it claimed: goes on at the next sound header from the search floor
// when there is one before `limit`.
bool search_inside_claim(ArchiveWalk& walk, int64_t limit) {
  const Hit inside = search_header(walk, walk.scan_floor);
  if (inside.offset < 0 || inside.offset >= limit) return false;
  walk.scan_floor = inside.offset + 1;
  jump_to(walk, inside);
  return true;
}

// The header just read is taken: it shares the doubt of the chain it
// follows from, or has that of the search that found it.
long take_header(ArchiveWalk& walk, long n) {
  if (walk.file.offset == walk.hit_offset) walk.chain_uncertain = walk.hit_uncertain;
  walk.file.uncertain = walk.chain_uncertain;
  return n;
}

// The tolerant reading of one header; see next_header.
long next_trusted_header(ArchiveWalk& walk) {
  ArchiveCursor& cursor = walk.cursor;
  FileHeader& file = walk.file;
  for (;;) {
    const int64_t trusted = tell(cursor.archive_file);
    long n = 0;
    bool garbage = false;
    PassedBlocks passed;
    try {
      n = read_file_header(cursor, file, FILE_HEADER_TYPE, &passed);
    } catch (const EngineError& error) {
      if (error.failure != Failure::broken_archive) throw;
      garbage = true;  // a block header too short to be one
    }
    // Blocks of unknown types passed over on the way to another header are
    // damage, whatever that header turns out to be, and what they claimed
    // to span may hide sound headers: a sound header found before the one
    // read (searching from the data of the file before, as below) is where
    // the walk goes on.  After the last block they are trailing bytes
    // (padding, say), looked through below.
    if ((garbage || n > 0) && !passed.unknown.empty()) {
      const int64_t from = std::min(trusted, walk.scan_floor);
      const int64_t limit = garbage ? passed.unknown.back().second : file.offset;
      const Hit hidden = search_header(walk, from);
      if (hidden.offset >= 0 && hidden.offset < limit) {
        if (hidden.offset > trusted)
          report(walk, DamageReport::Kind::unreadable, trusted, hidden.offset - trusted);
        walk.scan_floor = hidden.offset + 1;
        jump_to(walk, hidden);
        continue;
      }
    }
    if (garbage || n > 0) {
      for (const auto& [offset, end] : passed.unknown) {
        const int64_t stop = cursor.size >= 0 ? std::min(end, cursor.size) : end;
        if (stop > offset) report(walk, DamageReport::Kind::unreadable, offset, stop - offset);
      }
    }
    const int64_t size = cursor.size;
    if (!garbage && n == 0 && size >= 0 && trusted > size && walk.scan_floor < size) {
      // The block before claimed more than the file holds; bytes lost from
      // its data may have drawn the headers after it inside that claim.
      if (search_inside_claim(walk, size)) continue;
    }
    if (!garbage && n == 0 && size >= 0 && trusted == size && !cursor.continues_next &&
        walk.scan_floor < size && further_volume(walk)) {
      // A volume of a chain whose last file does not go on, though the
      // next volume is there: bytes lost from that file's data may have
      // drawn the piece that did go on inside what it claimed.
      if (search_inside_claim(walk, size)) continue;
      position_at(cursor.archive_file, size);
    }
    if (!garbage && n == 0 && (size < 0 || trusted >= size)) return 0;
    if (!garbage && n > 0 && !file.broken) {
      if (size >= 0 && cursor.next_header_pos > size)
        report(walk, DamageReport::Kind::ends_early, size, cursor.next_header_pos - size);
      walk.scan_floor = file.offset + file.header_size;
      return take_header(walk, n);
    }
    if (!garbage && n > 0 && plausible_fields(file) &&
        (cursor.next_header_pos == size ||
         (size >= 0 && cursor.next_header_pos < size &&
          sound_file_header_at(cursor.archive_file, cursor.next_header_pos)))) {
      walk.events->file_header_broken(file.stored_name.substr(0, file.stored_name.find('\0')));
      walk.scan_floor = file.offset + file.header_size;
      return take_header(walk, n);
    }
    if (!garbage && n > 0 && passed.unknown.empty() && plausible_fields(file) &&
        file.method == METHOD_STORED && size >= 0) {
      // A stored file's two sizes are the same: when one was hit, the other
      // still says where its block ends, and a sound header there (or the
      // end of the file) bears that out.  What lies between is that file,
      // lost with its header, and nothing inside it is taken for a block
      // of the archive (it may hold an archive of its own).
      const int64_t end = file.offset + file.header_size + static_cast<int64_t>(file.unpacked_size);
      if (end != cursor.next_header_pos &&
          (end == size || (end < size && sound_file_header_at(cursor.archive_file, end)))) {
        report_unreadable(walk, trusted, end - trusted, true);
        walk.scan_floor = end;
        jump_to(walk, {end, walk.chain_uncertain});
        continue;
      }
    }
    // Blocks of other types passed over to the end of the file, a header
    // that does not check out, or one too short to be one: the next sound
    // file header after the last block trusted is where the walk goes on.
    // The file before may have been shorter than its header said (bytes
    // lost from its data): the search starts where that file's data began.
    // (After the last block, as with padding, that reads the last file's
    // data once more: a cost in time only.)
    const int64_t from = std::min(trusted, walk.scan_floor);
    const Hit hit = search_header(walk, from);
    const int64_t found = hit.offset;
    if (found < 0) {
      // Nothing more.  After the last block, blocks of known types that end
      // with the file, or padding (one byte value throughout, as 0x1A or
      // zeros to a sector's end), are no damage; anything else there is
      // what is left of something that was lost.
      if (!garbage && n == 0 &&
          ((passed.unknown.empty() && passed.last_end == size) ||
           uniform_bytes(cursor.archive_file, trusted, size)))
        return 0;
      if (size > trusted) report_unreadable(walk, trusted, size - trusted, !garbage && n > 0);
      position_at(cursor.archive_file, size < 0 ? trusted : size);
      return 0;
    }
    if (found <= trusted) {
      // Inside what the file before claimed: nothing was passed over.
      jump_to(walk, hit);
      continue;
    }
    report_unreadable(walk, trusted, found - trusted, !garbage && n > 0);
    jump_to(walk, hit);
  }
}

}  // namespace

ArchiveWalk::~ArchiveWalk() { close_file(cursor.archive_file); }

void open_archive(ArchiveWalk& walk, const std::string& name, ArchiveEvents& events) {
  walk.events = &events;
  walk.archive_name = name;
  walk.cursor.archive_file = open_volume_file(walk, name);
  if (walk.cursor.archive_file == nullptr) fail(Failure::open_error);
  open_volume(walk);
  walk.cursor.continues_next = false;
}

namespace {

// Reading strictly: the first damage a header walk meets ends the run, at
// the offset where it is, rather than the walk going on as the format
// allows and ending in what looks like the archive's end.
struct StrictWatch final : ArchiveEvents {
  ArchiveEvents& outer;
  int64_t past_end = -1;  // a block passed over that runs past the end of the file
  int64_t size;
  StrictWatch(ArchiveEvents& o, int64_t s) : outer(o), size(s) {}
  void file_header_broken(const std::string& stored_name) override { outer.file_header_broken(stored_name); }
  void block_passed(uint8_t type, int64_t offset, int64_t end, const uint8_t* header) override {
    // A block of no type an archive holds is what damage made of one.
    if (!known_block_type(type)) fail_at(Failure::broken_archive, offset);
    if (size >= 0 && end > size && past_end < 0) past_end = offset;
    outer.block_passed(type, offset, end, header);
  }
};

long next_strict_header(ArchiveWalk& walk) {
  ArchiveCursor& cursor = walk.cursor;
  StrictWatch watch(*walk.events, cursor.size);
  const long n = read_file_header(cursor, walk.file, FILE_HEADER_TYPE, &watch);
  if (n > 0 && walk.file.broken) fail_at(Failure::broken_archive, walk.file.offset);
  // The file ends inside a block: the archive was cut short there.
  if (n > 0 && cursor.size >= 0 && cursor.next_header_pos > cursor.size)
    fail_at(Failure::broken_archive, walk.file.offset);
  if (watch.past_end >= 0) fail_at(Failure::broken_archive, watch.past_end);
  return n;
}

}  // namespace

long next_header(ArchiveWalk& walk) {
  if (walk.ended) return 0;
  if (walk.tolerant) return next_trusted_header(walk);
  if (walk.strict) return next_strict_header(walk);
  if (walk.broken_past_end) fail(Failure::broken_archive);
  ArchiveCursor& cursor = walk.cursor;
  const long n = read_file_header(cursor, walk.file, FILE_HEADER_TYPE, walk.events);
  // A file header that claims a block beyond the end of the file has lost
  // the walk its way (its check failed, or its sizes are wrong while it
  // matches): what its claim covers is not known, so the run must not end
  // as if the archive were whole.  A file that goes on in the next volume
  // does not end the walk: that volume is where it goes on.
  if (n > 0 && !(walk.file.flags & FILE_FLAG_TO_NEXT) && cursor.size >= 0 &&
      cursor.next_header_pos > cursor.size)
    walk.broken_past_end = true;
  return n;
}

void look_inside_failed_file(ArchiveWalk& walk, int64_t data_start) {
  ArchiveCursor& cursor = walk.cursor;
  if (!walk.tolerant || walk.ended || cursor.archive_file == nullptr || data_start >= cursor.next_header_pos)
    return;
  // A claim that ends where a sound header starts, or at the end of the
  // file, is borne out: the file's data was more likely damaged than
  // shortened, and a header inside it is taken only when it is no guess
  // (bytes lost from the data can still have drawn the next file in: its
  // chain then runs on to the end).  The search starts at the data's first
  // byte: when all of it was lost, the next header stands there.
  const int64_t claim = cursor.next_header_pos;
  const bool claim_sound = claim == cursor.size || (cursor.size >= 0 && claim < cursor.size &&
                                                    sound_file_header_at(cursor.archive_file, claim));
  const Hit inside = search_header(walk, data_start);
  if (inside.offset >= 0 && inside.offset < claim && !(claim_sound && inside.uncertain)) {
    cursor.next_header_pos = inside.offset;
    jump_to(walk, inside);
    return;
  }
  position_at(cursor.archive_file, cursor.next_header_pos);
}

void report_orphan_piece(ArchiveWalk& walk) {
  const FileHeader& file = walk.file;
  if (!walk.tolerant || !(file.flags & FILE_FLAG_FROM_PREV)) return;
  // No file of the volume before went on into this one, yet this one
  // begins with the rest of a file: that file's start was lost.
  report_unreadable(walk, file.offset, walk.cursor.next_header_pos - file.offset, true);
}

bool further_volume(const ArchiveWalk& walk) {
  if (!walk.tolerant || walk.ended || (walk.main_header.flags & MAIN_FLAG_VOLUME) == 0) return false;
  const std::string next = next_volume_name(walk.archive_name);
  std::FILE* file = next.empty() ? nullptr : open_volume_file(walk, next);
  if (file == nullptr) return false;
  close_file(file);
  return true;
}

bool enter_next_volume(ArchiveWalk& walk) {
  // The last file of this volume goes on in the next one and was passed
  // over: its continuation there is the next header to look at.
  bool expected = walk.cursor.continues_next;
  for (;;) {
    if (walk.ended || !(expected || further_volume(walk))) return false;
    if (!open_next_volume(walk, false)) return false;
    // Read as the format says, what the volume holds is taken up even when
    // that is nothing.  Read tolerantly, a volume with no file header in
    // it adds no entry: the chain goes on past it, if it does.
    if (!walk.tolerant || walk.file.header_type == FILE_HEADER_TYPE) break;
    expected = false;
  }
  if (!expected) report_orphan_piece(walk);
  return true;
}

bool next_file(ArchiveWalk& walk) {
  ArchiveCursor& cursor = walk.cursor;
  FileHeader& file = walk.file;
  walk.data_cut = false;
  if (next_header(walk) == 0) {
    if (!enter_next_volume(walk)) return false;
  } else if ((file.flags & FILE_FLAG_FROM_PREV) && cursor.solid) {
    // The stream began before this piece.  Read tolerantly, the walk goes
    // on; nothing compressed after it can be unpacked.
    if (!walk.tolerant) fail(Failure::first_volume_required);
    walk.damaged = true;
  }
  cursor.continues_next = (file.flags & FILE_FLAG_TO_NEXT) != 0;
  position_at(cursor.archive_file, cursor.next_header_pos - file.packed_size);
  return true;
}

void pass_data(ArchiveWalk& walk) {
  if (walk.ended) return;
  position_at(walk.cursor.archive_file, walk.cursor.next_header_pos);
}

void begin_data(ArchiveWalk& walk) {
  walk.cursor.packed_left = walk.file.packed_size;
  walk.cursor.packed_file = walk.cursor.archive_file;
}

bool open_next_volume(ArchiveWalk& walk, bool continuing) {
  ArchiveCursor& cursor = walk.cursor;
  if (walk.ended) return false;
  if (!close_file(cursor.archive_file)) fail(Failure::close_error);
  cursor.packed_file = nullptr;

  // When the counter cannot make a next name there is no file to try: the
  // user is asked all the same, and can only give up.  Reopening the
  // current volume as its own successor would read the same piece again.
  std::string next = next_volume_name(walk.archive_name);
  if (next.empty()) {
    if (walk.tolerant && !walk.events->volume_needed(walk.archive_name)) {
      walk.ended = true;
      return false;
    }
    for (;;) ask_for_volume(walk, walk.archive_name);
  }
  // Volumes looked past, told as missing once a later one shows they were
  // part of the chain (all but the first are only guesses until then).
  std::vector<std::pair<std::size_t, std::string>> missing;
  for (;;) {
    walk.archive_name = next;
    ++cursor.volume;
    while ((cursor.archive_file = open_volume_file(walk, walk.archive_name)) == nullptr) {
      if (!walk.tolerant) {
        ask_for_volume(walk, walk.archive_name);
      } else if (!walk.events->volume_needed(walk.archive_name)) {
        break;
      }
    }
    if (cursor.archive_file != nullptr) break;
    // Tolerant, and nobody can bring it: the chain goes on with the next
    // volume that is there, and whatever was in this one is lost.
    missing.emplace_back(cursor.volume, walk.archive_name);
    walk.data_cut = walk.data_cut || continuing;
    next = next_volume_name(next);
    if (next.empty() || missing.size() >= MISSING_VOLUMES_LOOKED_PAST) {
      walk.damaged = true;
      walk.events->damage_found({DamageReport::Kind::missing_volume,
                                 missing.front().first,
                                 missing.front().second,
                                 0,
                                 0,
                                 {},
                                 false});
      walk.ended = true;
      return false;
    }
  }
  for (const auto& [volume, name] : missing) {
    walk.damaged = true;
    walk.events->damage_found({DamageReport::Kind::missing_volume, volume, name, 0, 0, {}, false});
  }

  walk.events->volume_opened(walk.archive_name);
  open_volume(walk);

  FileHeader& file = walk.file;
  if (next_header(walk) == 0) {
    // A volume with no file in it: nothing goes on here.  Read as the
    // format says, the file being read is still named as going on (with
    // the name the header kept), and its data ends.
    if (continuing && !walk.tolerant) walk.events->file_continues(file);
    walk.data_cut = walk.data_cut || continuing;
    cursor.continues_next = false;
    cursor.packed_left = 0;
    cursor.packed_file = cursor.archive_file;
    return true;
  }
  if (continuing && walk.tolerant && !(file.flags & FILE_FLAG_FROM_PREV)) {
    // What damage left of this volume begins with a file of its own, not
    // the rest of the one being read: that one ends here, cut short, and
    // the walk takes this header up as the next file.
    walk.data_cut = true;
    cursor.continues_next = false;
    cursor.next_header_pos = file.offset;
    cursor.packed_left = 0;
    cursor.packed_file = cursor.archive_file;
    position_at(cursor.archive_file, file.offset);
    return true;
  }
  if (continuing && !walk.data_cut) walk.events->file_continues(file);

  cursor.continues_next = (file.flags & FILE_FLAG_TO_NEXT) != 0;
  position_at(cursor.archive_file, cursor.next_header_pos - file.packed_size);
  cursor.packed_left = file.packed_size;
  cursor.packed_file = cursor.archive_file;
  return true;
}

int read_packed(ArchiveWalk& walk, uint8_t* buffer, uint16_t count) {
  ArchiveCursor& cursor = walk.cursor;
  int total = 0;
  unsigned wanted = count;
  while (wanted > 0) {
    // A piece of the file was lost with a missing volume: its data ends
    // where it was whole.
    if (walk.data_cut || walk.ended) return total;
    const unsigned piece = cursor.packed_left < static_cast<int64_t>(wanted)
                               ? static_cast<unsigned>(cursor.packed_left)
                               : wanted;
    const long got = read_bytes(cursor.packed_file, buffer + total, piece);
    if (got < 0) return -1;
    // A volume that ends early: the bytes of this short read are not
    // counted, so the caller sees the data end where the last whole read did.
    if (got < static_cast<long>(piece)) {
      walk.data_cut = true;
      return total;
    }
    if (walk.packed_tap) walk.packed_tap(buffer + total, piece);
    total += static_cast<int>(piece);
    wanted -= piece;
    cursor.packed_left -= piece;
    if (cursor.packed_left != 0 || !cursor.continues_next) return total;
    // The piece is used up and the file goes on: move to the next volume
    // now, even when the request is already satisfied, so that the cursor
    // always stands where the following read must begin.
    // Read tolerantly, a piece that says it goes on while a sound header
    // of its own volume follows it has a damaged header: the file ends
    // here, cut short, and the walk stays in this volume for what follows.
    // (Padding after a last piece is no header: the next volume is opened.)
    if (walk.tolerant) {
      const int64_t here = tell(cursor.archive_file);
      const bool more_here =
          cursor.size >= 0 && here < cursor.size && sound_file_header_at(cursor.archive_file, here);
      position_at(cursor.archive_file, here);
      if (more_here) {
        walk.data_cut = true;
        cursor.continues_next = false;
        return total;
      }
    }
    if (!open_next_volume(walk, true)) return total;
  }
  return total;
}

void close_archive(ArchiveWalk& walk) {
  if (!close_file(walk.cursor.archive_file)) fail(Failure::close_error);
}

}  // namespace dezek
