// zekbuild OUT [LINE...]: writes the archive that the recipe lines describe
// (read from standard input when none are given), and the further volume
// files its volume lines name.  See recipe.h.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "zekbuild/recipe.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: zekbuild OUT [RECIPE-LINE...]   (recipe on stdin when no lines are given)\n");
    return 2;
  }
  std::vector<std::string> lines;
  if (argc > 2) {
    for (int i = 2; i < argc; ++i) lines.emplace_back(argv[i]);
  } else {
    for (std::string line; std::getline(std::cin, line);) lines.push_back(line);
  }
  try {
    for (const auto& output : dezek::builder::build_archive_set(lines, argv[1])) {
      std::ofstream out(output.path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(output.bytes.data()),
                static_cast<std::streamsize>(output.bytes.size()));
      if (!out.flush()) throw std::runtime_error("cannot write " + output.path);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zekbuild: %s\n", e.what());
    return 1;
  }
  return 0;
}
