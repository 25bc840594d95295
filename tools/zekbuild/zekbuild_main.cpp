// zekbuild OUT [LINE...]: writes the archive that the recipe lines describe
// (read from standard input when none are given).  See recipe.h.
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
    const auto bytes = dezek::builder::build_from_recipe(lines);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zekbuild: %s\n", e.what());
    return 1;
  }
  return 0;
}
