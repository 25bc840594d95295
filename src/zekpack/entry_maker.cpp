#include "zekpack/entry_maker.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "archive/crc32.h"
#include "archive/format.h"

namespace dezek::zekpack {
namespace {

// Files are read, checked and packed in pieces of this size.
constexpr std::size_t PIECE_SIZE = std::size_t{256} << 10;

// Files from this size on are first tried in samples: five stretches of
// 16 KiB spread over the file, each packed on its own at the fastest
// level.  When none of them shrinks, the file is most likely compressed
// already, and packing all of it would only take time.
constexpr std::size_t SAMPLED_FROM = std::size_t{256} << 10;
constexpr std::size_t SAMPLE_SIZE = std::size_t{16} << 10;
constexpr int SAMPLES = 5;

bool looks_incompressible(const ByteSource& source) {
  if (source.size < SAMPLED_FROM) return false;
  PackerState scratch;
  const PackOptions fastest = options_for_level(1);
  std::vector<uint8_t> sample(SAMPLE_SIZE);
  for (int i = 0; i < SAMPLES; ++i) {
    const uint64_t offset = (source.size - SAMPLE_SIZE) * static_cast<uint64_t>(i) / (SAMPLES - 1);
    // A file that shrank since it was planned is packed, and its end found then.
    if (source.read(offset, sample) != SAMPLE_SIZE) return false;
    if (pack(scratch, sample, fastest, false).size() < SAMPLE_SIZE - SAMPLE_SIZE / 64) return false;
  }
  return true;
}

InputError too_large(const PlannedEntry& planned) {
  return InputError(planned.disk_path + ": too large; an archive can hold files of up to 4 GiB - 1 byte");
}

// Reads the whole source in pieces, handing each to `take` with the last
// one marked; returns the size and CRC-32 of what was read.
struct ReadResult {
  uint64_t size = 0;
  uint32_t crc = 0;
};

ReadResult read_pieces(const PlannedEntry& planned, const ByteSource& source, const EntryPolicy& policy,
                       bool count, const std::function<void(std::span<const uint8_t>, bool last)>& take) {
  std::atomic<uint64_t>* done = count ? policy.bytes_done : nullptr;
  // One piece is held back until the next is read, so that the last one is
  // known as such: a file of one piece goes to the packer whole.  The
  // buffers are kept for the thread's next file: fresh ones would cost
  // more than reading and packing a small file.
  thread_local std::vector<uint8_t> held(PIECE_SIZE);
  thread_local std::vector<uint8_t> next(PIECE_SIZE);
  ReadResult result;
  uint32_t crc = CRC32_PRESET;
  std::size_t held_size = source.read(0, held);
  for (;;) {
    result.size += held_size;
    if (result.size > MAX_FILE_SIZE) throw too_large(planned);
    crc = crc32_update(crc, held.data(), held_size);
    if (done != nullptr) *done += held_size;
    if (policy.cancelled != nullptr && policy.cancelled->load()) throw EntryCancelled{};
    const std::size_t next_size = held_size == 0 ? 0 : source.read(result.size, next);
    take(std::span<const uint8_t>(held.data(), held_size), next_size == 0);
    if (next_size == 0) break;
    std::swap(held, next);
    held_size = next_size;
  }
  result.crc = ~crc;
  return result;
}

Entry header_for(const PlannedEntry& planned, const ReadResult& read, uint8_t method) {
  Entry entry;
  entry.name = planned.name;
  entry.unpacked_size = static_cast<uint32_t>(read.size);
  entry.file_crc = read.crc;
  entry.method = method;
  return entry;
}

}  // namespace

ByteSource memory_source(std::span<const uint8_t> content) {
  ByteSource source;
  source.size = content.size();
  source.read = [content](uint64_t offset, std::span<uint8_t> into) -> std::size_t {
    if (offset >= content.size()) return 0;
    const std::size_t n =
        std::min<std::size_t>(into.size(), content.size() - static_cast<std::size_t>(offset));
    std::memcpy(into.data(), content.data() + offset, n);
    return n;
  };
  return source;
}

MadeEntry EntryMaker::make_from(const PlannedEntry& planned, const ByteSource& source) {
  MadeEntry made;
  if (planned.directory) {
    made.entry = folder_entry(planned.name);
  } else {
    made = file_entry(planned, source);
  }
  made.entry.file_time = planned.file_time;
  made.entry.host_os = planned.host_os;
  made.entry.attributes = planned.attributes;
  return made;
}

Entry EntryMaker::make(const PlannedEntry& planned, const std::vector<uint8_t>& content) {
  MadeEntry made = make_from(planned, memory_source(content));
  made.entry.packed = made.data.bytes();
  return std::move(made.entry);
}

MadeEntry EntryMaker::stored(const PlannedEntry& planned, const ByteSource& source, bool count) {
  MadeEntry made;
  made.data = SpillBuffer(policy_.memory_limit);
  const ReadResult read = read_pieces(planned, source, policy_, count,
                                      [&](std::span<const uint8_t> piece, bool) { made.data.append(piece); });
  made.entry = header_for(planned, read, METHOD_STORED);
  return made;
}

MadeEntry EntryMaker::file_entry(const PlannedEntry& planned, const ByteSource& source) {
  if (policy_.store_only) return stored(planned, source, true);
  // Solid: see the header for why the stream starts with a compressed file,
  // and why empty files are compressed ones.
  const bool may_store = !policy_.solid || stream_started_;
  if (source.size == 0 && !policy_.solid) return stored(planned, source, true);
  if (source.size > MAX_PACK_INPUT) {
    // Within 128 KiB of the largest size an archive holds: such files are
    // seldom worth compressing.
    if (!may_store)
      throw InputError(planned.disk_path + ": too large to be the first file of a solid archive");
    return stored(planned, source, true);
  }
  if (may_store && looks_incompressible(source)) return stored(planned, source, true);

  // A file that ends up stored leaves the model as it was.
  std::optional<PackerState> saved;
  if (policy_.solid && may_store) saved = state_;
  MadeEntry made;
  made.data = SpillBuffer(policy_.memory_limit);
  std::vector<uint8_t> out;
  {
    PackStream stream(state_, policy_.pack, policy_.solid && stream_started_);
    const ReadResult read =
        read_pieces(planned, source, policy_, true, [&](std::span<const uint8_t> piece, bool last) {
          if (last) {
            stream.finish(piece, out);
          } else {
            stream.feed(piece, out);
          }
          made.data.append(out);
          out.clear();
        });
    made.entry = header_for(planned, read, METHOD_PACKED);
  }
  if (policy_.solid) stream_started_ = true;
  const uint64_t size = made.entry.unpacked_size;
  if (may_store && size > 0 && made.data.size() >= size) {
    if (saved) state_ = std::move(*saved);
    const uint32_t crc = made.entry.file_crc;
    made = stored(planned, source, false);
    if (made.entry.unpacked_size != size || made.entry.file_crc != crc)
      throw InputError(planned.disk_path + ": changed while it was read");
  }
  return made;
}

}  // namespace dezek::zekpack
