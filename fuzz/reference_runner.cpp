/*
 * Keeps one reference decoder for the whole process, so a solid run decodes on from what the
 * previous call left until a reset clears it, and views and comparisons show the state after the
 * latest call.
 */
#include "reference_runner.h"

#include <cstring>
#include <memory>

#include "../tests/unit/decompressor/reference_decoder.h"

namespace dezek::fuzz {
namespace {

reference::Decoder& decoder() {
  static const auto instance = std::make_unique<reference::Decoder>();
  return *instance;
}

}  // namespace

void reference_reset() {
  reference::Decoder& ref = decoder();
  std::memset(&ref.state, 0, sizeof ref.state);
  ref.window.fill(0);
  ref.input.fill(0);
}

int reference_decompress(uint32_t unpacked_size, const ReadCallback& read, const WriteCallback& write,
                         bool continue_solid) {
  return decoder().decompress(unpacked_size, read, write, continue_solid);
}

ReferenceView reference_view() {
  const reference::Decoder& ref = decoder();
  // These pointers look into the live decoder, so the next reset or decode changes what they show.
  return {ref.window.data(), ref.input.data(), &ref.state};
}

std::string reference_state_differences(const DecoderState& actual) {
  return reference::state_differences(actual, decoder().state);
}

uint64_t digest_bytes(uint64_t digest, const uint8_t* bytes, std::size_t count) {
  // Splitting the bytes over several calls gives the same digest if each result is passed on;
  // starting from 0, leading zero bytes would leave it 0.
  for (std::size_t i = 0; i < count; ++i) digest = (digest ^ bytes[i]) * 1099511628211ull;
  return digest;
}

}  // namespace dezek::fuzz
