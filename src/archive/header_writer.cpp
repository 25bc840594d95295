/*
 * Builds each header by appending its fields in on-disk order, low byte first, with zeros holding
 * the place of the two check bytes. Once the other bytes are in place, set_check computes the
 * check and overwrites those zeros.
 */
#include "archive/header_writer.h"

#include "archive/format.h"

namespace dezek {
namespace {

void put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value));
  put16(out, static_cast<uint16_t>(value >> 16));
}

void set_check(std::vector<uint8_t>& header, std::size_t start, std::size_t fixed) {
  // The check skips its own two bytes and runs to the end of the vector, so the header must be
  // complete by now; a main header has an empty name part.
  const uint16_t check = header_check(header.data() + start + 2, fixed - 2, header.data() + start + fixed,
                                      header.size() - start - fixed);
  header[start] = static_cast<uint8_t>(check);
  header[start + 1] = static_cast<uint8_t>(check >> 8);
}

}  // namespace

std::vector<uint8_t> encode_archive_start(uint16_t flags) {
  std::vector<uint8_t> out(MARKER_BLOCK, MARKER_BLOCK + MARKER_SIZE);
  put16(out, 0);
  out.push_back(0x73);
  put16(out, flags);
  put16(out, static_cast<uint16_t>(MAIN_HEADER_READ_SIZE));
  // Seven of the 13 bytes are written; the six zeros added here count in the check.
  out.resize(MARKER_SIZE + MAIN_HEADER_READ_SIZE, 0);
  set_check(out, MARKER_SIZE, MAIN_HEADER_READ_SIZE);
  return out;
}

std::vector<uint8_t> encode_file_header(const FileHeader& file) {
  std::vector<uint8_t> out;
  out.reserve(FILE_HEADER_FIXED_SIZE + file.stored_name.size());
  put16(out, 0);
  out.push_back(FILE_HEADER_TYPE);
  put16(out, file.flags);
  // Sizes come from stored_name, not from file.header_size or file.name_size: a 5-byte name gives
  // 37 here and 5 below.
  put16(out, static_cast<uint16_t>(FILE_HEADER_FIXED_SIZE + file.stored_name.size()));
  put32(out, file.packed_size);
  put32(out, file.unpacked_size);
  out.push_back(file.host_os);
  put32(out, file.file_crc);
  put32(out, file.file_time);
  out.push_back(file.unpack_version);
  out.push_back(file.method);
  put16(out, static_cast<uint16_t>(file.stored_name.size()));
  put32(out, file.attributes);
  out.insert(out.end(), file.stored_name.begin(), file.stored_name.end());
  set_check(out, 0, FILE_HEADER_FIXED_SIZE);
  return out;
}

}  // namespace dezek
