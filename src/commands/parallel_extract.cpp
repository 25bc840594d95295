#include "commands/parallel_extract.h"

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "archive/format.h"
#include "archive/recovery.h"
#include "commands/unpack_workers.h"
#include "platform/files.h"

namespace dezek {
namespace {

// A file is unpacked in memory when its packed and unpacked sizes together
// are at most this; larger ones are done on this thread, streamed.  Nearly
// every file of a tree is far smaller.
constexpr std::size_t LARGEST_JOB = std::size_t{1} << 20;
// Bytes of files (packed and unpacked) waiting, per thread, and entries
// waiting, per thread: enough to keep every worker busy while the oldest
// file is written out.
constexpr std::size_t BYTES_PER_THREAD = std::size_t{2} << 20;
constexpr std::size_t ENTRIES_PER_THREAD = 64;
// Read packed data in pieces read_packed can take.
constexpr std::size_t READ_PIECE = 0x8000;

// An entry, or something the walk told, waiting its turn.
struct Waiting {
  std::function<void()> tell;      // what the walk told, told on
  bool folder = false;             // a folder entry, of `file` (the job's header) at `out`
  std::unique_ptr<UnpackJob> job;  // a file, unpacked in memory
  FileHeader folder_file;
  OutputName out;
  std::optional<FileIdentity> volume;  // the volume the file is in, never to be replaced
  std::size_t bytes = 0;               // memory it holds
};

}  // namespace

class ParallelExtract::Pipeline final : public ArchiveEvents {
 public:
  Pipeline(ExtractRun& run, unsigned threads)
      : run_(run),
        budget_(BYTES_PER_THREAD * threads),
        most_waiting_(ENTRIES_PER_THREAD * threads),
        workers_(threads - 1) {}

  // --- What the walk tells: told on at once when nothing waits, else queued.
  void main_header_broken() override {
    hold([this] { run_.events.main_header_broken(); });
  }
  void file_header_broken(const std::string& stored_name) override {
    hold([this, stored_name] { run_.events.file_header_broken(stored_name); });
  }
  bool volume_needed(const std::string& name) override {
    // A question is asked with everything before it done, and its answer
    // decides what follows.
    drain();
    return run_.events.volume_needed(name);
  }
  void volume_opened(const std::string& name) override {
    hold([this, name] { run_.events.volume_opened(name); });
  }
  void file_continues(const FileHeader& piece) override {
    hold([this, piece] { run_.events.file_continues(piece); });
  }
  void block_passed(uint8_t type, int64_t offset, int64_t end, const uint8_t* header) override {
    std::array<uint8_t, FILE_HEADER_FIXED_SIZE> copy{};
    std::memcpy(copy.data(), header, copy.size());
    hold([this, type, offset, end, copy] { run_.events.block_passed(type, offset, end, copy.data()); });
  }
  void damage_found(const DamageReport& damage) override {
    hold([this, damage] { run_.events.damage_found(damage); });
  }

  void extract_files() {
    ArchiveWalk& walk = run_.walk;
    try {
      while (next_file(walk)) {
        if (!take(walk.file)) {
          commit_ready();
          continue;
        }
        drain();
        extract_entry(run_, taken_);
      }
      drain();
    } catch (const EngineError&) {
      // What came before the failure is done, as it would have been on one
      // thread; a failure in doing it is the run's instead.
      drain();
      throw;
    }
  }

