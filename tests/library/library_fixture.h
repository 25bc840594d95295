// What the library's tests share: a fresh folder per test, archives written
// into it from the builder, and content that compresses like real files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dezek/dezek.hpp"
#include "zekbuild/archive_builder.h"
#include "zekbuild/damage_model.h"

namespace dezek::library_test {

namespace fs = std::filesystem;
using builder::Bytes;

// Text-like lines with some noise: it compresses to matches and literals
// both, and a change of `seed` makes a different file.
inline Bytes sample_content(std::size_t size, uint32_t seed) { return builder::text_like(size, seed); }

// A fresh folder below /tmp, removed with everything in it at the end.
class LibraryTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dezek-library-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::string write(const std::string& name, const Bytes& bytes) const {
    const std::string target = path(name);
    std::ofstream(target, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return target;
  }

  // An archive (or a volume of one) holding `files`.
  std::string write_archive(const std::string& name, const std::vector<builder::FileEntry>& files,
                            uint16_t main_flags = 0) const {
    builder::ArchiveBuilder archive;
    archive.marker().main_header({.flags = main_flags});
    for (const auto& file : files) archive.file(file);
    return write(name, archive.bytes);
  }

  static Bytes read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
};

// All that is left of the current entry's data, read `chunk` bytes at a
// time.
inline Bytes read_rest(Archive& archive, std::size_t chunk) {
  Bytes out;
  std::vector<uint8_t> buffer(chunk);
  while (const std::size_t n = archive.read(buffer.data(), buffer.size())) {
    EXPECT_LE(n, chunk);
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return out;
}

// Runs `call` and returns the code of the dezek::Error it throws.
template <typename Call>
ErrorCode error_of(Call call) {
  try {
    call();
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()), "");
    return error.code();
  }
  ADD_FAILURE() << "no dezek::Error was thrown";
  return ErrorCode{};
}

}  // namespace dezek::library_test
