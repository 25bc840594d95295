// dezek::Archive: the walk that extraction uses, driven one entry at a time,
// with each entry's data pulled through the decoder in steps of a window.
#include <algorithm>
#include <cstring>

#include "archive/crc32.h"
#include "archive/format.h"
#include "archive/unpack.h"
#include "archive/walk.h"
#include "decompressor/decoder.h"
#include "library/errors.h"
#include "library/input.h"

namespace dezek {

struct Archive::State final : ArchiveEvents {
  enum class Data { none, waiting, reading, done };

  OpenOptions options;
  CodePage page;
  ArchiveWalk walk;
  Unpacker unpacker;
  Entry entry;
  bool failed = false;

  // The current entry's data.
  Data data = Data::none;
  bool ok = false;
  uint32_t crc = CRC32_PRESET;
  uint64_t produced = 0;  // bytes of the entry's data so far, to be its size
  FileSteps steps;
  std::vector<uint8_t> pending;  // decoded and not yet read
  std::size_t pending_at = 0;
  ReadCallback read_packed_data = [this](uint8_t* buffer, uint16_t count) {
    return read_packed(walk, buffer, count);
  };
  WriteCallback take_decoded = [this](const uint8_t* buffer, uint16_t count) {
    pending.insert(pending.end(), buffer, buffer + count);
    crc = crc32_update(crc, buffer, count);
    produced += count;
    return int{count};
  };

  bool volume_needed(const std::string& name) override {
    return options.on_volume_needed && options.on_volume_needed(name);
  }
  // The entry's data runs on into the volume just opened: its totals
  // take in the piece there.
  void damage_found(const DamageReport& damage) override {
    if (options.on_damage) options.on_damage(damage_of(damage, &page));
  }
  void file_continues(const FileHeader& piece) override {
    if (data != Data::none) add_piece(entry, piece);
  }

  bool stored() const { return walk.file.method == METHOD_STORED; }

  void begin_reading() {
    begin_data(walk);
    crc = CRC32_PRESET;
    produced = 0;
    pending.clear();
    pending_at = 0;
    if (!stored()) {
      begin_file_steps(steps, unpacker.work, walk.file.unpacked_size, read_packed_data, take_decoded,
                       unpacker.continue_solid);
      if (walk.cursor.solid) unpacker.continue_solid = true;
    }
    data = Data::reading;
  }

  void end_reading(bool sound) {
    // The header read last is that of the file's last piece: its check
    // covers the whole file.  The entry's size is its first piece's, the
    // whole file's; a file that came out shorter or longer is not whole,
    // whatever its check value says.
    ok = sound && produced == entry.size && (crc ^ 0xFFFFFFFFu) == walk.file.file_crc;
    // A header used as read though its check failed must agree with itself
    // too (see sizes_agree).
    if (ok && walk.tolerant && !entry.header_intact && !entry.split) {
      FileHeader first = walk.file;
      first.method = entry.method;
      first.packed_size = static_cast<uint32_t>(entry.packed_size);
      first.unpacked_size = entry.size;
      ok = sizes_agree(first);
    }
    data = Data::done;
    pass_data(walk);
  }

  std::size_t read_some(uint8_t* buffer, std::size_t size) {
    for (;;) {
      if (pending_at < pending.size()) {
        const std::size_t n = std::min(size, pending.size() - pending_at);
        std::memcpy(buffer, pending.data() + pending_at, n);
        pending_at += n;
        return n;
      }
      if (stored()) {
        const int got = read_packed(walk, buffer, static_cast<uint16_t>(std::min<std::size_t>(size, 0xFFFF)));
        if (got < 0) fail(Failure::read_error);
        if (got == 0) {
          end_reading(true);
          return 0;
        }
        crc = crc32_update(crc, buffer, static_cast<std::size_t>(got));
        produced += static_cast<uint64_t>(got);
        return static_cast<std::size_t>(got);
      }
      pending.clear();
      pending_at = 0;
      const int result = decode_step(steps);
      if (result == DECODE_FAILED) fail(Failure::read_error);
      if (result != DECODE_MORE && pending.empty()) {
        end_reading(result == DECODE_OK);
        return 0;
      }
    }
  }

