// The whole zekpack run, from the arguments to the exit status: plan the
// entries, make each one, lay them out in volumes and commit the files.
// Progress goes to `out`, warnings and errors to `err`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace dezek::zekpack {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_USAGE = 1;
constexpr int EXIT_FAILED = 2;

int run_zekpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dezek::zekpack
