/*
 * Builds the JSON objects for archives, entries and damage, and serialises them to single lines.
 * archive_json lays down the common keys with their defaults; a command then replaces or erases
 * some of them and hands the object to json_line, or to json_line_with_entries when there are
 * entries to list. Keys keep the order in which they were added, so the order of statements here
 * is the order of the output.
 */
#include "zek/json_output.h"

#include "zek/entry_text.h"

namespace dezek::zek {

Json entry_json(const Entry& entry) {
  // Listings run to thousands of entries: the keys go straight into the
  // object's own list, each known to be new, instead of each being looked
  // for among those before it.
  Json j = Json::object();
  auto& members = j.get_ref<Json::object_t&>();
  // Room for the twenty keys below; a key added there should raise this number too, to spare a
  // reallocation.
  members.reserve(20);
  const auto add = [&members](const char* key, Json value) { members.emplace_back(key, std::move(value)); };
  const std::string date = date_text(entry, 'T');
  const std::string mode = mode_text(entry);
  // Not put in caret notation, unlike shown_path: JSON escapes control bytes itself, and a script
  // needs the real name.
  add("path", entry.path);
  add("path_raw", hex_text(entry.stored_name));
  add("folder", entry.folder);
  add("size", entry.size);
  add("packed_size", entry.packed_size);
  add("method", method_text(entry));
  add("unpack_version", entry.version);
  add("crc32", crc_text(entry.crc32));
  add("modified", date.empty() ? Json(nullptr) : Json(date));
  add("dos_time", entry.dos_time);
  add("attributes", entry.attributes);
  add("mode", mode.empty() ? Json(nullptr) : Json(mode));
  add("host_os", entry.host_os);
  add("encrypted", entry.encrypted);
  add("split_before", entry.split_before);
  add("split_after", entry.split);
  add("header_ok", entry.header_intact);
  add("uncertain", entry.uncertain);
  add("volume", entry.volume);
  add("offset", entry.offset);
  return j;
}

Json archive_json(const std::string& archive, const Listing* listing) {
  Json j;
  j["archive"] = archive;
  Json volumes = Json::array();
  if (listing != nullptr) {
    for (const Volume& volume : listing->volumes) volumes.push_back(volume.name);
  } else {
    // With no listing, the archive's own name is the one volume known.
    volumes.push_back(archive);
  }
  j["volumes"] = volumes;
  j["solid"] = listing != nullptr && listing->solid;
  j["entries"] = Json::array();
  j["error"] = nullptr;
  j["damage"] = Json::array();
  j["header_errors"] = 0;
  j["lost"] = Json::array();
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
    j["lost_path"] = d.lost_path.empty() ? Json(nullptr) : Json(d.lost_path);
    list.push_back(std::move(j));
  }
  return list;
}

std::vector<std::string> lost_paths(const std::vector<Damage>& damage) {
  std::vector<std::string> paths;
  for (const Damage& d : damage) {
    if (!d.lost_path.empty()) paths.push_back(d.lost_path);
  }
  return paths;
}

long lost_header_failures(const std::vector<Damage>& damage, const Listing* listing) {
  long failed = 0;
  for (const Damage& d : damage) {
    if (d.lost_path.empty()) continue;
    bool piece = false;
    if (listing != nullptr) {
      // Volume and offset together tell whether an entry stands at the damage. If it is also
      // split_before, it is a later piece and its header is not counted as failed. With no listing
      // to look in, every lost path counts.
      for (const Entry& entry : listing->entries)
        piece = piece || (entry.split_before && entry.volume == d.volume && entry.offset == d.offset);
    }
    if (!piece) ++failed;
  }
  return failed;
}

// The pointers must not be null, and their entries must outlive the call. `object` needs at least
// one key besides "entries", because the text added to it starts with a comma.
std::string json_line_with_entries(Json object, const std::vector<const Entry*>& entries) {
  object.erase("entries");
  // An indent of -1 keeps the object on one line, and `replace` keeps a name that is not UTF-8
  // from throwing.
  const std::string head = object.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string line;
  // All of the object but its closing brace: the entries go in before it.
  line.append(head.data(), head.size() - 1);
  line.append(R"(,"entries":[)");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) line.push_back(',');
    line.append(entry_json(*entries[i]).dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  line.append("]}\n");
  return line;
}

std::string json_line(const Json& object) {
  return object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace dezek::zek
