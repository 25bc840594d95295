// zek: Zek archives for scripts and today's shells.  A front end of the
// same library as dezek: list, test, extract, cat and info, with JSON,
// shell patterns and many archives per run.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "dezek/dezek.hpp"
#include "zek/options.h"
#include "zek/report.h"
#include "zek/runner.h"

int main(int argc, char** argv) {
  using namespace dezek::zek;
  // A write past the file-size limit fails like any write that does not
  // fit, with a message, instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const char* code_page = std::getenv("DEZEK_CODEPAGE");
  Settings settings;
  try {
    settings = parse_command_line(args, code_page != nullptr ? code_page : "");
  } catch (const UsageError& error) {
    std::cerr << "zek: " << error.message << "\nTry 'zek --help' for more information.\n";
    return STATUS_FAILED;
  }
  if (settings.version) {
    std::cout << "zek " << dezek::version() << "\n";
    return STATUS_OK;
  }
  if (settings.help) {
    std::cout << help_text(settings.command);
    return STATUS_OK;
  }
  try {
    if (settings.command == Command::cat) return cat_files(settings);
    if (settings.command == Command::salvage) return salvage_files(settings);
    return run_archives(settings);
  } catch (const std::bad_alloc&) {
    std::cerr << "zek: not enough memory\n";
    return STATUS_FAILED;
  }
}
