// The console debugger with DRIVER naming an interface library: the real
// program, started as a child, reaches the software adapter of this process
// through the emulated usbfs it inherits.
#include <filesystem>

#include "debugger/target/hw/tests/hw_fixture.h"
#include "platform/env.h"
#include "platform/process.h"
#include "testing/temp_folder.h"

namespace hw_test {
namespace {

struct ConsoleRun {
  std::string output;
  std::optional<int> exit_code;
};

// Runs the console with `driver` as DRIVER and `batch` as the initial
// batch file; settings and the chip description live in a folder of the
// test's own.
ConsoleRun RunConsole(const testing_support::TempFolder& folder, const std::string& driver,
                      const std::string& batch, const std::vector<std::string>& arguments = {}) {
  // One flash chip; the adapter's link at speed 2 with one interface register.
  folder.Write("chips.zld",
               "!:2\r\n\":FD0010=ABCD\r\nA:TQ71F000\r\nC:TQ71F000/\r\nD:400\r\nF:8000\r\n"
               "G:FFFF\r\nH:FFFFF\r\nJ:1\r\nM:40\r\nZ:\r\n");
  std::filesystem::create_directories(folder.File("config/QorQnt"));
  folder.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nZLD_FILE=" + folder.File("chips.zld") +
                                 "\r\nENV_PATH=" + folder.File("config") + "\r\nDRIVER=" + driver +
                                 "\r\nINITIAL_BATCH=" + folder.Write("run.cmd", batch) + "\r\n");
  platform::ProcessOptions options;
  // A console that never ends fails the test instead of hanging it.
  options.argv = {"timeout", "60", QENTRA_CONSOLE_PROGRAM};
  options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
  options.cwd = folder.Path();
  // The emulated usbfs reaches the child through the inherited environment.
  std::vector<std::string> env = platform::EnvironmentBlock();
  platform::SetInBlock(env, "QTMZ71_INI_PATH", folder.File("QTMZ71.INI"));
  platform::SetInBlock(env, "XDG_CONFIG_HOME", folder.File("config"));
  options.env = std::move(env);
  options.err = platform::StreamMode::kStdout;
  ConsoleRun run;
  std::string error;
  run.exit_code = platform::RunAndCapture(options, run.output, &error);
  EXPECT_TRUE(run.exit_code.has_value()) << error;
  return run;
}

// A stopped target out of reset, whatever reset control the debugger writes.
void HoldStopped(HwFixture& hw) {
  hw.SetHostReadOverride(0x120000, 0);
  hw.SetHostReadOverride(0x120001, kStopRequest);
}

TEST(IoXConsole, RunsABatchOnTheAdapterDriverNames) {
  HwFixture hw(Generation::kSecond);
  SKIP_WITHOUT_EMULATED_USB(hw);
  ASSERT_TRUE(hw.added());
  // Registers R0 = 0x1234 and R13 = 0xBEEF.
  HoldStopped(hw);
  hw.SetHostWords(0x200000, {0x1234});
  hw.SetHostWords(0x20000D, {0xBEEF});
  testing_support::TempFolder folder;
  const ConsoleRun run =
      RunConsole(folder, "0," + SuiteLibrary(Generation::kSecond), "RESET\nR\nQ\n");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("* R0=1234 "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("R13=BEEF"), std::string::npos) << run.output;
  // The batch itself ran without an error (the start-up's chip choice may
  // complain: this description has no companion program).
  const size_t batch = run.output.find("RESET\n");
  ASSERT_NE(batch, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("ERROR", batch), std::string::npos) << run.output;
  // The library's trace lines stay below the default DEBUG_LEVEL.
  EXPECT_EQ(run.output.find("DllMain(DLL_PROCESS_ATTACH)"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("BiOpenInterface(0)"), std::string::npos) << run.output;
  EXPECT_EQ(hw.FramesAt(usbif::kOpRead, 0xF70002).size(), 1u);
  EXPECT_EQ(hw.HostWord(0xFD0010), 0xABCD);
  // The start-up script switched the console monitor on; the exit closed
  // the adapter.
  EXPECT_FALSE(hw.FramesAt(usbif::kOpWrite, 0xFE0000).empty());
  EXPECT_EQ(hw.FramesAt(usbif::kOpRead, usbif::kCloseStatus).size(), 1u);
}

// Q ends the session as the main frame's close does: the software
// breakpoints that a run planted in the flash come out again.
TEST(IoXConsole, QTakesTheSoftwareBreakpointsOutOfFlash) {
  HwFixture hw(Generation::kSecond);
  SKIP_WITHOUT_EMULATED_USB(hw);
  ASSERT_TRUE(hw.added());
  HoldStopped(hw);
  // Every erase of the flash succeeds (function 0x81, by page address / 256).
  hw.SetHostWords(0x810000, std::vector<uint16_t>(0x100, 1));
  testing_support::TempFolder folder;
  std::filesystem::copy_file(QENTRA_COUNTER_ELF, folder.File("counter.elf"));
  // Option O: the flash is erased without asking.
  const ConsoleRun run = RunConsole(folder, "0," + SuiteLibrary(Generation::kSecond),
                                    "LOAD counter.elf\nSBP 800A\nG\nQ\n", {"/O"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // Flash byte 0x800A is word 0x4005 of the flash function 0x90; the page
  // of 0x8000 goes out whole.
  constexpr uint32_t kPageWord = 0x904000;
  constexpr uint16_t kBreakWord = 0x0007;
  const auto pages = hw.FramesAt(usbif::kOpWrite, kPageWord);
  ASSERT_FALSE(pages.empty()) << run.output;
  const bool planted = std::any_of(pages.begin(), pages.end(), [](const std::vector<uint16_t>& p) {
    return p.size() > 5 && p[5] == kBreakWord;
  });
  EXPECT_TRUE(planted) << run.output;
  EXPECT_NE(hw.HostWord(kPageWord + 5), kBreakWord) << run.output;
  EXPECT_EQ(hw.HostWord(kPageWord + 5), 0x2200) << run.output;  // BNZ's first word
}

TEST(IoXConsole, EndsWhenTheLibraryCannotBeLoaded) {
  testing_support::TempFolder folder;
  const ConsoleRun run = RunConsole(folder, "0," + folder.File("QntIfUS2.so"), "Q\n");
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.output.find("Fail to initialize target."), std::string::npos) << run.output;
}

}  // namespace
}  // namespace hw_test
