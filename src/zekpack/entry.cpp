#include "zekpack/entry.h"

#include "archive/crc32.h"
#include "archive/header_writer.h"

namespace dezek::zekpack {

Entry folder_entry(const std::string& name) {
  Entry entry;
  entry.name = name;
  entry.attributes = ATTR_DIRECTORY;
  return entry;
}

Entry stored_entry(const std::string& name, const std::vector<uint8_t>& content) {
  Entry entry;
  entry.name = name;
  entry.packed = content;
  entry.unpacked_size = static_cast<uint32_t>(content.size());
  entry.file_crc = crc32_of(content.data(), content.size());
  return entry;
}

std::vector<uint8_t> encode_piece_header(const Entry& entry, uint32_t packed_size, uint16_t flags) {
  FileHeader header;
  header.flags = static_cast<uint16_t>(entry.flags | flags);
  header.packed_size = packed_size;
  header.unpacked_size = entry.unpacked_size;
  header.host_os = entry.host_os;
  header.file_crc = entry.file_crc;
  header.file_time = entry.file_time;
  header.unpack_version = entry.unpack_version;
  header.method = entry.method;
  header.attributes = entry.attributes;
  header.stored_name = entry.name;
  return encode_file_header(header);
}

}  // namespace dezek::zekpack
