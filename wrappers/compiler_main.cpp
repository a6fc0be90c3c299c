// Prepra, Compra and Mnemra: the build says which one this is.
#include "platform/std_output.h"
#include "wrappers/compiler_driver.h"
#include "wrappers/tool_runner.h"

int main(int argc, char** argv) {
  return platform::FinishStandardOutput(
      wrappers::CompilerDriverMain(wrappers::CompilerKind::QENTRA_COMPILER_KIND, argc, argv),
      wrappers::kExitStartFailure);
}
