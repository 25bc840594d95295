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
// the archive could not be read at all.  `damage`, `header_errors` and
// `lost` are there from the start, empty, so that an archive that could not
// be read has them as every other one does.
Json archive_json(const std::string& archive, const Listing* listing);

// The damage a tolerant read went past, as a list of objects.
Json damage_json(const std::vector<Damage>& damage);

// The files damage took whole: each stretch passed over that a file's
// header began.  They are never told as entries or outcomes, so every
// count of files with problems adds them.
std::vector<std::string> lost_paths(const std::vector<Damage>& damage);

// How many of those files' own headers failed their check.  A later piece
// of a file found without its start is lost too, but its header is sound:
// the listing holds it as an entry at the very place of the damage.
long lost_header_failures(const std::vector<Damage>& damage, const Listing* listing);

// One line of JSON Lines: `object` with its `entries` made of `entries`.
// Each entry is serialised on its own, as it is made, so that a listing of
// thousands never holds them all as JSON values at once.
std::string json_line_with_entries(Json object, const std::vector<const Entry*>& entries);

// One line of JSON Lines.  Bytes that are not UTF-8 (names from systems
// that stored another encoding) become U+FFFD; path_raw keeps them exactly.
std::string json_line(const Json& object);

}  // namespace dezek::zek
