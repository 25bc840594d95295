// Writes the seed inputs of the fuzz targets, made with the archive builder
// from the golden tests' fixture recipes and from a few recipes of its own
// that reach corners the fixtures leave out.
//
//   fuzz_seeds OUTDIR
// creates OUTDIR/header_walk_fuzz, OUTDIR/volume_test_fuzz,
// OUTDIR/decompress_fuzz and OUTDIR/extract_fuzz.  Seeds are rebuilt on every run, never kept in
// the repository: they follow the builder and the packer as those change.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/format.h"
#include "zekbuild/recipe.h"

namespace {

namespace fs = std::filesystem;
using dezek::builder::Bytes;

struct Recipe {
  std::string name;
  std::vector<std::string> lines;
};

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Corners of the format that the fixtures do not show: other blocks, long
// main headers, bad checks, odd names, folders and stored files inside a
// solid stream, the varied packing policy, chains cut in other places,
// and hostile shapes whose cost must stay in proportion to their size:
// headers 13 bytes apart that each claim a 64 KiB name, and a name of some
// 65,000 characters made of one-letter folders.
const std::vector<Recipe> kOwnRecipes = {
    {"blocks",
     {"archive size=20", "block type=0x7A flags=0x8000 size=9 data=5", "file a.txt text=hi",
      "block type=0x75 size=12", "file B/C.TXT text=upper host=3", "block type=0x7B"}},
    {"bad-checks", {"archive badcrc", "file x.txt text=checked badcrc", "file y.txt text=y extra=4"}},
    {"refused",
     {"archive", "file old.txt text=v2 version=20", "file enc.txt text=e flags=0x8004", "dir Docs attr=0x10",
      "file ..\\\\up.txt text=up", "file C:\\\\abs.txt text=abs"}},
    {"solid-mixed",
     {"archive flags=0x08", "file s.txt text=stored\\sfirst", "file p.txt text=abcabcabc times=50 pack",
      "dir d", "file q.txt text=abcabd times=40 pack", "file r.bin fill=700 pack seed=5"}},
    {"varied",
     {"archive", "file v.bin fill=3000 pack seed=3", "file w.txt text=to\\sand\\sfro\\n times=90 pack seed=9",
      "file z.txt text=zzzzzzzz times=300 pack seed=11"}},
    {"long-name", {"archive", "file " + std::string(100, 'n') + ".txt text=long", "file empty text="}},
    {"empty", {"archive"}},
    {"cut", {"archive", "file a.txt text=abcdef", "file b.txt text=ghijkl pack", "truncate 70"}},
    {"packed-chain",
     {"archive flags=0x01", "file one.txt text=one\\n times=20 pack", "file two.bin fill=3000 pack split=700",
      "volume x.z00", "archive flags=0x01", "piece", "file three.txt text=three"}},
    {"solid-chain",
     {"archive flags=0x09", "file a.txt text=solid\\sstream\\n times=40 pack",
      "file b.bin fill=2000 pack split=500,1", "volume s.z00", "archive flags=0x09", "piece", "volume s.z01",
      "archive flags=0x09", "piece", "dir after", "file c.txt text=c pack"}},
    // Names that meet the extraction fuzzer's planted traps: a folder
    // symlink on the way, file and hard links and a FIFO at the name.
    {"planted-traps",
     {"archive", "dir a", "file a\\\\x.txt text=x", "file f.txt text=f pack", "file h.txt text=h",
      "file p text=p", "file b\\\\a\\\\c text=c pack", "file a text=a"}},
    // Dates, modes and code-page names: a folder entry dated after files
    // made in it, set-user-id and read-only modes, bytes from 0x80 up.
    {"stored-metadata",
     {"archive", "dir d\\x82 time=0x2a4320a3", "file d\\x82\\\\x.txt text=x host=0 attr=0x21",
      "file s text=s host=3 attr=0x8ded time=0x57a10000", "file a text=a pack host=3 attr=0x8000"}},
    {"chain-from-second",
     {"archive flags=0x01", "file tail.txt text=tail flags=0x8001", "file d.txt text=d"}},
    {"overlapping-headers",
     {"archive", "file first.txt text=first", "raw " + repeated("FFFF7400000D00000000000F30", 100),
      "file last.txt text=last"}},
    {"long-name-folders", {"archive", "file " + repeated("a\\\\", 32496) + "f.txt text=deep"}},
};

std::vector<Recipe> fixture_recipes() {
  std::vector<Recipe> recipes;
  const fs::path dir = fs::path(DEZEK_SOURCE_DIR) / "tests" / "cli" / "fixtures";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".recipe") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    Recipe recipe{file.stem().string(), {}};
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) recipe.lines.push_back(line);
    recipes.push_back(recipe);
  }
  return recipes;
}

