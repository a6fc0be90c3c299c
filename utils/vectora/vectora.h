// Vectora, the shared-interrupt stub generator: reads the CPU type's vector
// table, finds which inputs define the vectors and their handlers, and writes
// the stubs as an assembler source.
#pragma once

#include <string>
#include <vector>

namespace vectora {

// Exit codes of the command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = -1;
inline constexpr int kExitTable = 1;
inline constexpr int kExitOutput = 2;
inline constexpr int kExitInput = 3;
inline constexpr int kExitConflict = 4;

// Runs the generator on `args` (CPU type, output file, inputs...; without the
// program name). The table is looked up below `own_folder`. Every message is
// appended to `err`, which belongs on standard error.
int RunVectora(const std::vector<std::string>& args, const std::string& own_folder,
               std::string& err);

}  // namespace vectora
