// What the fuzz targets share: a quiet console and a private scratch folder.
//
// The targets run whole commands in-process, so the program's console has to
// be tamed once: its output goes nowhere and the volume prompt reads the end
// of input, which ends the run as the answer N does.  Each fuzzing process
// (libFuzzer may run several) writes its archives into a folder of its own,
// removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/program.h"

namespace dezek::fuzz {

inline void quiet_console() {
  static const bool done = [] {
    if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "r", stdin) == nullptr)
      std::abort();
    return true;
  }();
  (void)done;
}

// The process's scratch folder: on a memory file system when there is one,
// since every input is written out before it is read.
inline const std::string& scratch_dir() {
  static const std::string dir = [] {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/dezek-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    static const std::string removed_at_exit = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removed_at_exit, ignored);
    });
    return pattern;
  }();
  return dir;
}

inline void write_file(const std::string& path, const uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
}

// Traps unless `code` is one a run over any archive may end with: ok, a
// warning, a fatal archive error, a CRC failure or a declined volume.  The
// scratch folder never fills, so a write error cannot happen either.
inline void expect_run_exit_code(int code) {
  switch (code) {
    case EXIT_OK:
    case EXIT_WARNING:
    case EXIT_FATAL:
    case EXIT_CRC:
    case EXIT_USER_BREAK: return;
    default: __builtin_trap();
  }
}

// Runs one command of the program as `dezek ARGS...` and returns its exit code.
inline int run_command(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"dezek"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return run_program(static_cast<int>(argv.size()), argv.data());
}

}  // namespace dezek::fuzz