 private:
  // Deals with the walk's current entry ahead of its turn when it can.
  // True when it is left to extract_entry (with taken_ saying whether it is
  // selected), after everything queued is done.
  bool take(const FileHeader& file) {
    ArchiveWalk& walk = run_.walk;
    const ExtractRequest& request = run_.request;
    if (walk.cursor.solid || walk.main_header_broken) {
      taken_ = selected(run_, file);
      return true;
    }
    if (!(taken_ = selected(run_, file)) || (file.flags & FILE_FLAG_FROM_PREV)) {
      pass_data(walk);
      return false;
    }
    if (file.unpack_version != UNPACK_VERSION || (file.flags & FILE_FLAG_ENCRYPTED)) return true;

    OutputName out;
    if (!request.test_only) out = output_name(request.destination, file.name, request.full_paths);
    if (is_folder(file)) {
      Waiting folder;
      folder.folder = true;
      folder.folder_file = file;
      folder.out = std::move(out);
      queue(std::move(folder));
      pass_data(walk);
      return false;
    }

    const ArchiveCursor& cursor = walk.cursor;
    const std::size_t bytes = std::size_t{file.packed_size} + file.unpacked_size;
    if ((file.flags & FILE_FLAG_TO_NEXT) || cursor.size < 0 || cursor.next_header_pos > cursor.size ||
        bytes > LARGEST_JOB)
      return true;
    auto job = read_job(file);
    if (!job) return true;

    Waiting waiting;
    waiting.job = std::move(job);
    waiting.out = std::move(out);
    if (!request.test_only) {
      if (cursor.volume != volume_index_ || !volume_known_) {
        volume_ = identity_of(cursor.archive_file);
        volume_index_ = cursor.volume;
        volume_known_ = true;
      }
      waiting.volume = volume_;
    }
    waiting.bytes = waiting.job->packed.size() + waiting.job->unpacked.size();
    UnpackJob& handed = *waiting.job;
    queue(std::move(waiting));
    workers_.submit(handed);
    return false;
  }

  // The current file's packed data, read whole; nothing, with the walk
  // back at the start of the data, when that cannot be done as it would be
  // while unpacking (or, read tolerantly, when a header might be found
  // inside the data, should it turn out damaged).
  std::unique_ptr<UnpackJob> read_job(const FileHeader& file) {
    ArchiveWalk& walk = run_.walk;
    const int64_t data_start = walk.cursor.next_header_pos - file.packed_size;
    auto job = std::make_unique<UnpackJob>();
    job->file = file;
    const std::size_t size = file.packed_size;
    const std::size_t peek = walk.tolerant ? FILE_HEADER_FIXED_SIZE : 0;
    job->packed = buffer_for(size + peek);
    job->keep_output = !run_.request.test_only;
    if (job->keep_output && file.method != METHOD_STORED) job->unpacked = buffer_for(file.unpacked_size);
    begin_data(walk);
    bool whole = true;
    for (std::size_t at = 0; at < size && whole;) {
      const auto piece = static_cast<uint16_t>(std::min(READ_PIECE, size - at));
      whole = read_packed(walk, job->packed.data() + at, piece) == piece;
      at += piece;
    }
    if (whole && walk.tolerant) {
      const long got = read_bytes(walk.cursor.archive_file, job->packed.data() + size, peek);
      whole = got >= 0 &&
              !header_may_start_inside(job->packed.data(), size, size + static_cast<std::size_t>(got));
    }
    if (!whole) {
      give_back(std::move(job->packed));
      give_back(std::move(job->unpacked));
      walk.data_cut = false;
      if (!seek_to(walk.cursor.archive_file, data_start)) fail(Failure::read_error);
      return nullptr;
    }
    pass_data(walk);
    return job;
  }

  // A buffer of at least `size` bytes (not cleared): the smallest spare
  // one that is large enough, else a new one.  Buffers are used again
  // rather than freed, since fresh memory costs a page fault per page.
  std::vector<uint8_t> buffer_for(std::size_t size) {
    std::size_t best = spare_.size();
    for (std::size_t i = 0; i < spare_.size(); ++i) {
      if (spare_[i].size() >= size && (best == spare_.size() || spare_[i].size() < spare_[best].size()))
        best = i;
    }
    if (best == spare_.size()) return std::vector<uint8_t>(size);
    std::vector<uint8_t> buffer = std::move(spare_[best]);
    spare_[best] = std::move(spare_.back());
    spare_.pop_back();
    spare_bytes_ -= buffer.size();
    return buffer;
  }

