// Folders of test files, and the comparison of a folder with what an
// archive holds.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "archive_reader.h"
#include "zekpack/run.h"

namespace dezek::test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zekpack-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

inline void write_file(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Word salad with text-like statistics.
inline Bytes prose(std::size_t n, uint64_t seed) {
  static const char* const words[] = {"archive", "volume", "the",    "of",   "folder", "file",  "and",
                                      "header",  "window", "stream", "to",   "match",  "a",     "data",
                                      "solid",   "check",  "in",     "name", "piece",  "reader"};
  std::mt19937_64 rng(seed);
  Bytes out;
  while (out.size() < n) {
    const std::string w = words[rng() % std::size(words)];
    out.insert(out.end(), w.begin(), w.end());
    out.push_back(rng() % 12 == 0 ? '\n' : ' ');
  }
  out.resize(n);
  return out;
}

inline Bytes noise(std::size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bytes out(n);
  for (uint8_t& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// Up to `limit` bytes of a file on this machine, or nothing.
inline Bytes machine_file(const std::string& path, std::size_t limit) {
  Bytes bytes = read_bytes_of(path);
  if (bytes.size() > limit) bytes.resize(limit);
  return bytes;
}

// What a tree holds: relative path ('/' separated) to content, or to
// nothing for a folder.  Symbolic links are not followed.
using TreeView = std::map<std::string, std::optional<Bytes>>;

inline TreeView view_of_folder(const fs::path& root) {
  TreeView view;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    if (it->is_symlink()) continue;
    if (it->is_directory()) {
      view[relative] = std::nullopt;
    } else if (it->is_regular_file()) {
      view[relative] = read_bytes_of(it->path().string());
    }
  }
  return view;
}

// The tree an extraction of `archive` gives: names as a reader converts
// them, folders for every path that holds something.
inline TreeView view_of_archive(const ReadArchive& archive) {
  TreeView view;
  for (const ReadEntry& entry : archive.entries) {
    std::string name = entry.name;
    for (char& c : name) {
      if (c == '\\') c = '/';
      if (entry.host_os == 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    EXPECT_EQ(view.count(name), 0u) << "stored twice: " << name;
    if (entry.directory()) {
      view[name] = std::nullopt;
    } else {
      view[name] = entry.content;
    }
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
      view[name.substr(0, slash)] = std::nullopt;
    }
  }
  return view;
}

// Names where the two views differ, for a readable failure.
inline std::string view_difference(const TreeView& expected, const TreeView& actual) {
  std::ostringstream out;
  for (const auto& [name, content] : expected) {
    auto it = actual.find(name);
    if (it == actual.end()) {
      out << "missing: " << name << "\n";
    } else if (it->second != content) {
      out << "differs: " << name << "\n";
    }
  }
  for (const auto& [name, content] : actual) {
    if (expected.count(name) == 0) out << "extra: " << name << "\n";
  }
  return out.str();
}

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

inline RunResult run_zekpack(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = zekpack::run_zekpack(args, out, err);
  return {status, out.str(), err.str()};
}

// The names in `folder`, sorted.
inline std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dezek::test
