#include "zekpack/volume_writer.h"

#include <string>

#include "archive/format.h"
#include "archive/header_writer.h"

namespace dezek::zekpack {
namespace {

constexpr uint64_t VOLUME_START_SIZE = MARKER_SIZE + MAIN_HEADER_READ_SIZE;

std::string too_small(uint64_t volume_size, std::size_t volume) {
  return "volumes of " + std::to_string(volume_size) + " bytes are too small for these entries: volume " +
         std::to_string(volume + 1) +
         " would have to end with a folder, an empty file or a file of one byte, and a volume can only "
         "end inside a file that goes on in the next one; use a larger volume size";
}

}  // namespace

VolumeWriter::VolumeWriter(uint16_t main_flags, uint64_t volume_size, std::size_t largest_header, Emit emit)
    : main_flags_(main_flags),
      volume_size_(volume_size),
      reserve_(largest_header + 1),
      emit_(std::move(emit)) {
  if (volume_size_ != 0 && volume_size_ < minimum_volume_size(largest_header)) {
    throw LayoutError("a volume size of " + std::to_string(volume_size_) +
                      " bytes is too small for these names; use at least " +
                      std::to_string(minimum_volume_size(largest_header)) + " bytes");
  }
  open_volume();
}

uint64_t VolumeWriter::minimum_volume_size(std::size_t largest_header) {
  // A volume that opens with the last byte of a cut file must still have
  // the room kept for the next file's header and first byte.
  return VOLUME_START_SIZE + 2 * (uint64_t{largest_header} + 1);
}

std::size_t VolumeWriter::header_size(const Item& item) {
  return FILE_HEADER_FIXED_SIZE + item.header.name.size();
}

bool VolumeWriter::movable(const Item& item) {
  // A compressed file of one byte is not movable: in a solid archive its
  // place in the stream is fixed.  Stored files and files without data are
  // never decoded, so their place means nothing to the stream.
  return item.data.empty() || (item.data.size() == 1 && item.header.method == METHOD_STORED);
}

void VolumeWriter::open_volume() {
  if (opened_) ++volume_;
  opened_ = true;
  emit_(volume_, encode_archive_start(main_flags_));
  room_ = volume_size_ == 0 ? UINT64_MAX : volume_size_ - VOLUME_START_SIZE;
}

void VolumeWriter::write_piece(const Item& item, std::size_t offset, std::size_t size, bool to_next) {
  // The header alone, told the size of the data that follows; the data
  // goes out straight from the entry.
  uint16_t flags = 0;
  if (offset > 0) flags |= FILE_FLAG_FROM_PREV;
  if (to_next) flags |= FILE_FLAG_TO_NEXT;
  emit_(volume_, encode_piece_header(item.header, static_cast<uint32_t>(size), flags));
  if (size > 0) item.data.read(offset, size, [&](std::span<const uint8_t> bytes) { emit_(volume_, bytes); });
}

void VolumeWriter::add(Entry entry) {
  SpillBuffer data(std::move(entry.packed));
  entry.packed.clear();
  add(std::move(entry), std::move(data));
}

void VolumeWriter::add(Entry entry, SpillBuffer data) {
  auto item = std::make_shared<Item>();
  item->data = std::move(data);
  entry.packed.clear();
  item->header = std::move(entry);
  if (volume_size_ == 0) {
    write_piece(*item, 0, item->data.size(), false);
    return;
  }
  if (movable(*item)) {
    waiting_.push_back(std::move(item));
  } else {
    place_data(item);
  }
  place_waiting(false);
}

void VolumeWriter::place_data(const ItemPtr& item) {
  const std::size_t header = header_size(*item);
  const std::size_t total = item->data.size();
  std::size_t offset = 0;
  for (;;) {
    if (room_ < header + 1) {
      end_volume_in_held(false);
      continue;
    }
    commit_held();
    const uint64_t room_for_data = room_ - header;
    const std::size_t left = total - offset;
    if (left <= room_for_data) {
      room_ -= header + left;
      if (left >= 2) {
        held_ = Piece{item, offset, left};
      } else {
        write_piece(*item, offset, left, false);
      }
      return;
    }
    const auto piece = static_cast<std::size_t>(room_for_data);
    write_piece(*item, offset, piece, true);
    offset += piece;
    open_volume();
  }
}

void VolumeWriter::place_waiting(bool at_end) {
  while (!waiting_.empty()) {
    const ItemPtr& item = waiting_.front();
    const uint64_t need = header_size(*item) + item->data.size();
    const uint64_t keep = held_ || at_end ? 0 : reserve_;
    if (room_ < need + keep) return;
    room_ -= need;
    if (held_) {
      after_held_.push_back(item);
    } else {
      write_piece(*item, 0, item->data.size(), false);
    }
    waiting_.pop_front();
  }
}

void VolumeWriter::commit_held() {
  if (!held_) return;
  write_piece(*held_->item, held_->offset, held_->size, false);
  for (const ItemPtr& item : after_held_) write_piece(*item, 0, item->data.size(), false);
  held_.reset();
  after_held_.clear();
}

void VolumeWriter::end_volume_in_held(bool at_end) {
  if (!held_) throw LayoutError(too_small(volume_size_, volume_));
  const Piece cut = *held_;
  held_.reset();
  write_piece(*cut.item, cut.offset, cut.size - 1, true);
  // What was placed after the held piece now comes after its last byte,
  // ahead of what was waiting already.
  waiting_.insert(waiting_.begin(), after_held_.begin(), after_held_.end());
  after_held_.clear();
  open_volume();
  room_ -= header_size(*cut.item) + 1;
  write_piece(*cut.item, cut.offset + cut.size - 1, 1, false);
  place_waiting(at_end);
}

void VolumeWriter::finish() {
  if (volume_size_ == 0) return;
  place_waiting(true);
  if (!waiting_.empty()) end_volume_in_held(true);
  if (!waiting_.empty()) throw LayoutError(too_small(volume_size_, volume_));
  commit_held();
}

}  // namespace dezek::zekpack
