// The cost of looking for a sound file header through damage: the search a
// tolerant read makes after a header that does not check out.  It must be
// linear, about the speed of reading the bytes: a candidate is found by its
// type byte (memchr) and almost every one is dropped by its fixed fields
// before a check value is computed.  The inputs are the worst a damaged
// archive offers: 16 MiB of random bytes (one candidate in 256 positions),
// 16 MiB of the type byte itself (a candidate at every position), and
// 16 MiB of zeros (none).  The rate counts bytes searched.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/format.h"
#include "archive/recovery.h"

namespace {

constexpr std::size_t SIZE = std::size_t{16} << 20;

// A temporary file holding SIZE bytes made by `fill`.
template <typename Fill>
std::FILE* temporary(Fill fill) {
  std::FILE* file = std::tmpfile();
  std::vector<uint8_t> bytes(SIZE);
  fill(bytes);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fflush(file);
  return file;
}

void search(benchmark::State& state, std::FILE* file) {
  for (auto _ : state) {
    const int64_t found = dezek::find_file_header(file, 0);
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SIZE));
  std::fclose(file);
}

void BM_SearchRandom(benchmark::State& state) {
  search(state, temporary([](std::vector<uint8_t>& b) {
    uint32_t x = 12345;
    for (uint8_t& byte : b) {
      x = x * 1103515245u + 12345u;
      byte = static_cast<uint8_t>(x >> 24);
    }
  }));
}

void BM_SearchTypeBytes(benchmark::State& state) {
  search(state, temporary([](std::vector<uint8_t>& b) { std::fill(b.begin(), b.end(), dezek::FILE_HEADER_TYPE); }));
}

void BM_SearchZeros(benchmark::State& state) {
  search(state, temporary([](std::vector<uint8_t>& b) { std::fill(b.begin(), b.end(), 0); }));
}

BENCHMARK(BM_SearchRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTypeBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchZeros)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
