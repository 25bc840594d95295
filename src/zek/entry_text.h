// How zek shows an entry's fields as text: the same words in the table,
// the summaries and the JSON.
#pragma once

#include <cstdint>
#include <string>

#include "dezek/dezek.hpp"

namespace dezek::zek {

// "2026-12-16 09:00:00" (or with 'T' between), or nothing for no date.
std::string date_text(const Entry& entry, char between = ' ');

// Unix entries: "-rw-r--r--" from the stored mode; MS-DOS entries: the
// FAT attributes as "DRHSA" with '.' for each bit clear; else blank.
std::string attribute_text(const Entry& entry);

// The stored Unix mode in octal ("100644") for Unix entries, else "".
std::string mode_text(const Entry& entry);

// "MS-DOS", "Unix", or "host N".
std::string host_text(uint8_t host_os);

// "stored" or "compressed".
const char* method_text(const Entry& entry);

// The unpack version as "1.5".
std::string version_text(uint8_t version);

// Packed size as a share of the size: "45%" ("0%" for an empty entry).
std::string ratio_text(uint64_t packed, uint64_t size);

// Eight lowercase hex digits.
std::string crc_text(uint32_t crc);

// Each byte as two lowercase hex digits.
std::string hex_text(const std::string& bytes);

// Entry::path made safe for a terminal: control bytes in caret notation.
std::string shown_path(const Entry& entry);

// A damage gone past, in words ("arc.z01: 512 bytes unreadable at offset
// 4096, passed over"), and its JSON name ("unreadable").
// The volume is named only when it is not `archive`, the one named.
std::string damage_words(const Damage& damage, const std::string& archive);
const char* damage_key(DamageKind kind);

// What zek calls the library's errors.
std::string error_words(ErrorCode code);

}  // namespace dezek::zek
