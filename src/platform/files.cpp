#include "platform/files.h"

#include <sys/types.h>

#include "platform/host_path.h"

namespace dezek {

std::FILE* open_for_reading(const std::string& path) { return std::fopen(host_path(path).c_str(), "rb"); }

long read_bytes(std::FILE* file, void* buffer, std::size_t count) {
  const std::size_t got = std::fread(buffer, 1, count, file);
  if (got < count && std::ferror(file)) return -1;
  return static_cast<long>(got);
}

bool write_bytes(std::FILE* file, const void* buffer, std::size_t count) {
  return count == 0 || std::fwrite(buffer, 1, count, file) == count;
}

bool seek_to(std::FILE* file, int64_t position) {
  return position >= 0 && fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool seek_by(std::FILE* file, int64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_CUR) == 0;
}

int64_t tell(std::FILE* file) { return static_cast<int64_t>(ftello(file)); }

bool close_file(std::FILE*& file) {
  if (file == nullptr) return true;
  const bool ok = std::fclose(file) == 0;
  file = nullptr;
  return ok;
}

}  // namespace dezek
