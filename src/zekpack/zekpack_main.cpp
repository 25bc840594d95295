// zekpack: writes Zek archives.  See options.h for the command line.
#include <iostream>
#include <string>
#include <vector>

#include "zekpack/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return dezek::zekpack::run_zekpack(args, std::cout, std::cerr);
}
