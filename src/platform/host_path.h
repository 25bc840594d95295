// Where the archive's paths meet this system's file system.
//
// Inside dezek every path uses the backslash as its separator, as the
// archive format does; a path is turned into the host's form only at the
// moment it is handed to the operating system.
#pragma once

#include <string>

namespace dezek {

// Each backslash becomes '/'.
std::string host_path(const std::string& path);

}  // namespace dezek
