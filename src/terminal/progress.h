// The progress line of a long run: bytes read of all there are, the rate
// and the time left, redrawn in place on standard error a few times a
// second once the run has taken a second.  Shown only when asked for (a
// terminal, not --quiet); otherwise nothing is drawn and no thread runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace dezek {

// "12.3 MB of 210.0 MB  5%  21.4 MB/s  0:09 left", without the line's
// control bytes.  `seconds` is the time taken so far.
std::string progress_text(uint64_t done, uint64_t total, double seconds);

class ProgressLine {
 public:
  // Counts in `done` (bytes read so far, by any thread) of `total`.
  ProgressLine(std::ostream& terminal, bool shown, const std::atomic<uint64_t>& done, uint64_t total);
  ~ProgressLine();  // erases the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Runs `print` (which writes to another stream on the same terminal,
  // perhaps) with the line erased; it is drawn again on the next tick.
  void around(const std::function<void()>& print);

 private:
  void run();
  void erase();

  std::ostream& terminal_;
  const std::atomic<uint64_t>& done_;
  uint64_t total_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool drawn_ = false;
  std::thread thread_;
};

}  // namespace dezek
