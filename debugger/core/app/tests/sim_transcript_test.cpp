// End to end on the simulator back end: a batch file loads the counter
// program, sets a software breakpoint, shows and changes registers and
// memory, saves and reloads the target state and assembles an instruction
// into the program; the console must read as the transcript below.
#include <gtest/gtest.h>

#include <filesystem>

#include "debugger/core/app/cio_target.h"
#include "debugger/core/app/tests/headless_host.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/core/settings/profile.h"
#include "debugger/target/sim/io_y.h"
#include "platform/text.h"

namespace {

using headless::HeadlessDebugger;

// The chip of the stand-in programs' chip block: 32 KB of flash ROM, the
// whole register set and a 20-bit program counter.
constexpr const char* kChipDescription =
    "A:TQ71F000\nC:TQ71F000/TQ71F001/\nD:400\nF:8000\nG:FFFF\nH:FFFFF\nJ:1\nZ:\n";

constexpr const char* kBatch =
    "LOAD \"$/counter.elf\"\n"
    "R\n"
    "SBP 8004\n"
    "SBP LIST\n"
    "R R3=1234\n"
    "R\n"
    "D 8000 800F\n"
    "E 100 12 34\n"
    "D 100 10F\n"
    "SAVE \"$/state.zds\" REG\n"
    "R R3=0\n"
    "RELOAD \"$/state.zds\"\n"
    "R\n"
    "8010: MOV R1,#5\n"
    "D 8010 8011\n";

// The register lines of R at the program's start, R3 being the only
// register the batch file changes.
std::string RegisterLines(const char* r3) {
  return std::string("* PC=008000 SP=0000 PSW=0000\n"
                     "* N=0 WS=0 IL=0 IE=0 S=0 PT=0 OV=0 HC=0 CY=0 Z16=0 Z8=0\n"
                     "* R0=0000 R1=0000 R2=0000 R3=") +
         r3 +
         " R4=0000\n"
         "* R5=0000 R6=0000 R7=0000 R8=0000 R9=0000\n"
         "* R10=0000 R11=0000 R12=0000 R13=0000\n"
         "* EXTIN=00\n";
}

// Every line after the banner, with the folder written as "$" and each
// register display as "$R" and the value of R3.
constexpr const char* kTranscript =
    "LOAD \"$/counter.elf\"\n"
    "Loading : $/counter.elf\n"
    "R\n"
    "$R0000"
    "SBP 8004\n"
    "SBP LIST\n"
    "* Software Break  : Enable\n"
    "* 01: [008004] Enable \n"
    "R R3=1234\n"
    "R\n"
    "$R1234"
    "D 8000 800F\n"
    "* 00008000 00 27 06 23 16 01 80 00 51 30 00 22 F6 DF 32 31 \n"
    "E 100 12 34\n"
    "D 100 10F\n"
    "* 00000100 12 34 FF FF FF FF FF FF FF FF FF FF FF FF FF FF \n"
    "SAVE \"$/state.zds\" REG\n"
    "R R3=0\n"
    "RELOAD \"$/state.zds\"\n"
    "R\n"
    "$R1234"
    "8010: MOV R1,#5\n"
    "D 8010 8011\n"
    "* 00008010 05 23 \n";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(SimTranscript, ABatchFileDrivesTheCounterProgramOnTheSimulator) {
  HeadlessDebugger d;
  d.UseSimulator();
  std::filesystem::copy_file(QENTRA_COUNTER_ELF, d.folder.File("counter.elf"));

  HeadlessDebugger::Options options;
  options.zld = kChipDescription;
  options.profile_file = d.WriteEarlierSessionProfile();

  const std::string folder = d.folder.Path();
  const std::string console = d.Run(options, ReplaceAll(kBatch, "$", folder));
  const size_t first = console.find("LOAD ");
  ASSERT_NE(first, std::string::npos) << console;
  std::string want = ReplaceAll(kTranscript, "$R0000", RegisterLines("0000"));
  want = ReplaceAll(want, "$R1234", RegisterLines("1234"));
  EXPECT_EQ(ReplaceAll(console.substr(first), folder, "$"), want);
  EXPECT_TRUE(d.host.ui.dialogs.empty());
}

}  // namespace
