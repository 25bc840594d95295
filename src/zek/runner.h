// Running one command over many archives: several at once (-j), each
// archive's output printed whole and in the order the archives were named,
// with a progress line on standard error while it pays.
#pragma once

#include "zek/options.h"

namespace dezek::zek {

// The worst exit status of all archives.
int run_archives(const Settings& settings);

}  // namespace dezek::zek
