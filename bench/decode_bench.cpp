// Decode throughput of decompress_file on two payloads found on the machine,
// packed once with the packer's real mode: English prose (the licence texts
// under /usr/share/common-licenses, concatenated) and machine code (the
// first MiB of /usr/bin/cmake).  Throughput counts unpacked bytes, from
// packed bytes in memory to unpacked bytes in memory, as the extraction
// driver would see it minus the file I/O.  The packing speed is measured
// beside it.
//
// To compare with gzip, write the same payloads out and time `gzip -dc`:
//   cd /usr/share/common-licenses
//   cat GPL-3 LGPL-2.1 MPL-1.1 LGPL-2 GFDL-1.3 GFDL-1.2 GPL-2 MPL-2.0 GPL-1 Apache-2.0 Artistic > text
//   head -c 1048576 /usr/bin/cmake > binary
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "decompressor/code_sets.h"
#include "decompressor/decompress.h"
#include "decompressor/work_area.h"
#include "packer/packer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes read_prefix(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  Bytes out(limit);
  if (!in) return {};
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(limit));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

struct Payload {
  Bytes data;
  Bytes packed;
};

Payload make_payload(Bytes data) {
  Payload p;
  p.data = std::move(data);
  dezek::PackerState packer;
  p.packed = dezek::pack(packer, p.data, {}, false);
  return p;
}

const Payload& text_payload() {
  static const Payload payload = [] {
    Bytes all;
    for (const char* name : {"GPL-3", "LGPL-2.1", "MPL-1.1", "LGPL-2", "GFDL-1.3", "GFDL-1.2", "GPL-2",
                             "MPL-2.0", "GPL-1", "Apache-2.0", "Artistic"}) {
      const Bytes part = read_prefix(std::string("/usr/share/common-licenses/") + name, 1 << 20);
      all.insert(all.end(), part.begin(), part.end());
    }
    return make_payload(std::move(all));
  }();
  return payload;
}

const Payload& binary_payload() {
  static const Payload payload = make_payload(read_prefix("/usr/bin/cmake", 1 << 20));
  return payload;
}

void BM_Decode(benchmark::State& state, const Payload& (*get)()) {
  const Payload& payload = get();
  if (payload.data.empty()) {
    state.SkipWithError("payload not found on this machine");
    return;
  }
  dezek::build_code_lists();
  dezek::WorkArea area = dezek::allocate_work_area();
  dezek::build_decode_tables(*area.tables);
  Bytes out(payload.data.size() + 65536);

  std::size_t in_offset = 0;
  std::size_t out_offset = 0;
  const dezek::ReadCallback read = [&](uint8_t* buffer, uint16_t count) {
    const std::size_t n = std::min<std::size_t>(count, payload.packed.size() - in_offset);
    std::memcpy(buffer, payload.packed.data() + in_offset, n);
    in_offset += n;
    return static_cast<int>(n);
  };
  const dezek::WriteCallback write = [&](const uint8_t* buffer, uint16_t count) {
    std::memcpy(out.data() + out_offset, buffer, count);
    out_offset += count;
    return static_cast<int>(count);
  };
  const auto size = static_cast<uint32_t>(payload.data.size());

  for (auto _ : state) {
    in_offset = 0;
    out_offset = 0;
    if (dezek::decompress_file(area, size, read, write, false) != dezek::DECODE_OK) {
      state.SkipWithError("decoding failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  if (out_offset != payload.data.size() || std::memcmp(out.data(), payload.data.data(), out_offset) != 0) {
    state.SkipWithError("decoded bytes differ from the payload");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(payload.data.size()));
  state.counters["unpacked"] = static_cast<double>(payload.data.size());
  state.counters["packed"] = static_cast<double>(payload.packed.size());
  dezek::release_work_area(area);
}

void BM_Pack(benchmark::State& state, const Payload& (*get)()) {
  const Payload& payload = get();
  if (payload.data.empty()) {
    state.SkipWithError("payload not found on this machine");
    return;
  }
  for (auto _ : state) {
    dezek::PackerState packer;
    benchmark::DoNotOptimize(dezek::pack(packer, payload.data, {}, false));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(payload.data.size()));
}

BENCHMARK_CAPTURE(BM_Decode, text, &text_payload)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Decode, binary, &binary_payload)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pack, text, &text_payload)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pack, binary, &binary_payload)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
