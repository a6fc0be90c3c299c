/*
 * Starts programs for the tests and captures their output, finds the driver and source files
 * through environment variables with fallbacks, and builds a chip option object in memory.
 */
#include "toolchain/tests/program_test_support.h"

#include <cstdlib>
#include <cstring>

#include "formats/elf32_writer.h"
#include "platform/process.h"

extern char** environ;

namespace toolchain_test {

RunResult RunProgram(std::vector<std::string> argv, const std::string& cwd,
                     const std::vector<std::string>& env) {
  platform::ProcessOptions p;
  p.argv = std::move(argv);
  p.cwd = cwd;
  std::vector<std::string> block;
  for (char** e = environ; *e; ++e) block.push_back(*e);
  // The child inherits the whole environment of the test, with the extra entries placed after it.
  block.insert(block.end(), env.begin(), env.end());
  p.env = block;
  p.err = platform::StreamMode::kStdout;
  RunResult r;
  std::string error;
  auto code = platform::RunAndCapture(p, r.output, &error);
  // Without an exit code the result is -1 and the error text replaces the output, so a test that
  // prints the output shows the reason.
  r.code = code ? *code : -1;
  if (!code) r.output = error;
  return r;
}

std::string ToolchainProgram(const std::string& name) {
  const char* suite = std::getenv("QENTRA_SUITE_DIR");
  return std::string(suite ? suite : "build/suite") + "/H-x86_64-pc-linux-gnu/bin/" + name;
}

std::string SourcePath(const std::string& relative) {
  const char* src = std::getenv("QENTRA_SOURCE_DIR");
  return std::string(src ? src : QENTRA_SOURCE_TREE) + "/" + relative;
}

std::string OptionObject(const std::string& chip) {
  std::string block(256, '\0');
  std::memcpy(&block[0xC0], "CHIPINFORMATION", 15);
  // The name has 16 bytes, 0xD0 to 0xDF, before the version byte; the zero fill ends a shorter
  // one.
  std::memcpy(&block[0xD0], chip.data(), chip.size());
  block[0xE0] = 16;  // block version
  formats::Elf32Writer w(formats::ET_REL);
  w.AddSection(".user_option", formats::SHT_PROGBITS, formats::SHF_ALLOC, 0, block, 4);
  return w.Write();
}

}  // namespace toolchain_test
