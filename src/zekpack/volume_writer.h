// Lays the entries out in the archive file, or in a chain of volumes of at
// most a given size, and hands the bytes of each volume to an output.
//
// Every volume starts with the marker block and a main header.  A file
// whose data does not fit in what is left of a volume is cut: the piece in
// the earlier volume says that it goes on, the next volume starts with the
// piece that goes on from there, and every piece's header carries the whole
// file's size and check.
//
// Readers go from one volume to the next only while a file's data goes on,
// so every volume but the last must end with a piece that continues.  The
// writer keeps that true:
//   - The last piece of file data in the current volume is held back until
//     something else needs the space.  If what comes next does not fit, the
//     held piece is cut one byte short, and that byte opens the next volume.
//   - Entries without data (folders, empty files) and stored one-byte files
//     cannot be cut; nothing depends on where they stand, so one that does
//     not fit waits and is written after the next piece that opens a
//     volume.  While no piece is held, such entries leave room for the
//     header and first byte of any file, so that the volume can always be
//     ended by a file that starts in it.
// The one layout this cannot make is a volume that would hold only entries
// that cannot be cut, for instance more folders at the end of an archive
// than one volume holds; that is reported as a volume size too small.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "zekpack/entry.h"
#include "zekpack/spill.h"

namespace dezek::zekpack {

struct LayoutError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class VolumeWriter {
 public:
  // Appends bytes to a volume (volumes come in order, each at least once).
  using Emit = std::function<void(std::size_t volume, std::span<const uint8_t> bytes)>;

  // With volume_size 0 everything goes into one file as it comes.
  // `largest_header` is the largest file header of the entries to come
  // (32 bytes and the name).  Throws LayoutError when volume_size is below
  // minimum_volume_size.
  VolumeWriter(uint16_t main_flags, uint64_t volume_size, std::size_t largest_header, Emit emit);

  // Entries go in archive order; entries without data may come out later.
  void add(Entry entry);
  // The same with the data apart (entry.packed is not used).
  void add(Entry entry, SpillBuffer data);
  // Writes what is held back.  Throws LayoutError when the rest cannot be chained.
  void finish();

  std::size_t volume_count() const { return volume_ + 1; }

  static uint64_t minimum_volume_size(std::size_t largest_header);

 private:
  struct Item {
    Entry header;  // with no data
    SpillBuffer data;
  };
  using ItemPtr = std::shared_ptr<const Item>;
  struct Piece {
    ItemPtr item;
    std::size_t offset;
    std::size_t size;
  };

  static std::size_t header_size(const Item& item);
  static bool movable(const Item& item);

  void open_volume();
  void write_piece(const Item& item, std::size_t offset, std::size_t size, bool to_next);
  void place_data(const ItemPtr& item);
  void place_waiting(bool at_end);
  void commit_held();
  void end_volume_in_held(bool at_end);

  uint16_t main_flags_;
  uint64_t volume_size_;
  uint64_t reserve_;  // room kept for a file's header and first byte
  Emit emit_;

  bool opened_ = false;
  std::size_t volume_ = 0;
  uint64_t room_ = 0;
  std::optional<Piece> held_;        // the last piece of file data, not yet written
  std::vector<ItemPtr> after_held_;  // entries without data placed after it
  std::deque<ItemPtr> waiting_;      // entries without data that did not fit yet
};

}  // namespace dezek::zekpack
