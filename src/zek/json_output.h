// zek's JSON: one object per archive, written on one line (JSON Lines), so
// that a collection's output can be read one archive at a time.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dezek/dezek.hpp"

namespace dezek::zek {

using Json = nlohmann::ordered_json;

// Every key of an entry, always present.
Json entry_json(const Entry& entry);

// The keys every archive object starts with; `listing` may be missing when
// the archive could not be read at all.
Json archive_json(const std::string& archive, const Listing* listing);

// The damage a tolerant read went past, as a list of objects.
Json damage_json(const std::vector<Damage>& damage);

// One line of JSON Lines: `object` with its `entries` made of `entries`.
// Each entry is serialised on its own, as it is made, so that a listing of
// thousands never holds them all as JSON values at once.
std::string json_line_with_entries(Json object, const std::vector<const Entry*>& entries);

// One line of JSON Lines.  Bytes that are not UTF-8 (names from systems
// that stored another encoding) become U+FFFD; path_raw keeps them exactly.
std::string json_line(const Json& object);

}  // namespace dezek::zek
