// Decodes arbitrary packed data with an arbitrary unpacked size, as one
// file from a fresh start or as a solid run of up to four files, each going
// on from the state the one before left, with read and write patterns taken
// from the input's first bytes.  Decoding must never crash, read or write
// outside the work area, or run on without end.  Inputs that ask for it are
// also decoded by the plain reference decoder, which must agree in result,
// reads, output, DecoderState, window and InputBuffer; the reference is too
// slow to run on every input.
//
// Input layout:
//   byte 0   bits 0-1  number of files less one
//            bit 2     the first file continues from the zeroed work area
//            bits 3-4  reads: whole, ragged, trickle, or -1 at the third call
//            bit 5     the second write call returns -1
//            bits 6-7  both set: compare with the reference decoder
//   byte 1   seed of the ragged and trickle read lengths
//   then per file: 4 bytes unpacked size and 2 bytes packed length (both
//   little-endian; the last file takes what is left), and the packed bytes.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "decompressor/code_sets.h"
#include "decompressor/decompress.h"
#include "decompressor/work_area.h"
#include "reference_runner.h"

namespace {

using namespace dezek;

[[noreturn]] void mismatch(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "decompress_file: %s%s\n", what, detail.c_str());
  __builtin_trap();
}

// The same packed bytes for both decoders, in the same pieces.
struct Source {
  const uint8_t* data;
  std::size_t size;
  unsigned mode;
  uint32_t seed;
  std::size_t pos = 0;
  unsigned calls = 0;

  int operator()(uint8_t* buffer, uint16_t count) {
    ++calls;
    if (mode == 3 && calls == 3) return -1;
    std::size_t n = count < size - pos ? count : size - pos;
    seed = seed * 1103515245u + 12345u;
    const std::size_t pick = (seed >> 16) & 0x7FFF;
    if (mode == 1 && (pick & 1) != 0) n = n == 0 ? 0 : pick % (n + 1);
    if (mode == 2 && n > pick % 24) n = pick % 24;
    if (n != 0) std::memcpy(buffer, data + pos, n);
    pos += n;
    return static_cast<int>(n);
  }
};

// Counts the output and, when comparing, keeps a digest of it instead of
// the output itself, which may run to megabytes for a huge size.
struct Sink {
  const uint8_t* window;
  bool fail_second;
  bool digest_bytes;
  unsigned calls = 0;
  uint64_t written = 0;
  uint64_t digest = 14695981039346656037ull;

  int operator()(const uint8_t* buffer, uint16_t count) {
    ++calls;
    written += count;
    if (digest_bytes) {
      const auto offset = static_cast<uint64_t>(buffer - window);
      digest = (digest ^ offset ^ (uint64_t{count} << 17)) * 1099511628211ull;
      digest = fuzz::digest_bytes(digest, buffer, count);
    }
    return fail_second && calls == 2 ? -1 : count;
  }
};

// No token writes more than this many bytes, and the last one of a file is
// not cut at its size.
constexpr uint64_t LONGEST_TOKEN = 266;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static WorkArea area = [] {
    build_code_lists();
    WorkArea a = allocate_work_area();
    if (a.base == nullptr) __builtin_trap();
    build_decode_tables(*a.tables);
    return a;
  }();

  if (size < 2) return 0;
  const unsigned control = data[0];
  const unsigned files = (control & 3) + 1;
  const bool first_continues = (control & 4) != 0;
  const unsigned read_mode = (control >> 3) & 3;
  const bool write_fails = (control & 0x20) != 0;
  const bool compare = (control & 0xC0) == 0xC0;
  uint32_t seed = data[1];
  std::size_t pos = 2;

  // Every input starts from the same work area: zeroed, as allocated, apart
  // from the tables, so that a first file that continues is reproducible.
  std::memset(area.window, 0, WINDOW_SIZE);
  std::memset(area.state, 0, sizeof(DecoderState));
  std::memset(area.input, 0, INPUT_REGION_SIZE);
  if (compare) fuzz::reference_reset();

  for (unsigned file = 0; file < files; ++file) {
    if (size - pos < 6) break;
    const uint32_t unpacked = data[pos] | (uint32_t{data[pos + 1]} << 8) | (uint32_t{data[pos + 2]} << 16) |
                              (uint32_t{data[pos + 3]} << 24);
    std::size_t packed = data[pos + 4] | (std::size_t{data[pos + 5]} << 8);
    pos += 6;
    if (file + 1 == files || packed > size - pos) packed = size - pos;
    const bool continue_solid = file > 0 || first_continues;

    Source real_source{data + pos, packed, read_mode, seed};
    Sink real_sink{area.window, write_fails, compare};
    const ReadCallback real_read = [&](uint8_t* b, uint16_t n) { return real_source(b, n); };
    const WriteCallback real_write = [&](const uint8_t* b, uint16_t n) { return real_sink(b, n); };
    const int actual = decompress_file(area, unpacked, real_read, real_write, continue_solid);

    switch (actual) {
      case DECODE_FAILED:
        if (read_mode != 3 && !write_fails) mismatch("failed without a failing callback");
        break;
      case DECODE_OK:
        // Every byte due was produced and handed over, and at most one
        // token's worth more.
        if (real_sink.written < unpacked) mismatch("output short of the unpacked size");
        [[fallthrough]];
      case DECODE_OVERRUN:
        if (real_sink.written > uint64_t{unpacked} + LONGEST_TOKEN) mismatch("output past the last token");
        break;
      default: mismatch("result ", std::to_string(actual));
    }

    if (compare) {
      Source ref_source{data + pos, packed, read_mode, seed};
      const fuzz::ReferenceView ref = fuzz::reference_view();
      Sink ref_sink{ref.window, write_fails, true};
      const ReadCallback ref_read = [&](uint8_t* b, uint16_t n) { return ref_source(b, n); };
      const WriteCallback ref_write = [&](const uint8_t* b, uint16_t n) { return ref_sink(b, n); };
      const int expected = fuzz::reference_decompress(unpacked, ref_read, ref_write, continue_solid);

      if (actual != expected)
        mismatch("result ", std::to_string(actual) + " for " + std::to_string(expected));
      if (real_source.calls != ref_source.calls || real_source.pos != ref_source.pos) mismatch("reads");
      if (real_sink.calls != ref_sink.calls || real_sink.digest != ref_sink.digest) mismatch("output");
      const std::string fields = fuzz::reference_state_differences(*area.state);
      if (!fields.empty()) mismatch("state:", fields);
      if (std::memcmp(area.window, ref.window, WINDOW_SIZE) != 0) mismatch("window");
      if (std::memcmp(area.input, ref.input, INPUT_REGION_SIZE) != 0) mismatch("input buffer");
    }

    pos += packed;
    seed = seed * 31 + file + 1;
  }
  return 0;
}
