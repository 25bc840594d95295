// Runs a fuzz target's entry over saved inputs, without libFuzzer, so that
// the ordinary test suite replays every input that once found a fault and
// a sample of the seeds with whatever compiler and sanitizers it uses.
//
//   TARGET_replay [--every N] PATH...
// Each PATH is a file or a folder of files (not descended into, hidden
// files left out); --every N takes only every Nth file, in name order, of
// the folders after it.  A fault
// ends the program the way it ends the fuzzer (a trap or a sanitizer
// report); the name of the input being run is printed first.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  std::size_t every = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--every" && i + 1 < argc) {
      every = std::max<std::size_t>(1, std::strtoul(argv[++i], nullptr, 10));
    } else if (fs::is_directory(arg)) {
      std::vector<fs::path> files;
      // Hidden files only keep an empty folder in the repository.
      for (const auto& entry : fs::directory_iterator(arg))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
          files.push_back(entry.path());
      std::sort(files.begin(), files.end());
      for (std::size_t k = 0; k < files.size(); k += every) inputs.push_back(files[k]);
    } else if (fs::is_regular_file(arg)) {
      inputs.push_back(arg);
    } else {
      std::fprintf(stderr, "no such input: %s\n", arg.c_str());
      return 2;
    }
  }
  for (const fs::path& path : inputs) {
    // stderr, beside whatever a failing target reports there.
    std::fprintf(stderr, "%s\n", path.c_str());
    const std::vector<uint8_t> data = read_all(path);
    LLVMFuzzerTestOneInput(data.data(), data.size());
  }
  std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
  return 0;
}
