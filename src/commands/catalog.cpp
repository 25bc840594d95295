#include "commands/catalog.h"

#include <optional>

#include "archive/format.h"
#include "archive/walk.h"
#include "platform/files.h"

namespace dezek {
namespace {

// Between the walk and the caller's events: notes the volumes as they are
// opened, and whether the first one's main header was sound.
class Watcher final : public ArchiveEvents {
 public:
  Watcher(CatalogEvents& events, Catalog& catalog, const ArchiveWalk& walk)
      : events_(events), catalog_(catalog), walk_(walk) {}

  void main_header_broken() override {
    if (catalog_.volumes.size() <= 1) catalog_.main_header_intact = false;
    events_.main_header_broken();
  }
  void file_header_broken(const std::string& stored_name) override {
    events_.file_header_broken(stored_name);
  }
  bool volume_needed(const std::string& name) override { return events_.volume_needed(name); }
  void damage_found(const DamageReport& damage) override { events_.damage_found(damage); }
  void volume_opened(const std::string& name) override {
    catalog_.volumes.push_back({name, file_size(walk_.cursor.archive_file)});
    events_.volume_opened(name);
  }

 private:
  CatalogEvents& events_;
  Catalog& catalog_;
  const ArchiveWalk& walk_;
};

CatalogEntry first_piece(const FileHeader& header) {
  CatalogEntry entry;
  entry.header = header;
  entry.packed_size = header.packed_size;
  entry.file_crc = header.file_crc;
  entry.split_before = (header.flags & FILE_FLAG_FROM_PREV) != 0;
  entry.split_after = (header.flags & FILE_FLAG_TO_NEXT) != 0;
  entry.continues = entry.split_after;
  entry.headers_intact = !header.broken;
  return entry;
}

void add_piece(CatalogEntry& entry, const FileHeader& piece) {
  entry.packed_size += piece.packed_size;
  entry.file_crc = piece.file_crc;
  entry.continues = (piece.flags & FILE_FLAG_TO_NEXT) != 0;
  entry.headers_intact = entry.headers_intact && !piece.broken;
}

}  // namespace

Catalog catalog_archive(const std::string& archive_name, CatalogEvents& events, bool tolerant,
                        const VolumeOpener& open_file, bool strict) {
  Catalog catalog;
  ArchiveWalk walk;
  walk.tolerant = tolerant;
  walk.strict = strict && !tolerant;
  walk.open_file = open_file;
  Watcher watcher(events, catalog, walk);
  // An entry is told once the header after it shows it has no more pieces.
  std::optional<CatalogEntry> pending;
  const auto tell_pending = [&] {
    if (pending) events.entry_found(*pending);
    pending.reset();
  };
  try {
    // The first volume is noted before its main header is read, so that a
    // broken one is known to be the first's.
    catalog.volumes.push_back({archive_name, -1});
    open_archive(walk, archive_name, watcher);
    catalog.volumes.front().size = file_size(walk.cursor.archive_file);
    catalog.solid = walk.cursor.solid;
    ArchiveCursor& cursor = walk.cursor;
    for (;;) {
      // The walk goes on into the next volume only for a file that does.
      if (next_header(walk) == 0 && !enter_next_volume(walk)) break;
      const FileHeader& header = walk.file;
      cursor.continues_next = (header.flags & FILE_FLAG_TO_NEXT) != 0;
      if (pending && pending->continues && (header.flags & FILE_FLAG_FROM_PREV)) {
        add_piece(*pending, header);
      } else {
        tell_pending();
        pending = first_piece(header);
      }
      pass_data(walk);
    }
    tell_pending();
    close_archive(walk);
  } catch (const EngineError& error) {
    // What was found before the failure is still told: a listing of an
    // archive whose next volume is missing shows what the others hold.
    catalog.failure = error.failure;
    catalog.system_error = error.system_error;
    catalog.failure_offset = error.offset;
    tell_pending();
  }
  return catalog;
}

}  // namespace dezek
