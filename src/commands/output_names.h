// Where extracted files and directories go.
//
// An output path is the destination prefix followed by the stored name (x)
// or its last component (e).  Stored names come from the archive, so they
// are made to stay below the destination: a drive designator and leading
// backslashes are dropped, and a name with a ".." component is refused.
// Paths keep the archive's backslashes; they become host paths only inside
// the platform layer.
#pragma once

#include <string>

namespace dezek {

struct OutputName {
  std::string path;      // dest_path + the name as it will be written
  std::string below;     // the same without dest_path: the part the archive chose
  bool refused = false;  // the name would leave the destination: write nothing
};

// The stored name without a leading drive designator ("C:") and without
// leading backslashes.
std::string strip_root(const std::string& name);

// True when a backslash-separated component of `name` is "..".
bool has_parent_component(const std::string& name);

// The output path of `name` under `dest_path`; `full_path` keeps the stored
// folders (x), otherwise only the last component is used (e).
OutputName output_name(const std::string& dest_path, const std::string& name, bool full_path);

}  // namespace dezek
