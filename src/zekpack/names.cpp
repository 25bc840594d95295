#include "zekpack/names.h"

#include <sys/stat.h>

#include "archive/format.h"

namespace dezek::zekpack {

std::optional<InputPath> split_input_path(const std::string& path) {
  InputPath result;
  result.had_root = !path.empty() && path.front() == '/';
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    if (component == "..") return std::nullopt;
    if (!component.empty() && component != ".") result.components.push_back(component);
    start = end + 1;
  }
  return result;
}

std::string stored_name(const std::vector<std::string>& components) {
  std::string name;
  for (const std::string& component : components) {
    if (!name.empty()) name += '\\';
    name += component;
  }
  return name;
}

std::optional<std::string> unstorable_component(const std::string& component, bool first) {
  if (component.find('\\') != std::string::npos)
    return "a backslash in a name would read as a folder separator";
  if (first && component.size() >= 2 && component[1] == ':' &&
      ((component[0] >= 'a' && component[0] <= 'z') || (component[0] >= 'A' && component[0] <= 'Z'))) {
    return "a name starting with a letter and ':' would read as a drive";
  }
  return std::nullopt;
}

bool needs_unix_name(const std::string& name) {
  for (const char c : name) {
    if ((c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

HostFields host_fields(const std::string& name, bool directory, uint32_t mode, uint32_t creation_mode) {
  if (needs_unix_name(name)) return {HOST_OS_UNIX, mode};
  if (directory) return {HOST_OS_MSDOS, ATTR_DIRECTORY};
  // An MS-DOS entry comes back with the mode of a new file, less the write
  // bits when it is read-only; a file with any other mode (executable,
  // private, set-user-id) keeps it only as a Unix entry.  A marks the file
  // as not yet backed up, as MS-DOS does for every file it writes.
  const uint32_t permissions = mode & 07777;
  if (permissions == creation_mode) return {HOST_OS_MSDOS, ATTR_ARCHIVE};
  if (permissions == (creation_mode & ~0222u)) return {HOST_OS_MSDOS, ATTR_ARCHIVE | ATTR_READ_ONLY};
  return {HOST_OS_UNIX, mode};
}

uint32_t process_creation_mode() {
  // The umask can only be read by setting it.  Read once, at the first
  // call, before any packing thread runs: flipping it later, while other
  // threads create files, would give those files the wrong mode.
  static const uint32_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~static_cast<uint32_t>(mask);
  }();
  return mode;
}

uint32_t dos_time_of(std::time_t moment) {
  constexpr uint32_t EARLIEST = (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) return EARLIEST;
  const int year = local.tm_year + 1900;
  if (year < 1980) return EARLIEST;
  if (year > 2107) {
    return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;  // 2107-12-31 23:59:58
  }
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(local.tm_mon + 1) << 21) |
         (static_cast<uint32_t>(local.tm_mday) << 16) | (static_cast<uint32_t>(local.tm_hour) << 11) |
         (static_cast<uint32_t>(local.tm_min) << 5) |
         static_cast<uint32_t>((local.tm_sec > 59 ? 59 : local.tm_sec) / 2);
}

}  // namespace dezek::zekpack
