/*
 * Process entry point: runs LinkDriverMain and passes its exit code through FinishStandardOutput.
 */
#include "platform/std_output.h"
#include "wrappers/link_driver.h"
#include "wrappers/tool_runner.h"

int main(int argc, char** argv) {
  return platform::FinishStandardOutput(wrappers::LinkDriverMain(argc, argv),
                                        wrappers::kExitStartFailure);
}
