// Prepra, Compra and Mnemra: the build says which one this is.
#include "wrappers/compiler_driver.h"

int main(int argc, char** argv) {
  return wrappers::CompilerDriverMain(wrappers::CompilerKind::QENTRA_COMPILER_KIND, argc, argv);
}