void write(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct PackedStream {
  Bytes packed;
  uint32_t unpacked_size;
};

// The packed files of one archive file in order, found by walking its blocks
// the plain way (pieces of split files are left out).
std::vector<PackedStream> packed_streams(const Bytes& archive) {
  std::vector<PackedStream> streams;
  if (archive.size() < 20) return streams;
  std::size_t at = dezek::MARKER_SIZE + dezek::load_le16(&archive[12]);
  while (at + dezek::FILE_HEADER_FIXED_SIZE <= archive.size()) {
    const uint8_t* h = &archive[at];
    const uint16_t flags = dezek::load_le16(h + 3);
    const uint16_t header_size = dezek::load_le16(h + 5);
    const uint32_t packed = (flags & dezek::BLOCK_FLAG_DATA_SIZE) ? dezek::load_le32(h + 7) : 0;
    if (header_size < 7 || at + header_size + packed > archive.size()) break;
    if (h[2] == dezek::FILE_HEADER_TYPE && h[25] != dezek::METHOD_STORED &&
        (flags & (dezek::FILE_FLAG_FROM_PREV | dezek::FILE_FLAG_TO_NEXT)) == 0) {
      const auto begin = archive.begin() + static_cast<std::ptrdiff_t>(at + header_size);
      streams.push_back({Bytes(begin, begin + packed), dezek::load_le32(h + 11)});
    }
    at += header_size + packed;
  }
  return streams;
}

// One input of the decompress target: the control byte, the read seed, and
// for each file its unpacked size, its packed length and its packed bytes.
Bytes decompress_input(uint8_t control, const std::vector<PackedStream>& files) {
  Bytes input = {static_cast<uint8_t>(control | (files.size() - 1)), 0x2B};
  for (const PackedStream& file : files) {
    for (int shift = 0; shift < 32; shift += 8)
      input.push_back(static_cast<uint8_t>(file.unpacked_size >> shift));
    input.push_back(static_cast<uint8_t>(file.packed.size()));
    input.push_back(static_cast<uint8_t>(file.packed.size() >> 8));
    input.insert(input.end(), file.packed.begin(), file.packed.end());
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path walk = out / "header_walk_fuzz";
  const fs::path chain = out / "volume_test_fuzz";
  const fs::path decode = out / "decompress_fuzz";
  const fs::path extract = out / "extract_fuzz";
  const fs::path damage = out / "damage_fuzz";
  for (const fs::path& dir : {walk, chain, decode, extract, damage}) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }

  std::vector<Recipe> recipes = fixture_recipes();
  recipes.insert(recipes.end(), kOwnRecipes.begin(), kOwnRecipes.end());
  std::size_t count = 0;
  for (const Recipe& recipe : recipes) {
    const auto files = dezek::builder::build_archive_set(recipe.lines, recipe.name + ".zek");
    Bytes joined;
    for (std::size_t i = 0; i < files.size(); ++i) {
      write(walk / (recipe.name + "-" + std::to_string(i)), files[i].bytes);
      joined.insert(joined.end(), files[i].bytes.begin(), files[i].bytes.end());
      ++count;
    }
    write(chain / recipe.name, joined);
    write(extract / recipe.name, files[0].bytes);
    count += 2;

    // Each packed file on its own, decoded plainly and against the
    // reference, and the first four as one solid run when the archive is.
    const bool solid = !files[0].bytes.empty() && files[0].bytes.size() > 10 &&
                       (dezek::load_le16(&files[0].bytes[10]) & dezek::MAIN_FLAG_SOLID) != 0;
    const std::vector<PackedStream> streams = packed_streams(files[0].bytes);
    for (std::size_t i = 0; i < streams.size() && !solid; ++i) {
      const std::string stem = recipe.name + "-" + std::to_string(i);
      write(decode / stem, decompress_input(0x00, {streams[i]}));
      write(decode / (stem + "-ref"), decompress_input(0xC0, {streams[i]}));
      write(decode / (stem + "-ragged-ref"), decompress_input(0xC8, {streams[i]}));
      count += 3;
    }
    if (solid && !streams.empty()) {
      const std::vector<PackedStream> run(streams.begin(),
                                          streams.begin() + std::min<std::ptrdiff_t>(4, std::ssize(streams)));
      write(decode / (recipe.name + "-solid"), decompress_input(0x00, run));
      write(decode / (recipe.name + "-solid-ref"), decompress_input(0xC0, run));
      write(decode / (recipe.name + "-solid-trickle-ref"), decompress_input(0xD0, run));
      count += 3;
    }
  }
  // The damage fuzzer's input is a description of one damage: each kind
  // over each archive, at a few places.
  for (uint8_t kind = 0; kind < 18; ++kind) {
    for (const int at : {0x07, 0x40, 0x90}) {
      const auto low = static_cast<uint8_t>(at);
      write(damage / ("damage-" + std::to_string(kind) + "-" + std::to_string(at)),
            Bytes{kind, 1, low, static_cast<uint8_t>(low / 3), 0, 3, 0x10, 0x55, 0x55});
      ++count;
    }
  }
  std::printf("%zu seeds in %s\n", count, out.c_str());
  return 0;
}