  // Keeps a buffer for later files, while the spare ones stay within the budget.
  void give_back(std::vector<uint8_t>&& buffer) {
    if (buffer.empty() || spare_bytes_ + buffer.size() > budget_) return;
    spare_bytes_ += buffer.size();
    spare_.push_back(std::move(buffer));
  }

  void hold(std::function<void()> tell) {
    if (waiting_.empty()) {
      tell();
      return;
    }
    Waiting told;
    told.tell = std::move(tell);
    queue(std::move(told));
  }

  void queue(Waiting item) {
    while (!waiting_.empty() && (waiting_.size() >= most_waiting_ || held_ + item.bytes > budget_))
      commit_front();
    held_ += item.bytes;
    waiting_.push_back(std::move(item));
  }

  // Does what waits at the front and is ready, without waiting.
  void commit_ready() {
    while (!failed_ && !waiting_.empty() && (!waiting_.front().job || workers_.done(*waiting_.front().job)))
      commit_front();
  }

  void drain() {
    while (!failed_ && !waiting_.empty()) commit_front();
  }

  void commit_front() {
    Waiting item = std::move(waiting_.front());
    waiting_.pop_front();
    held_ -= item.bytes;
    try {
      commit(item);
      if (item.job) {
        give_back(std::move(item.job->packed));
        give_back(std::move(item.job->unpacked));
      }
    } catch (...) {
      // The run ends here: nothing after it happens.  What still waits is
      // dropped with the pipeline, once the workers have let go of it.
      failed_ = true;
      throw;
    }
  }

  void commit(Waiting& item) {
    if (item.tell) {
      item.tell();
      return;
    }
    if (item.folder) {
      handle_folder(run_, item.folder_file, item.out, false);
      return;
    }
    UnpackJob& job = *item.job;
    workers_.finish(job, run_.unpacker);
    if (job.out_of_memory) fail(Failure::no_memory);
    const FileHeader& file = job.file;
    const ExtractRequest& request = run_.request;
    if (!request.test_only) {
      if (!item.out.refused) reading_archive(run_.disk, item.volume);
      if (!open_output(run_, file, item.out)) return;
    }
    ++run_.outcome.files;
    run_.events.file_started(file, request.test_only ? FileAction::testing : FileAction::extracting,
                             item.out.path);
    if (!request.test_only && !write_file(run_.output_fd, job.output(), job.output_size()))
      fail(Failure::write_error);
    const bool header_doubtful = request.tolerant && file.broken;
    const bool ok = job.ok && (!header_doubtful || sizes_agree(file));
    run_.events.file_checked(file, ok);
    if (!ok) record_problem(run_, Problem::crc_failed);
    if (!request.test_only) close_output(run_, file, item.out, ok);
  }

  ExtractRun& run_;
  const std::size_t budget_;
  const std::size_t most_waiting_;
  std::deque<Waiting> waiting_;              // in archive order
  std::size_t held_ = 0;                     // bytes the waiting files hold
  std::vector<std::vector<uint8_t>> spare_;  // buffers of files done, for later ones
  std::size_t spare_bytes_ = 0;
  bool taken_ = false;   // the current entry is selected
  bool failed_ = false;  // a failure ended the run
  std::optional<FileIdentity> volume_;
  std::size_t volume_index_ = 0;
  bool volume_known_ = false;
  // Last, so that it is gone (its threads stopped) before the jobs are.
  UnpackWorkers workers_;
};

ParallelExtract::ParallelExtract(ExtractRun& run, unsigned threads)
    : pipeline_(std::make_unique<Pipeline>(run, threads)) {}

ParallelExtract::~ParallelExtract() = default;

ArchiveEvents& ParallelExtract::walk_events() { return *pipeline_; }

void ParallelExtract::extract_files() { pipeline_->extract_files(); }

}  // namespace dezek
