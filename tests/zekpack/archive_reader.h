// A reader for the tests: parses an archive or a chain of volumes from its
// bytes and checks every rule a reader relies on, apart from dezek's own
// header code; then reads the entries' content back through the public
// library, as any program using it would.
//
// Checked: the marker block, the main header's check and flags, every file
// header's check, that a volume but the last ends with a piece that goes on
// and the next starts with the piece that continues it (same name, sizes and
// check), that no piece is empty, and each file's size and CRC-32 once
// unpacked.  In a solid archive the decoder state runs on from each file it
// decodes to the next, as in an extraction run.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/volume_name.h"
#include "dezek/dezek.hpp"

namespace dezek::test {

using Bytes = std::vector<uint8_t>;

struct ReadEntry {
  std::string name;  // as stored
  uint16_t flags = 0;
  uint8_t host_os = 0;
  uint32_t attributes = 0;
  uint32_t file_time = 0;
  uint8_t method = 0;
  uint8_t unpack_version = 0;
  uint32_t unpacked_size = 0;
  uint32_t file_crc = 0;
  Bytes packed;                      // all pieces joined
  std::vector<std::size_t> pieces;   // packed bytes per piece
  std::vector<std::size_t> volumes;  // volume of each piece
  Bytes content;                     // unpacked
  bool directory() const { return host_os == 0 && (attributes & ATTR_DIRECTORY) != 0; }
};

struct ReadArchive {
  std::vector<std::string> volume_names;
  std::vector<std::size_t> volume_sizes;
  std::vector<uint16_t> main_flags;
  std::vector<ReadEntry> entries;
};

inline Bytes read_bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline uint16_t le16(const Bytes& b, std::size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
inline uint32_t le32(const Bytes& b, std::size_t at) {
  return static_cast<uint32_t>(le16(b, at)) | static_cast<uint32_t>(le16(b, at + 2)) << 16;
}

namespace detail {

struct RawPiece {
  ReadEntry fields;
  Bytes data;
};

// The file headers of one volume, with their data.  Failures are recorded
// with ADD_FAILURE and end the volume.
inline std::vector<RawPiece> parse_volume(const Bytes& bytes, const std::string& name, uint16_t& flags) {
  std::vector<RawPiece> pieces;
  if (bytes.size() < 20 || !std::equal(MARKER_BLOCK, MARKER_BLOCK + MARKER_SIZE, bytes.begin())) {
    ADD_FAILURE() << name << ": no marker block";
    return pieces;
  }
  const uint16_t main_check = static_cast<uint16_t>(~crc32_update(CRC32_PRESET, bytes.data() + 9, 11));
  EXPECT_EQ(le16(bytes, 7), main_check) << name << ": main header check";
  flags = le16(bytes, 10);
  std::size_t at = 7 + le16(bytes, 12);
  while (at < bytes.size()) {
    if (at + 32 > bytes.size()) {
      ADD_FAILURE() << name << ": a header is cut off at " << at;
      break;
    }
    EXPECT_EQ(bytes[at + 2], FILE_HEADER_TYPE) << name << ": block type at " << at;
    RawPiece piece;
    ReadEntry& f = piece.fields;
    f.flags = le16(bytes, at + 3);
    const uint16_t header_size = le16(bytes, at + 5);
    const uint32_t packed_size = le32(bytes, at + 7);
    f.unpacked_size = le32(bytes, at + 11);
    f.host_os = bytes[at + 15];
    f.file_crc = le32(bytes, at + 16);
    f.file_time = le32(bytes, at + 20);
    f.unpack_version = bytes[at + 24];
    f.method = bytes[at + 25];
    const uint16_t name_size = le16(bytes, at + 26);
    f.attributes = le32(bytes, at + 28);
    EXPECT_EQ(header_size, 32u + name_size) << name << " at " << at;
    EXPECT_NE(f.flags & BLOCK_FLAG_DATA_SIZE, 0) << name << " at " << at;
    if (at + header_size + packed_size > bytes.size()) {
      ADD_FAILURE() << name << ": data runs past the end at " << at;
      break;
    }
    f.name.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 32),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + 32 + name_size));
    uint32_t crc = crc32_update(CRC32_PRESET, bytes.data() + at + 2, 30);
    crc = crc32_update(crc, bytes.data() + at + 32, name_size);
    EXPECT_EQ(le16(bytes, at), static_cast<uint16_t>(~crc)) << name << ": header check of " << f.name;
    const auto data = bytes.begin() + static_cast<std::ptrdiff_t>(at + header_size);
    piece.data.assign(data, data + packed_size);
    pieces.push_back(std::move(piece));
    at += header_size + packed_size;
  }
  return pieces;
}

