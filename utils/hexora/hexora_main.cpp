// Hexora: the ELF-to-Intel-HEX converter of the release build.
#include <string>
#include <vector>

#include "platform/std_output.h"
#include "utils/hexora/console.h"
#include "utils/hexora/hexora.h"
#include "wrappers/tool_runner.h"

int main(int argc, char** argv) {
  // Stop Build in the IDE: before anything else, as every build tool does.
  if (wrappers::ReportAbort()) return hexora::kExitAborted;
  hexora::StdConsole console;
  console.tracing = wrappers::VerboseFromEnvironment();
  hexora::Hexora converter(console);
  const int code = converter.Run(std::vector<std::string>(argv + 1, argv + argc));
  // Lost usage or trace lines fail the run like a lost HEX file.
  return platform::FinishStandardOutput(code, hexora::kExitHexOutput);
}
