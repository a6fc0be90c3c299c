#include "platform/std_output.h"
#include "wrappers/pipora.h"
#include "wrappers/tool_runner.h"

int main(int argc, char** argv) {
  // The merged output is what the caller keeps: losing it fails the run.
  return platform::FinishStandardOutput(wrappers::PiporaMain(argc, argv),
                                        wrappers::kExitStartFailure);
}
