#include "zek/json_output.h"

#include "zek/entry_text.h"

namespace dezek::zek {

Json entry_json(const Entry& entry) {
  Json j;
  j["path"] = entry.path;
  j["path_raw"] = hex_text(entry.stored_name);
  j["folder"] = entry.folder;
  j["size"] = entry.size;
  j["packed_size"] = entry.packed_size;
  j["method"] = method_text(entry);
  j["unpack_version"] = entry.version;
  j["crc32"] = crc_text(entry.crc32);
  const std::string date = date_text(entry, 'T');
  j["modified"] = date.empty() ? Json(nullptr) : Json(date);
  j["dos_time"] = entry.dos_time;
  j["attributes"] = entry.attributes;
  const std::string mode = mode_text(entry);
  j["mode"] = mode.empty() ? Json(nullptr) : Json(mode);
  j["host_os"] = entry.host_os;
  j["encrypted"] = entry.encrypted;
  j["split_before"] = entry.split_before;
  j["split_after"] = entry.split;
  j["header_ok"] = entry.header_intact;
  j["volume"] = entry.volume;
  j["offset"] = entry.offset;
  return j;
}

Json archive_json(const std::string& archive, const Listing* listing) {
  Json j;
  j["archive"] = archive;
  Json volumes = Json::array();
  if (listing != nullptr) {
    for (const Volume& volume : listing->volumes) volumes.push_back(volume.name);
  } else {
    volumes.push_back(archive);
  }
  j["volumes"] = volumes;
  j["solid"] = listing != nullptr && listing->solid;
  j["entries"] = Json::array();
  j["error"] = nullptr;
  return j;
}

Json damage_json(const std::vector<Damage>& damage) {
  Json list = Json::array();
  for (const Damage& d : damage) {
    Json j;
    j["volume"] = d.volume;
    j["volume_name"] = d.volume_name;
    j["offset"] = d.offset;
    j["length"] = d.length;
    j["what"] = damage_key(d.kind);
    list.push_back(std::move(j));
  }
  return list;
}

std::string json_line(const Json& object) {
  return object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace dezek::zek
