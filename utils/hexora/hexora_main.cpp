// Hexora: the ELF-to-Intel-HEX converter of the release build.
#include <string>
#include <vector>

#include "utils/hexora/console.h"
#include "utils/hexora/hexora.h"
#include "wrappers/tool_runner.h"

int main(int argc, char** argv) {
  // Stop Build in the IDE: before anything else, as every build tool does.
  if (wrappers::ReportAbort()) return hexora::kExitAborted;
  hexora::StdConsole console;
  console.tracing = wrappers::VerboseFromEnvironment();
  hexora::Hexora converter(console);
  return converter.Run(std::vector<std::string>(argv + 1, argv + argc));
}
