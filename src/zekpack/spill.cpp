/*
 * Collects bytes in memory up to limit_, then moves them to a temporary file and appends there
 * until clear. Reads take an offset and count and work the same for both places. Failures surface
 * as OutputError.
 */
#include "zekpack/spill.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "zekpack/output_set.h"

namespace dezek::zekpack {
namespace {

OutputError spill_error(const char* what) {
  return OutputError(std::string("temporary file: ") + what + ": " + std::strerror(errno));
}

void write_all(int fd, std::span<const uint8_t> bytes) {
  // write may accept only part: if 60 of 100 bytes go out, the loop continues with the other 40.
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throw spill_error("write");
    }
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
}

}  // namespace

// size_ reads memory_, not the moved-from argument, so memory_ must be declared before it.
SpillBuffer::SpillBuffer(std::vector<uint8_t> bytes) : memory_(std::move(bytes)), size_(memory_.size()) {}

void SpillBuffer::append(std::span<const uint8_t> bytes) {
  if (!file_ && memory_.size() + bytes.size() <= limit_) {
    memory_.insert(memory_.end(), bytes.begin(), bytes.end());
    size_ += bytes.size();
    return;
  }
  if (!file_) {
    // tmpfile() honours no folder of ours, but it is unnamed from the
    // start: nothing is left behind whatever ends the run.
    file_.reset(std::tmpfile());
    if (!file_) throw spill_error("create");
    // The earlier bytes go first, so file offsets equal buffer offsets.
    write_all(::fileno(file_.get()), memory_);
    // Swapping frees the storage; clear() would keep the capacity.
    std::vector<uint8_t>().swap(memory_);
  }
  write_all(::fileno(file_.get()), bytes);
  size_ += bytes.size();
}

void SpillBuffer::clear() {
  std::vector<uint8_t>().swap(memory_);
  file_.reset();
  size_ = 0;
}

void SpillBuffer::read(uint64_t offset, uint64_t count,
                       const std::function<void(std::span<const uint8_t>)>& sink) const {
  // The range must lie within size_. The sink must not keep the span, since pieces from a file
  // reuse one buffer.
  if (!file_) {
    sink(std::span<const uint8_t>(memory_).subspan(static_cast<std::size_t>(offset),
                                                   static_cast<std::size_t>(count)));
    return;
  }
  std::vector<uint8_t> piece(std::min<uint64_t>(count, uint64_t{1} << 18));
  while (count > 0) {
    const auto want = static_cast<std::size_t>(std::min<uint64_t>(count, piece.size()));
    // pread leaves the file position alone, so a later append still lands at the end.
    const ssize_t got = ::pread(::fileno(file_.get()), piece.data(), want, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // End of file sets no errno, so one is supplied for the message.
      if (got == 0) errno = EIO;
      throw spill_error("read");
    }
    const auto n = static_cast<std::size_t>(got);
    sink(std::span<const uint8_t>(piece.data(), n));
    offset += n;
    count -= n;
  }
}

std::vector<uint8_t> SpillBuffer::bytes() const {
  std::vector<uint8_t> all;
  all.reserve(static_cast<std::size_t>(size_));
  read(0, size_, [&](std::span<const uint8_t> piece) { all.insert(all.end(), piece.begin(), piece.end()); });
  return all;
}

}  // namespace dezek::zekpack
