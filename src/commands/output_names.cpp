#include "commands/output_names.h"

#include "commands/selection.h"

namespace dezek {

std::string strip_root(const std::string& name) {
  std::size_t from = 0;
  const char first = name.empty() ? '\0' : name[0];
  if (name.size() >= 2 && name[1] == ':' &&
      ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
    from = 2;
  while (from < name.size() && name[from] == '\\') ++from;
  return name.substr(from);
}

bool has_parent_component(const std::string& name) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find('\\', start);
    const std::size_t length = (end == std::string::npos ? name.size() : end) - start;
    if (length == 2 && name.compare(start, 2, "..") == 0) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

OutputName output_name(const std::string& dest_path, const std::string& name, bool full_path) {
  const std::string below = strip_root(full_path ? name : base_name(name));
  return OutputName{dest_path + below, below, has_parent_component(below)};
}

}  // namespace dezek
