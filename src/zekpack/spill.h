// The data of one entry while it waits to be written: in memory up to a
// limit, and from there on in an unnamed temporary file, so that an entry
// of any size, or many entries packed ahead by several threads, cost a
// bounded amount of memory.  The file goes away when the buffer does, also
// when the run fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace dezek::zekpack {

class SpillBuffer {
 public:
  // No limit: everything stays in memory.
  SpillBuffer() = default;
  explicit SpillBuffer(std::size_t memory_limit) : limit_(memory_limit) {}
  // Takes `bytes` as the whole content, in memory.
  explicit SpillBuffer(std::vector<uint8_t> bytes);

  // Throws OutputError when the temporary file cannot be made or written.
  void append(std::span<const uint8_t> bytes);
  // Forgets the content (the limit stays).
  void clear();

  uint64_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool spilled() const { return file_ != nullptr; }

  // Hands the `count` bytes from `offset` on to `sink`, in pieces.  Throws
  // OutputError when the temporary file cannot be read.
  void read(uint64_t offset, uint64_t count, const std::function<void(std::span<const uint8_t>)>& sink) const;
  // The whole content in memory.
  std::vector<uint8_t> bytes() const;

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::size_t limit_ = SIZE_MAX;
  std::vector<uint8_t> memory_;
  std::unique_ptr<std::FILE, Closer> file_;
  uint64_t size_ = 0;
};

}  // namespace dezek::zekpack
