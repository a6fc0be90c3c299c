// End to end on the simulator back end: a batch file loads the counter
// program, sets software breakpoints, shows and changes registers and
// memory, saves and reloads the target state, runs, steps into and over
// the routine, compares memory and values, saves the trace and assembles
// an instruction into the program; the console must read as the
// transcript below and the trace file as its golden copy.
#include <gtest/gtest.h>

#include <filesystem>

#include "debugger/session/cio_target.h"
#include "debugger/session/tests/headless_host.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/core/settings/profile.h"
#include "debugger/target/sim/io_y.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

using headless::HeadlessDebugger;

// The chip of the stand-in programs' chip block: 32 KB of flash ROM, the
// whole register set, a 20-bit program counter and a trace ring of 64 words.
constexpr const char* kChipDescription =
    "A:TQ71F000\nC:TQ71F000/TQ71F001/\nD:400\nF:8000\nG:FFFF\nH:FFFFF\nJ:1\nM:40\nZ:\n";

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
    "G\n"
    "WAIT\n"
    "T\n"
    "P 2\n"
    "WAIT\n"
    "R PC R3\n"
    "SBP CLear ALL\n"
    "SBP .add_step\n"
    "SBP LIST\n"
    "G NOMSG\n"
    "WAIT\n"
    "R PC R1 R3\n"
    "SBP DISable .add_step\n"
    "G NOMSG\n"
    "WAIT\n"
    "R PC R3\n"
    "D .counter .counter+1\n"
    "COMPARE .counter 100\n"
    "C 8004 8007 8016\n"
    "TRACE SAVE \"$/run.trc\"\n"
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
    "G\n"
    "WAIT\n"
    "* PC=008004 SP=0000 PSW=1000\n"
    "* N=1 WS=0 IL=0 IE=0 S=0 PT=0 OV=0 HC=0 CY=0 Z16=0 Z8=0\n"
    "* R0=0000 R1=0006 R2=0000 R3=0000 R4=0000\n"
    "* R5=0000 R6=0000 R7=0000 R8=0000 R9=0000\n"
    "* R10=0000 R11=0000 R12=0000 R13=0000\n"
    "* EXTIN=00\n"
    "* [Break]\n"
    "* 008004: 0116 0080   CALLF   add_step(0008016h)\n"
    "T\n"
    "* PC=008016 SP=0004 PSW=1000\n"
    "* N=1 WS=0 IL=0 IE=0 S=0 PT=0 OV=0 HC=0 CY=0 Z16=0 Z8=0\n"
    "* R0=0000 R1=0006 R2=0000 R3=0000 R4=0000\n"
    "* R5=0000 R6=0000 R7=0000 R8=0000 R9=0000\n"
    "* R10=0000 R11=0000 R12=0000 R13=0000\n"
    "* EXTIN=00\n"
    "* [Trace: 0001]\n"
    "* 008016: 5123        ADD     R3,#02h\n"
    "P 2\n"
    "* PC=008018 SP=0004 PSW=3020\n"
    "* N=3 WS=0 IL=0 IE=0 S=0 PT=1 OV=0 HC=0 CY=0 Z16=0 Z8=0\n"
    "* R0=0000 R1=0006 R2=0000 R3=0002 R4=0000\n"
    "* R5=0000 R6=0000 R7=0000 R8=0000 R9=0000\n"
    "* R10=0000 R11=0000 R12=0000 R13=0000\n"
    "* EXTIN=00\n"
    "* [Step: 0001]\n"
    "* 008018: 0003        RET\n"
    "WAIT\n"
    "* PC=008008 SP=0000 PSW=3020\n"
    "* N=3 WS=0 IL=0 IE=0 S=0 PT=1 OV=0 HC=0 CY=0 Z16=0 Z8=0\n"
    "* R0=0000 R1=0006 R2=0000 R3=0002 R4=0000\n"
    "* R5=0000 R6=0000 R7=0000 R8=0000 R9=0000\n"
    "* R10=0000 R11=0000 R12=0000 R13=0000\n"
    "* EXTIN=00\n"
    "* [Step: 0002]\n"
    "* 008008: 3051        DEC     R1,#1h\n"
    "R PC R3\n"
    "* PC=008008\n"
    "* R3=0002\n"
    "SBP CLear ALL\n"
    "SBP .add_step\n"
    "SBP LIST\n"
    "* Software Break  : Enable\n"
    "* 01: [008016] Enable  add_step\n"
    "G NOMSG\n"
    "WAIT\n"
    "R PC R1 R3\n"
    "* PC=008016\n"
    "* R1=0004\n"
    "* R3=0002\n"
    "SBP DISable .add_step\n"
    "G NOMSG\n"
    "WAIT\n"
    "R PC R3\n"
    "* PC=008016\n"
    "* R3=0006\n"
    "D .counter .counter+1\n"
    "* 00000100 06 00 \n"
    "COMPARE .counter 100\n"
    "C 8004 8007 8016\n"
    "* [00008004] 16 - 23 [00008016]\n"
    "* [00008005] 01 - 51 [00008017]\n"
    "* [00008006] 80 - 03 [00008018]\n"
    "TRACE SAVE \"$/run.trc\"\n"
    "8010: MOV R1,#5\n"
    "D 8010 8011\n"
    "* 00008010 05 23 \n";

// The trace file: the whole run from the first G on (the trace is armed
// from the start and each start at the last stop's PC continues it), three
// passes of the loop and the store, ending at the BRK.
constexpr const char* kTraceFile =
    "B PC      Code       OPC    (20 Traces/PC=008016)\n"
    "-----------------------------------------------------\n"
    "  008000  2700       MOV     R3,#000h\n"
    "  008002  2306       MOV     R1,#006h\n"
    "B 008004  0116 0080  CALLF   add_step(0008016h)\n"
    "  008016  5123       ADD     R3,#02h\n"
    "B 008018  0003       RET\n"
    "  008008  3051       DEC     R1,#1h\n"
    "B 00800A  2200 DFF6  BNZ     R1,#000h,0008004h\n"
    "B 008004  0116 0080  CALLF   add_step(0008016h)\n"
    "  008016  5123       ADD     R3,#02h\n"
    "B 008018  0003       RET\n"
    "  008008  3051       DEC     R1,#1h\n"
    "B 00800A  2200 DFF6  BNZ     R1,#000h,0008004h\n"
    "B 008004  0116 0080  CALLF   add_step(0008016h)\n"
    "  008016  5123       ADD     R3,#02h\n"
    "B 008018  0003       RET\n"
    "  008008  3051       DEC     R1,#1h\n"
    "  00800A  2200 DFF6  BNZ     R1,#000h,0008004h\n"
    "  00800E  3132 0100  MOV     R2,#counter(00100h)\n"
    "  008012  7323       MOV     (R2),R3\n"
    "  008014  0005       BRK\n";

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
  // G does not wait, so its stop report may come before or after the echo
  // of the WAIT line that follows: that echo is the one unstable line.
  EXPECT_EQ(ReplaceAll(ReplaceAll(console.substr(first), folder, "$"), "\nWAIT\n", "\n"),
            ReplaceAll(want, "\nWAIT\n", "\n"));
  EXPECT_TRUE(d.host.ui.dialogs.empty());
  std::string trace;
  ASSERT_TRUE(platform::ReadWholeFile(d.folder.File("run.trc"), trace));
  // A text file: its lines end in CR LF.
  EXPECT_EQ(trace, ReplaceAll(kTraceFile, "\n", "\r\n"));
}

}  // namespace