// Reads the content of every entry through the library, from copies of
// the volumes in a folder of their own, and checks that it yields the
// files `entries` lists, in order, with data that matches their CRC-32.
inline void read_contents(std::vector<ReadEntry>& entries, const std::vector<std::string>& names,
                          const std::vector<Bytes>& volumes) {
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "zekpack-read-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::ofstream(fs::path(folder) / fs::path(names[i]).filename(), std::ios::binary)
        .write(reinterpret_cast<const char*>(volumes[i].data()),
               static_cast<std::streamsize>(volumes[i].size()));
  }
  try {
    dezek::Archive archive((fs::path(folder) / fs::path(names.front()).filename()).string());
    for (ReadEntry& entry : entries) {
      const dezek::Entry* read = archive.next();
      if (read == nullptr) {
        ADD_FAILURE() << entry.name << ": not found by the library";
        break;
      }
      EXPECT_EQ(read->size, entry.unpacked_size) << entry.name;
      EXPECT_EQ(read->folder, entry.directory()) << entry.name;
      if (entry.directory()) continue;
      char buffer[1 << 16];
      while (const std::size_t n = archive.read(buffer, sizeof buffer))
        entry.content.insert(entry.content.end(), buffer, buffer + n);
      EXPECT_TRUE(archive.data_ok()) << entry.name;
    }
    EXPECT_EQ(archive.next(), nullptr) << "the library found more entries";
  } catch (const dezek::Error& error) {
    ADD_FAILURE() << "the library could not read it back: " << error.what();
  }
  fs::remove_all(folder);
}

}  // namespace detail

using VolumeLoader = std::function<Bytes(const std::string& name)>;

// Reads the archive whose first volume is `first`, following the chain of
// volumes while the last piece of one goes on.  `load` gives a volume's
// bytes (by default, the file of that name).
inline ReadArchive read_archive(const std::string& first, const VolumeLoader& load = read_bytes_of) {
  ReadArchive archive;
  std::string name = first;
  bool continues = false;
  std::vector<Bytes> volumes;
  for (;;) {
    const Bytes& bytes = volumes.emplace_back(load(name));
    uint16_t flags = 0;
    std::vector<detail::RawPiece> pieces = detail::parse_volume(bytes, name, flags);
    archive.volume_names.push_back(name);
    archive.volume_sizes.push_back(bytes.size());
    archive.main_flags.push_back(flags);
    const std::size_t volume = archive.volume_names.size() - 1;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      detail::RawPiece& piece = pieces[i];
      const bool from_prev = (piece.fields.flags & FILE_FLAG_FROM_PREV) != 0;
      EXPECT_EQ(from_prev, continues && i == 0) << name << ": piece " << i << " of " << piece.fields.name;
      if (from_prev && !archive.entries.empty()) {
        ReadEntry& whole = archive.entries.back();
        EXPECT_EQ(piece.fields.name, whole.name);
        EXPECT_EQ(piece.fields.unpacked_size, whole.unpacked_size);
        EXPECT_EQ(piece.fields.file_crc, whole.file_crc);
        EXPECT_EQ(piece.fields.method, whole.method);
        EXPECT_FALSE(piece.data.empty()) << name << ": empty piece of " << whole.name;
        whole.packed.insert(whole.packed.end(), piece.data.begin(), piece.data.end());
        whole.pieces.push_back(piece.data.size());
        whole.volumes.push_back(volume);
        whole.flags = piece.fields.flags;
      } else {
        ReadEntry entry = piece.fields;
        entry.packed = piece.data;
        entry.pieces = {piece.data.size()};
        entry.volumes = {volume};
        if (entry.flags & FILE_FLAG_TO_NEXT) {
          EXPECT_FALSE(entry.packed.empty()) << entry.name;
        }
        archive.entries.push_back(std::move(entry));
      }
      continues = (piece.fields.flags & FILE_FLAG_TO_NEXT) != 0;
      if (continues) {
        EXPECT_EQ(i + 1, pieces.size()) << name << ": a piece goes on but is not the last";
      }
    }
    if (!continues) break;
    name = next_volume_name(name);
    if (name.empty() || archive.volume_names.size() > 100000) {
      ADD_FAILURE() << "no next volume";
      break;
    }
  }

  detail::read_contents(archive.entries, archive.volume_names, volumes);
  for (const ReadEntry& entry : archive.entries) {
    EXPECT_EQ(entry.unpack_version, UNPACK_VERSION) << entry.name;
    if (entry.directory()) continue;
    EXPECT_EQ(entry.content.size(), entry.unpacked_size) << entry.name;
    EXPECT_EQ(crc32_of(entry.content.data(), entry.content.size()), entry.file_crc) << entry.name;
  }
  return archive;
}

}  // namespace dezek::test
