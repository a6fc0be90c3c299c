// TALIS2, the ROM data check utility: the command line, the database, the
// choice of the chip's script, the run of that script over the HEX image,
// and the report.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "utils/talis2/rom_check.h"

namespace talis2 {

struct TalisOptions {
  std::string chip;
  std::string input;
  std::string output;
  bool usage = false;
  bool debug = false;
};

// Reads the arguments left to right; an unknown option ends the run with exit 8.
void ParseTalisArguments(const std::vector<std::string>& args, TalisOptions& options,
                         RomCheck& rc);

// Runs the utility: `args` without the program name, the database searched
// beside `program_folder`, prompts answered from `in`, messages to `out`.
// Returns the exit code; the report (when it was opened) is written whole.
int RunTalis2(const std::vector<std::string>& args, const std::string& program_folder,
              std::istream& in, std::ostream& out, RomCheck& rc);

// Executes the script at `path` line by line until END (exit 0) or a failure.
[[noreturn]] void RunZrdScript(RomCheck& rc, const std::string& path);

}  // namespace talis2
