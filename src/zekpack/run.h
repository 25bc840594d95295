// The whole zekpack run, from the arguments to the exit status: plan the
// entries, make each one, lay them out in volumes and commit the files.
// Progress goes to `out`, warnings and errors to `err`.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace dezek::zekpack {

// The statuses zek gives for the same kinds of outcome.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_REFUSED = 1;  // the archive was written without a file that cannot be stored
constexpr int EXIT_FAILED = 2;   // no archive was written
constexpr int EXIT_USAGE = 2;

int run_zekpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dezek::zekpack
