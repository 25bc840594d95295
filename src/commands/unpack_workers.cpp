/*
 * Runs decoding jobs on a pool of threads that share one queue of pointers, with the submitting
 * thread helping out. A job's state moves from queued to taken to done, and each move is made
 * under lock_, together with any change to the queue, while the decoding itself runs unlocked.
 * Whoever marks a job taken alone touches its buffers until it is marked done. submit() must come
 * before finish() for the same job, since finish() relies on the state submit() sets.
 */
#include "commands/unpack_workers.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "archive/failure.h"
#include "archive/format.h"

namespace dezek {
namespace {

void unpack_job(UnpackJob& job, Unpacker& unpacker) {
  try {
    job.unpacked_bytes = 0;
    // Stored data is its own output, which output() hands out straight from `packed`, so it is
    // only checked here.
    if (job.file.method == METHOD_STORED || !job.keep_output) {
      job.ok = unpack_in_memory(job.file, job.packed.data(), unpacker, {});
      return;
    }
    // The buffer is written over, never cleared: only growth costs.
    job.ok = unpack_in_memory(job.file, job.packed.data(), unpacker,
                              [&job](const uint8_t* data, std::size_t length) {
                                // With 300 bytes written and a buffer of 350, a piece of 100 grows
                                // it to 400; a later piece starts at 400.
                                const std::size_t end = job.unpacked_bytes + length;
                                if (end > job.unpacked.size()) job.unpacked.resize(end);
                                std::copy_n(data, length, job.unpacked.data() + job.unpacked_bytes);
                                job.unpacked_bytes = end;
                                return true;
                              });
  } catch (const std::bad_alloc&) {
    // An exception leaving a worker's thread would end the whole program, so it becomes a flag on
    // the job.
    job.out_of_memory = true;
  }
}

}  // namespace

const uint8_t* UnpackJob::output() const {
  return file.method == METHOD_STORED ? packed.data() : unpacked.data();
}

std::size_t UnpackJob::output_size() const {
  return file.method == METHOD_STORED ? static_cast<std::size_t>(file.packed_size) : unpacked_bytes;
}

UnpackWorkers::~UnpackWorkers() {
  {
    const std::lock_guard held(lock_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void UnpackWorkers::submit(UnpackJob& job) {
  {
    const std::lock_guard held(lock_);
    job.state_ = UnpackJob::State::queued;
    queue_.push_back(&job);
  }
  queued_.notify_one();
  // A worker more while there is work waiting for one.  A thread the
  // system refuses is done without: finish() does the job itself.
  if (threads_.size() < limit_) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Lowering the limit to the threads already running keeps later calls from trying again.
      limit_ = static_cast<unsigned>(threads_.size());
    }
  }
}

bool UnpackWorkers::done(const UnpackJob& job) {
  const std::lock_guard held(lock_);
  return job.state_ == UnpackJob::State::done;
}

void UnpackWorkers::finish(UnpackJob& job, Unpacker& unpacker) {
  std::unique_lock held(lock_);
  if (job.state_ == UnpackJob::State::queued) {
    // A job in state queued is always in the queue, so the search finds it.
    queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
    job.state_ = UnpackJob::State::taken;
    held.unlock();
    unpack_job(job, unpacker);
    held.lock();
    job.state_ = UnpackJob::State::done;
    return;
  }
  // While a worker has it, this thread is one more worker: it takes the
  // oldest job still queued.
  while (job.state_ != UnpackJob::State::done) {
    if (queue_.empty()) {
      // The wake-up may be for another job, hence the loop tests the state again.
      done_.wait(held);
      continue;
    }
    UnpackJob& other = *queue_.front();
    queue_.pop_front();
    other.state_ = UnpackJob::State::taken;
    held.unlock();
    unpack_job(other, unpacker);
    held.lock();
    other.state_ = UnpackJob::State::done;
    done_.notify_all();
  }
}

void UnpackWorkers::work() {
  Unpacker unpacker;
  try {
    start_unpacker(unpacker);
  } catch (const EngineError&) {
    // The ended thread stays in threads_: it counts towards the limit and is still joined.
    return;  // no work area: the others, or finish(), do the jobs
  } catch (const std::bad_alloc&) {
    return;
  }
  std::unique_lock held(lock_);
  for (;;) {
    // The condition is tested before sleeping, so a job queued before this thread started is not
    // missed.
    queued_.wait(held, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    UnpackJob& job = *queue_.front();
    queue_.pop_front();
    job.state_ = UnpackJob::State::taken;
    held.unlock();
    unpack_job(job, unpacker);
    held.lock();
    job.state_ = UnpackJob::State::done;
    done_.notify_all();
  }
}

}  // namespace dezek
