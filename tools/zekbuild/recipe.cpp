/*
 * Turns a text recipe into the bytes of one or more archive volumes. Each line is split into a
 * verb, bare words and key=value pairs, then carried out in order against the builder of the
 * current volume. The packer state, the solid setting and the queue of unwritten pieces last from
 * line to line, so moving a line can change what later ones produce. An error in carrying out a
 * line is reported with that line's number.
 */
#include "zekbuild/recipe.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>

#include "archive/crc32.h"
#include "archive/format.h"

namespace dezek::builder {
namespace {

// Bare words keep their order: the first is the name for `file`, `dir` and `volume`, and options
// such as `pack` or `badcrc` are looked up among them.
struct Line {
  std::string verb;
  std::vector<std::string> words;           // words without '='
  std::map<std::string, std::string> keys;  // key=value words
  std::vector<std::string> flags;           // bare words of the form "badcrc"
};

// Words end at white space, so a name or value must write a space as \s. Only the first '='
// divides a word: text=a=b has the value a=b. When a key is repeated, the last value wins.
Line split_line(const std::string& text) {
  Line line;
  std::istringstream in(text);
  in >> line.verb;
  std::string word;
  while (in >> word) {
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos) {
      line.words.push_back(word);
    } else {
      line.keys[word.substr(0, eq)] = word.substr(eq + 1);
    }
  }
  return line;
}

// Base 0 lets the prefix choose the base: 0x10 is 16 and 010 is 8. Trailing characters and values
// over 32 bits are errors; callers that need 8 or 16 bits keep only the low ones.
uint32_t number(const std::string& text) {
  std::size_t used = 0;
  const unsigned long long value = std::stoull(text, &used, 0);
  if (used != text.size() || value > 0xFFFFFFFFull) throw std::runtime_error("bad number: " + text);
  return static_cast<uint32_t>(value);
}

// Spaces and colons are dropped before pairing, so 4B:50 and 4B50 both give two bytes.
Bytes from_hex(const std::string& hex) {
  Bytes out;
  std::string digits;
  for (char c : hex) {
    if (c != ' ' && c != ':') digits += c;
  }
  if (digits.size() % 2 != 0) throw std::runtime_error("odd hex string");
  for (std::size_t i = 0; i < digits.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// A xorshift generator with a fixed non-zero start, since a zero state would stay zero for good.
// The same size always gives the same bytes, and a shorter fill is the beginning of a longer one.
Bytes fill_pattern(uint32_t size) {
  Bytes out(size);
  uint32_t x = 0x12345678u;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return out;
}

bool has(const Line& line, const char* word) {
  for (const auto& w : line.words) {
    if (w == word) return true;
  }
  return false;
}

Bytes content_of(const Line& line);

// The content, repeated `times=N` times when asked (compressible files).
Bytes repeated_content_of(const Line& line) {
  const Bytes once = content_of(line);
  auto it = line.keys.find("times");
  if (it == line.keys.end()) return once;
  Bytes out;
  // The count is read once, as the loop's start; times=0 gives empty content.
  for (uint32_t i = number(it->second); i > 0; --i) out.insert(out.end(), once.begin(), once.end());
  return out;
}

// The first source found wins, in the order text, hex, fill, from; a line with none of them has
// empty content.
Bytes content_of(const Line& line) {
  if (auto it = line.keys.find("text"); it != line.keys.end()) return to_bytes(unescape(it->second));
  if (auto it = line.keys.find("hex"); it != line.keys.end()) return from_hex(it->second);
  if (auto it = line.keys.find("fill"); it != line.keys.end()) return fill_pattern(number(it->second));
  if (auto it = line.keys.find("from"); it != line.keys.end()) {
    std::ifstream in(it->second, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + it->second);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  return {};
}

// All five parts must be present, as in 2026-12-16T12:00; the seconds are left at 0.
uint32_t parse_date(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d", &y, &mo, &d, &h, &mi) != 5)
    throw std::runtime_error("bad date: " + text);
  return dos_time(y, mo, d, h, mi);
}

// Overrides header fields of an entry that is already made, without touching its packed bytes, so
// `crc` or `unpacked` can make the header disagree with the data. A one-character `method` is
// taken as that character: method=3 stores '3', the same byte as method=0x33. An unknown key
// throws, so a misspelt field does not pass unnoticed.
void apply_fields(const Line& line, FileEntry& entry) {
  for (const auto& [key, value] : line.keys) {
    // These keys shape the content or the split and are read elsewhere; without this they would
    // end as unknown fields.
    if (key == "text" || key == "hex" || key == "fill" || key == "from" || key == "seed" || key == "split" ||
        key == "times")
      continue;
    if (key == "host")
      entry.host_os = static_cast<uint8_t>(number(value));
    else if (key == "attr")
      entry.attributes = number(value);
    else if (key == "time")
      entry.file_time = number(value);
    else if (key == "date")
      entry.file_time = parse_date(value);
    else if (key == "version")
      entry.unpack_version = static_cast<uint8_t>(number(value));
    else if (key == "method")
      entry.method = value.size() == 1 ? static_cast<uint8_t>(value[0]) : static_cast<uint8_t>(number(value));
    else if (key == "flags")
      entry.flags = static_cast<uint16_t>(number(value));
    else if (key == "crc")
      entry.file_crc = number(value);
    else if (key == "unpacked")
      entry.unpacked_size = number(value);
    else if (key == "packed")
      entry.packed_size = number(value);
    else if (key == "headersize")
      entry.header_size = static_cast<uint16_t>(number(value));
    else if (key == "namesize")
      entry.name_size = static_cast<uint16_t>(number(value));
    else if (key == "extra")
      entry.extra.assign(number(value), 0);
    else
      throw std::runtime_error("unknown field: " + key);
  }
  if (has(line, "badcrc")) entry.bad_crc = true;
}

// Keys that are not given leave the defaults of MainHeaderFields in place.
MainHeaderFields main_fields(const Line& line) {
  MainHeaderFields fields;
  if (auto it = line.keys.find("flags"); it != line.keys.end())
    fields.flags = static_cast<uint16_t>(number(it->second));
  if (auto it = line.keys.find("size"); it != line.keys.end())
    fields.header_size = static_cast<uint16_t>(number(it->second));
  if (auto it = line.keys.find("type"); it != line.keys.end())
    fields.header_type = static_cast<uint8_t>(number(it->second));
  fields.bad_crc = has(line, "badcrc");
  return fields;
}

}  // namespace

// Reverses the escapes that let names and texts hold white space. In a\x41b the two digits after x
// become one byte, giving aAb; an x with fewer than two characters after it stands for itself.
std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'n')
      out += '\n';
    else if (c == 't')
      out += '\t';
    else if (c == 's')
      out += ' ';
    else if (c == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoul(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else
      out += c;  // "\\" and any other escaped character stand for themselves
  }
  return out;
}

// An output is added with empty bytes when its volume begins and is filled when that volume ends,
// at the next `volume` line or after the last line.
std::vector<RecipeOutput> build_archive_set(const std::vector<std::string>& lines, const std::string& first) {
  std::vector<RecipeOutput> outputs{{first, {}}};
  ArchiveBuilder archive;
  // The packer's model of the decoder runs on over every packed file of a
  // solid archive, across volumes; any other archive starts each afresh.
  PackerState packer;
  bool solid = false;
  bool packed_any = false;
  // Pieces of the latest split file that still wait for their `piece` lines, in order.
  std::vector<FileEntry> pending_pieces;
  int number_of_line = 0;
  for (const std::string& text : lines) {
    ++number_of_line;
    const Line line = split_line(text);
    try {
      if (line.verb.empty() || line.verb[0] == '#') continue;
      if (line.verb == "archive" || line.verb == "main") {
        const MainHeaderFields fields = main_fields(line);
        // Follows the most recent main header, so it must be set before the packed files it
        // applies to.
        solid = (fields.flags & MAIN_FLAG_SOLID) != 0;
        if (line.verb == "archive") archive.marker();
        archive.main_header(fields);
      } else if (line.verb == "marker") {
        archive.marker();
      } else if (line.verb == "file" || line.verb == "dir") {
        if (line.words.empty()) throw std::runtime_error("a name is needed");
        const std::string name = unescape(line.words[0]);
        FileEntry entry;
        if (line.verb == "dir") {
          entry = directory_entry(name);
        } else if (has(line, "pack")) {
          PackOptions options;
          if (auto it = line.keys.find("seed"); it != line.keys.end()) {
            options.mode = PackMode::varied;
            options.seed = number(it->second);
          }
          // `packed_any` is not reset at a new volume, so a solid stream goes on there; the first
          // packed file has nothing to continue and starts fresh.
          entry = packed_file(name, repeated_content_of(line), packer, solid && packed_any, options);
          packed_any = true;
        } else {
          entry = stored_file(name, repeated_content_of(line));
        }
        // Applied before the split so that the pieces inherit the overrides. The exception is
        // `packed`, which split_pieces clears; it can be set for a later piece on its own `piece`
        // line.
        apply_fields(line, entry);
        if (auto it = line.keys.find("split"); it != line.keys.end()) {
          std::vector<std::size_t> sizes;
          std::istringstream list(it->second);
          for (std::string size; std::getline(list, size, ',');) sizes.push_back(number(size));
          // Replaces whatever an earlier split left unwritten. The first piece is written at once
          // and the rest stay queued.
          pending_pieces = split_pieces(entry, sizes);
          entry = pending_pieces.front();
          pending_pieces.erase(pending_pieces.begin());
        }
        archive.file(entry);
      } else if (line.verb == "piece") {
        if (pending_pieces.empty()) throw std::runtime_error("no piece is left to write");
        FileEntry entry = pending_pieces.front();
        pending_pieces.erase(pending_pieces.begin());
        // Fields given here change this piece's header alone, not those still queued.
        apply_fields(line, entry);
        archive.file(entry);
      } else if (line.verb == "volume") {
        if (line.words.empty()) throw std::runtime_error("a file name is needed");
        // Closes the current volume under the name it was opened with. The new builder starts
        // empty, so the recipe must write the marker and main header again if the next volume is
        // to have them.
        outputs.back().bytes = std::move(archive.bytes);
        archive = ArchiveBuilder{};
        outputs.push_back({line.words[0], {}});
      } else if (line.verb == "block") {
        const auto get = [&](const char* key, uint32_t fallback) {
          auto it = line.keys.find(key);
          return it == line.keys.end() ? fallback : number(it->second);
        };
        archive.block(static_cast<uint8_t>(get("type", 0x7A)), static_cast<uint16_t>(get("flags", 0)),
                      static_cast<uint16_t>(get("size", 7)), get("data", 0));
      } else if (line.verb == "raw") {
        // The words are joined before decoding, so a byte may even be split between two: raw 4 B
        // gives 0x4B.
        std::string hex;
        for (const auto& w : line.words) hex += w;
        archive.raw(from_hex(hex));
      } else if (line.verb == "truncate") {
        // Cuts the current volume as built so far, and later lines append after the cut. A missing
        // size makes at() throw, which is reported like any other error.
        archive.truncate(number(line.words.at(0)));
      } else {
        throw std::runtime_error("unknown verb: " + line.verb);
      }
    } catch (const std::exception& e) {
      throw std::runtime_error("line " + std::to_string(number_of_line) + ": " + e.what());
    }
  }
  // No `volume` line follows the last volume, so its bytes are handed over here.
  outputs.back().bytes = std::move(archive.bytes);
  return outputs;
}

// Returns the first volume only, which is why its name can be left empty; volumes opened later in
// the recipe are built but dropped.
Bytes build_from_recipe(const std::vector<std::string>& lines) {
  return build_archive_set(lines, "").front().bytes;
}

}  // namespace dezek::builder
