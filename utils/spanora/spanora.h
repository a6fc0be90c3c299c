// Spanora, the memory usage reporter: how much of the chip's RAM and ROM a
// linked program occupies, by the chip sizes in the program's own block.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace spanora {

// Exit codes of the command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = -1;
inline constexpr int kExitRead = 1;
inline constexpr int kExitHeader = 2;
inline constexpr int kExitChipInfo = 3;
// The report could not be written to standard output.
inline constexpr int kExitOutput = 4;

// The two report lines for a program image; on failure the exit code, the
// diagnostic for the debug output and no lines.
struct Report {
  int code = kExitOk;
  std::string lines;
  std::string diagnostic;
};
Report ReportUsage(std::span<const uint8_t> image);

// The percentage rounded up, in the unsigned arithmetic of the report.
uint32_t PercentUsed(uint32_t used, uint32_t size);

// Runs the reporter on `args` (without the program name): the report goes to
// `out` (standard output), messages to `err` (standard error), and a
// diagnostic line to the debug output.
int RunSpanora(const std::vector<std::string>& args, std::string& out, std::string& err);

}  // namespace spanora
