// Threads that unpack whole files of a plain (not solid) archive from
// memory, each with a decoder work area of its own.
//
// The thread that walks the archive reads a file's packed data, hands it
// over as a job, and later takes the job back in archive order with
// finish(): by then a worker has unpacked it, or it is unpacked there and
// then (which also makes a run whose threads could not be started, or
// could not get their work areas, still come to its end).  Nothing here
// touches the archive, the disk or the events.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/headers.h"
#include "archive/unpack.h"

namespace dezek {

struct UnpackJob {
  FileHeader file;
  // The packed data: the first file.packed_size bytes (the buffer may be
  // larger: buffers are used again for later files).
  std::vector<uint8_t> packed;
  // Whether the output is wanted, or only the verdict (a test).
  bool keep_output = true;
  // Set by the thread that unpacks it.
  std::vector<uint8_t> unpacked;  // a compressed file's output, its first unpacked_bytes bytes
  std::size_t unpacked_bytes = 0;
  bool ok = false;             // came out whole, matching its CRC-32
  bool out_of_memory = false;  // the output could not be held

  // What unpacking gave, to be written out.
  const uint8_t* output() const;
  std::size_t output_size() const;

 private:
  friend class UnpackWorkers;
  enum class State { queued, taken, done } state_ = State::queued;
};

class UnpackWorkers {
 public:
  // Up to `threads` workers, started as jobs come.  The thread that calls
  // finish() works too while it waits: `threads` can be one fewer than the
  // threads wanted in all.
  explicit UnpackWorkers(unsigned threads) : limit_(threads) {}
  UnpackWorkers(const UnpackWorkers&) = delete;
  UnpackWorkers& operator=(const UnpackWorkers&) = delete;
  // Jobs still queued are left undone; the workers finish the ones they hold and stop.
  ~UnpackWorkers();

  // The job stays the caller's, and alive until finish() has returned.
  void submit(UnpackJob& job);
  // Whether the job is unpacked already.
  bool done(const UnpackJob& job);
  // Returns once the job is unpacked; one no worker has taken yet is
  // unpacked here, with `unpacker`, and so are others queued while a
  // worker has it.
  void finish(UnpackJob& job, Unpacker& unpacker);

 private:
  void work();

  unsigned limit_;
  std::mutex lock_;
  std::condition_variable queued_;  // a job came, or the workers are to stop
  std::condition_variable done_;    // a job was unpacked
  std::deque<UnpackJob*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace dezek
