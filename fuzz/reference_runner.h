// The plain reference decoder, for the decompress target's differential
// check.  It lives in a translation unit of its own, built without the
// fuzzer's coverage instrumentation: its code-by-code search would
// otherwise spend most of the fuzzing time in comparison hooks, and its
// coverage says nothing about the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "decompressor/decoder_state.h"
#include "decompressor/decompress.h"

namespace dezek::fuzz {

// The reference decoder's memory, as the checks read it.
struct ReferenceView {
  const uint8_t* window;  // 65536 bytes
  const uint8_t* input;   // the InputBuffer and its 16 spare bytes
  const DecoderState* state;
};

// Zeroes the reference's state, window and InputBuffer, as a fresh
// allocation of the work area is.
void reference_reset();

int reference_decompress(uint32_t unpacked_size, const ReadCallback& read, const WriteCallback& write,
                         bool continue_solid);

ReferenceView reference_view();

// The DecoderState fields in which `actual` differs from the reference's.
std::string reference_state_differences(const DecoderState& actual);

// Folds `count` bytes into a 64-bit FNV-1a digest.  Here, uninstrumented,
// because the outputs compared can run to megabytes per input.
uint64_t digest_bytes(uint64_t digest, const uint8_t* bytes, std::size_t count);

}  // namespace dezek::fuzz