  // Leaves the current entry: its data is passed over, or, in a solid
  // archive, unpacked for the sake of the entries after it.
  void leave_entry() {
    if (data == Data::none || data == Data::done) return;
    const FileHeader& file = walk.file;
    // A file left part way through its steps is decoded to its end all the
    // same: the decoder learns how much of its window the file used only
    // there, and the next fresh start relies on that.
    const bool decoding = data == Data::reading && !stored();
    if ((!walk.cursor.solid || is_folder(file)) && !decoding) {
      data = Data::done;
      pass_data(walk);
      return;
    }
    if (file.flags & FILE_FLAG_ENCRYPTED) fail(Failure::encrypted_in_solid);
    if (data == Data::waiting) begin_reading();
    // The stored-file copy buffer is free while an entry is pulled.
    std::vector<uint8_t>& dropped = unpacker.copy_buffer;
    while (read_some(dropped.data(), dropped.size()) != 0) {
    }
  }

  const Entry* next_entry() {
    leave_entry();
    data = Data::none;
    for (;;) {
      if (!next_file(walk)) return nullptr;
      // The later pieces of a file passed over in the volume before.
      if (walk.file.flags & FILE_FLAG_FROM_PREV) {
        pass_data(walk);
        continue;
      }
      entry = entry_of(walk.file, &page);
      data = Data::waiting;
      return &entry;
    }
  }

  const Entry* find_entry(const std::string& path) {
    const std::string wanted = slash_path(path);
    while (const Entry* found = next_entry()) {
      if (found->path == wanted || slash_path(found->name) == wanted ||
          slash_path(found->stored_name) == wanted)
        return found;
    }
    return nullptr;
  }

  std::size_t read(void* buffer, std::size_t size) {
    if (data == Data::none || !entry.readable()) throw_error(ErrorCode::no_data);
    if (data == Data::done) return 0;
    if (entry.folder) {
      ok = true;
      data = Data::done;
      pass_data(walk);
      return 0;
    }
    if (data == Data::waiting) begin_reading();
    if (size == 0) return 0;
    return read_some(static_cast<uint8_t*>(buffer), size);
  }
};

namespace {

// Runs `step` on the archive's state: an engine failure becomes an Error,
// after which the archive is used up.
template <typename StatePointer, typename Step>
auto guarded(const StatePointer& state, Step step) -> decltype(step()) {
  if (!state || state->failed) throw_error(ErrorCode::used_up);
  try {
    return step();
  } catch (const EngineError& error) {
    state->failed = true;
    throw_failure(error.failure, state->walk.archive_name, error.system_error, error.offset);
  }
}

}  // namespace

Archive::Archive(const Input& input, OpenOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  guarded(state_, [&] {
    state_->page = code_page_or_throw(state_->options.code_page);
    state_->walk.tolerant = state_->options.tolerate_damage;
    state_->walk.strict = !state_->options.tolerate_damage;
    start_unpacker(state_->unpacker);
    state_->walk.open_file = InputAccess::opener(input);
    open_archive(state_->walk, input.name(), *state_);
  });
}

Archive::~Archive() = default;
Archive::Archive(Archive&&) noexcept = default;
Archive& Archive::operator=(Archive&&) noexcept = default;

bool Archive::solid() const { return state_ && state_->walk.cursor.solid; }

const Entry* Archive::next() {
  return guarded(state_, [&] { return state_->next_entry(); });
}

const Entry* Archive::find(const std::string& path) {
  return guarded(state_, [&] { return state_->find_entry(path); });
}

std::size_t Archive::read(void* buffer, std::size_t size) {
  return guarded(state_, [&] { return state_->read(buffer, size); });
}

bool Archive::data_ok() const { return state_ && state_->data == State::Data::done && state_->ok; }

}  // namespace dezek
