#include "zekpack/entry_maker.h"

#include <optional>
#include <span>

#include "archive/format.h"

namespace dezek::zekpack {

builder::FileEntry EntryMaker::make(const PlannedEntry& planned, const std::vector<uint8_t>& content) {
  builder::FileEntry entry =
      planned.directory ? builder::directory_entry(planned.name) : file_entry(planned, content);
  entry.file_time = planned.file_time;
  entry.host_os = planned.host_os;
  entry.attributes = planned.attributes;
  return entry;
}

namespace {

// Files from this size on are first tried in samples: five stretches of
// 16 KiB spread over the file, each packed on its own at the fastest
// level.  When none of them shrinks, the file is most likely compressed
// already, and packing all of it would only take time.
constexpr std::size_t SAMPLED_FROM = std::size_t{256} << 10;
constexpr std::size_t SAMPLE_SIZE = std::size_t{16} << 10;
constexpr int SAMPLES = 5;

bool looks_incompressible(const std::vector<uint8_t>& content) {
  if (content.size() < SAMPLED_FROM) return false;
  PackerState scratch;
  const PackOptions fastest = options_for_level(1);
  for (int i = 0; i < SAMPLES; ++i) {
    const std::size_t offset = (content.size() - SAMPLE_SIZE) * static_cast<std::size_t>(i) / (SAMPLES - 1);
    const std::span<const uint8_t> sample(content.data() + offset, SAMPLE_SIZE);
    if (pack(scratch, sample, fastest, false).size() < SAMPLE_SIZE - SAMPLE_SIZE / 64) return false;
  }
  return true;
}

}  // namespace

builder::FileEntry EntryMaker::file_entry(const PlannedEntry& planned, const std::vector<uint8_t>& content) {
  if (policy_.store_only) return builder::stored_file(planned.name, content);
  // Solid: see the header for why the stream starts with a compressed file,
  // and why empty files are compressed ones.
  const bool may_store = !policy_.solid || stream_started_;
  if (content.empty() && !policy_.solid) return builder::stored_file(planned.name, content);
  if (content.size() > MAX_PACK_INPUT) {
    // Within 128 KiB of the largest size an archive holds: too large for
    // the compressor, and such files are seldom worth compressing.
    if (!may_store)
      throw InputError(planned.disk_path + ": too large to be the first file of a solid archive");
    return builder::stored_file(planned.name, content);
  }
  if (may_store && looks_incompressible(content)) return builder::stored_file(planned.name, content);

  // A file that ends up stored leaves the model as it was.
  std::optional<PackerState> saved;
  if (policy_.solid && may_store && !content.empty()) saved = state_;
  builder::FileEntry packed =
      builder::packed_file(planned.name, content, state_, policy_.solid && stream_started_, policy_.pack);
  if (policy_.solid) stream_started_ = true;
  if (may_store && !content.empty() && packed.packed.size() >= content.size()) {
    if (saved) state_ = std::move(*saved);
    return builder::stored_file(planned.name, content);
  }
  return packed;
}

}  // namespace dezek::zekpack
