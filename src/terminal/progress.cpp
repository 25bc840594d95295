/*
 * Redraws one status line from a thread of its own, reading an atomic byte count. Between drawings
 * the thread waits with the mutex released, and around() uses that gap to erase the line and
 * print; the next drawing brings it back. The destructor raises the stop flag, joins the thread
 * and then erases.
 */
#include "terminal/progress.h"

#include <algorithm>
#include <cstdio>

namespace dezek {
namespace {

// Shown from this time on: a shorter run is over before a line would help.
constexpr auto FIRST_DRAW = std::chrono::seconds(1);
constexpr auto REDRAW = std::chrono::milliseconds(250);

std::string megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

}  // namespace

std::string progress_text(uint64_t done, uint64_t total, double seconds) {
  // Keeps the unsigned total - done below from wrapping and the percentage at 100 or less.
  done = std::min(done, total);
  std::string text = megabytes(done) + " of " + megabytes(total);
  char more[64];
  std::snprintf(more, sizeof more, "  %3d%%", total == 0 ? 100 : static_cast<int>(done * 100 / total));
  text += more;
  if (seconds > 0 && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    // 25 MB of 100 MB after 10 s is 2.5 MB/s, so 75 MB take 30 s, shown as 0:30; the 0.5 rounds to
    // the nearest second.
    const auto left = static_cast<long long>(static_cast<double>(total - done) / rate + 0.5);
    std::snprintf(more, sizeof more, "  %.1f MB/s  %lld:%02lld left", rate / 1e6, left / 60, left % 60);
    text += more;
  }
  return text;
}

ProgressLine::ProgressLine(std::ostream& terminal, bool shown, const std::atomic<uint64_t>& done,
                           uint64_t total)
    : terminal_(terminal), done_(done), total_(total) {
  if (shown) thread_ = std::thread([this] { run(); });
}

ProgressLine::~ProgressLine() {
  if (!thread_.joinable()) return;
  {
    // Under the mutex, the flag cannot change between the thread's test of it and its wait, which
    // would miss the notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  erase();
}

void ProgressLine::run() {
  std::unique_lock lock(mutex_);
  if (wake_.wait_until(lock, start_ + FIRST_DRAW, [this] { return stopping_; })) return;
  do {
    const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start_;
    // Carriage return, the text, and erase to the end of the line.
    terminal_ << '\r' << progress_text(done_.load(), total_, taken.count()) << "\x1b[K" << std::flush;
    drawn_ = true;
  } while (!wake_.wait_for(lock, REDRAW, [this] { return stopping_; }));
}

void ProgressLine::erase() {
  if (!drawn_) return;
  terminal_ << "\r\x1b[K" << std::flush;
  drawn_ = false;
}

void ProgressLine::around(const std::function<void()>& print) {
  if (!thread_.joinable()) {
    print();
    return;
  }
  // Held until print returns, so no redraw lands inside its output.
  std::lock_guard lock(mutex_);
  erase();
  print();
}

}  // namespace dezek
