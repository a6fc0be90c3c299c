// Drivalo's program: the carried installer is linked in as bytes.
#include <cstdint>
#include <span>

#include "firmware/drivalo/drivalo_app.h"
#include "platform/path.h"

// The installer built beside this program, taken in whole by the assembler.
asm(".section .rodata\n"
    ".balign 16\n"
    "drivalo_installer_begin:\n"
    ".incbin \"" QENTRA_DRIVALO_INSTALLER "\"\n"
    "drivalo_installer_end:\n"
    ".previous\n");
extern "C" const uint8_t drivalo_installer_begin[];
extern "C" const uint8_t drivalo_installer_end[];

int main(int argc, char** argv) {
  drivalo::DrivaloRun run;
  run.program_path = platform::ProgramPath();
  run.args.assign(argv + 1, argv + argc);
  run.installer = std::span<const uint8_t>(drivalo_installer_begin, drivalo_installer_end);
  return drivalo::RunDrivalo(run);
}
