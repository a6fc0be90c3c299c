// TALIS2: checks a chip program's HEX image against the chip's ROM check
// script and writes the check report.
#include <iostream>

#include "platform/path.h"
#include "platform/std_output.h"
#include "utils/talis2/talis2.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  talis2::RomCheck rc;
  const int code = talis2::RunTalis2(args, platform::ProgramFolder(), std::cin, std::cout, rc);
  // The console lines are the run's record as much as the report file.
  return platform::FinishStandardOutput(code, 9);
}
