#include <cstdlib>

#include "driver/program.h"

int main(int argc, char** argv) { std::exit(dezek::run_program(argc, argv)); }
