#include <csignal>
#include <cstdlib>

#include "driver/console.h"

int main(int argc, char** argv) {
  // A write past the file-size limit would otherwise kill the process in
  // the middle of a file, with no message and no exit code of ours.
  // Ignored, it fails like any write that does not fit: "Write error. Disk
  // full ?" and exit code 5, the files already finished left intact.
  std::signal(SIGXFSZ, SIG_IGN);
  std::exit(dezek::run_program(argc, argv));
}
