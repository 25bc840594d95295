/*
 * Serialises archive blocks into a growing byte buffer, each field low byte first, and makes the
 * file entries that feed it. An entry begins as a stored file with matching sizes and CRC; the
 * directory, packed and split forms are derived from it, and callers may override its fields
 * before it is written. Apart from truncation, each builder call appends to `bytes`, so the order
 * of calls is the order of blocks, and nothing checks that this order makes a valid archive.
 */
#include "zekbuild/archive_builder.h"

#include <algorithm>

#include "archive/crc32.h"
#include "archive/format.h"

namespace dezek::builder {
namespace {

// Low byte first, so 0x1234 goes out as 34 12; bits above the low 16 are dropped.
void put16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(Bytes& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The low 16 bits of the inverted CRC-32 over [from, to). Callers start at 2 because the check's
// own two bytes cannot be covered by it.
uint16_t check_of(const Bytes& header, std::size_t from, std::size_t to) {
  return static_cast<uint16_t>(~crc32_update(CRC32_PRESET, header.data() + from, to - from) & 0xFFFF);
}

}  // namespace

// Packs the parts into fixed bit ranges: 2026-12-16 12:00 gives 46 << 25, 12 << 21, 16 << 16 and
// 12 << 11, together 0x5D906000. Parts must be in range, since a larger one would run into its
// neighbour's bits.
uint32_t dos_time(int year, int month, int day, int hour, int minute, int second) {
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
         (static_cast<uint32_t>(day) << 16) | (static_cast<uint32_t>(hour) << 11) |
         (static_cast<uint32_t>(minute) << 5) | static_cast<uint32_t>(second / 2);
}

Bytes to_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

FileEntry stored_file(const std::string& name, const Bytes& content) {
  FileEntry entry;
  entry.name = name;
  entry.packed = content;
  entry.unpacked_size = static_cast<uint32_t>(content.size());
  entry.file_crc = crc32_of(content.data(), content.size());
  // A fixed time keeps the output identical from run to run.
  entry.file_time = dos_time(2026, 12, 16, 12, 0);
  return entry;
}

FileEntry directory_entry(const std::string& name) {
  FileEntry entry = stored_file(name, {});
  entry.attributes = ATTR_DIRECTORY;
  return entry;
}

// The CRC and unpacked size stay those of the plain content; only the data and the method change.
// Packing uses the caller's `state`, so files of a solid stream must be made in archive order.
FileEntry packed_file(const std::string& name, const Bytes& content, PackerState& state, bool continue_solid,
                      const PackOptions& options) {
  FileEntry entry = stored_file(name, content);
  entry.packed = pack(state, content, options, continue_solid);
  entry.method = METHOD_PACKED;
  return entry;
}

// The loop runs one step past `sizes` to make the last piece: 50 packed bytes with sizes {10, 20}
// give pieces of 10, 20 and 20. Sizes beyond what is left are cut down, so later pieces can be
// empty; with no sizes the result is one piece with no flags added.
std::vector<FileEntry> split_pieces(const FileEntry& whole, const std::vector<std::size_t>& sizes) {
  std::vector<FileEntry> pieces;
  std::size_t at = 0;
  for (std::size_t i = 0; i <= sizes.size(); ++i) {
    const std::size_t left = whole.packed.size() - at;
    const std::size_t size = i < sizes.size() ? std::min(sizes[i], left) : left;
    FileEntry piece = whole;
    piece.packed.assign(whole.packed.begin() + static_cast<std::ptrdiff_t>(at),
                        whole.packed.begin() + static_cast<std::ptrdiff_t>(at + size));
    // Drops any override made for the whole file, so that each header gives its own piece's
    // length.
    piece.packed_size.reset();
    if (i > 0) piece.flags = static_cast<uint16_t>(piece.flags | FILE_FLAG_FROM_PREV);
    if (i < sizes.size()) piece.flags = static_cast<uint16_t>(piece.flags | FILE_FLAG_TO_NEXT);
    pieces.push_back(std::move(piece));
    at += size;
  }
  return pieces;
}

ArchiveBuilder& ArchiveBuilder::marker() {
  bytes.insert(bytes.end(), MARKER_BLOCK, MARKER_BLOCK + MARKER_SIZE);
  return *this;
}

ArchiveBuilder& ArchiveBuilder::main_header(const MainHeaderFields& fields) {
  Bytes header;
  put16(header, 0);
  header.push_back(fields.header_type);
  put16(header, fields.flags);
  put16(header, fields.header_size);
  header.resize(MAIN_HEADER_READ_SIZE, 0);
  uint16_t check = check_of(header, 2, MAIN_HEADER_READ_SIZE);
  // XOR with a non-zero constant always gives a value other than the right check.
  if (fields.bad_crc) check ^= 0x5A5A;
  header[0] = static_cast<uint8_t>(check);
  header[1] = static_cast<uint8_t>(check >> 8);
  // This padding is added after the check is computed, so the check does not cover it.
  if (fields.header_size > MAIN_HEADER_READ_SIZE) header.resize(fields.header_size, 0);
  bytes.insert(bytes.end(), header.begin(), header.end());
  return *this;
}

ArchiveBuilder& ArchiveBuilder::file(const FileEntry& entry) {
  // The optional overrides change only what the header claims; the name and data are still written
  // in full.
  const uint16_t name_size = entry.name_size.value_or(static_cast<uint16_t>(entry.name.size()));
  Bytes header;
  put16(header, 0);
  header.push_back(FILE_HEADER_TYPE);
  put16(header, entry.flags);
  put16(header, entry.header_size.value_or(
                    static_cast<uint16_t>(FILE_HEADER_FIXED_SIZE + entry.name.size() + entry.extra.size())));
  put32(header, entry.packed_size.value_or(static_cast<uint32_t>(entry.packed.size())));
  put32(header, entry.unpacked_size);
  header.push_back(entry.host_os);
  put32(header, entry.file_crc);
  put32(header, entry.file_time);
  header.push_back(entry.unpack_version);
  header.push_back(entry.method);
  put16(header, name_size);
  put32(header, entry.attributes);
  header.insert(header.end(), entry.name.begin(), entry.name.end());
  // Covers the type byte to the end of the name; the extra bytes are appended later and stay
  // outside the check.
  uint16_t check = check_of(header, 2, header.size());
  if (entry.bad_crc) check ^= 0x5A5A;
  header[0] = static_cast<uint8_t>(check);
  header[1] = static_cast<uint8_t>(check >> 8);
  header.insert(header.end(), entry.extra.begin(), entry.extra.end());
  bytes.insert(bytes.end(), header.begin(), header.end());
  bytes.insert(bytes.end(), entry.packed.begin(), entry.packed.end());
  return *this;
}

ArchiveBuilder& ArchiveBuilder::block(uint8_t type, uint16_t flags, uint16_t header_size,
                                      uint32_t data_size) {
  Bytes header;
  put16(header, 0xBEEF);  // other blocks' checks are never looked at
  header.push_back(type);
  put16(header, flags);
  put16(header, header_size);
  if (flags & BLOCK_FLAG_DATA_SIZE) put32(header, data_size);
  // Only pads: fields already written stay even when `header_size` is smaller than they are.
  if (header.size() < header_size) header.resize(header_size, 0x55);
  bytes.insert(bytes.end(), header.begin(), header.end());
  if (flags & BLOCK_FLAG_DATA_SIZE) bytes.insert(bytes.end(), data_size, 0xAA);
  return *this;
}

ArchiveBuilder& ArchiveBuilder::raw(const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return *this;
}

ArchiveBuilder& ArchiveBuilder::truncate(std::size_t size) {
  if (size < bytes.size()) bytes.resize(size);
  return *this;
}

}  // namespace dezek::builder
