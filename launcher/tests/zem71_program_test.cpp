// Zem71 as the IDE starts it: the real program in a tool folder of the
// test's own, beside copies of the built interface libraries, which reach
// software adapters of this process through the emulated usbfs the child
// inherits, and a stand-in for the debugger that records how it was started.
// Runs under umockdev-wrapper.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>

#include "launcher/tests/adapter_records.h"
#include "launcher/tests/recording_debugger.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "testing/temp_folder.h"
#include "usbif/adapter_protocol.h"
#include "usbif/model/adapter_model.h"
#include "usbif/model/umockdev_adapters.h"
#include "usbif/usb_ids.h"

namespace {

namespace fs = std::filesystem;
using launcher_test::kBoardRecord;
using launcher_test::kEmulationRecord;
using usbif::Generation;
using usbif_model::AdapterModel;
using usbif_model::UmockdevAdapters;

// The debugger's letter keys of the same file: one flash chip.
constexpr char kChipKeys[] =
    "A:TQ71F000\r\nC:TQ71F000/TQ71F001/\r\nD:400\r\nF:8000\r\nG:FFFF\r\nH:FFFFF\r\nJ:1\r\n"
    "M:40\r\nZ:\r\n";

struct LaunchRun {
  std::string output;
  std::optional<int> exit_code;
};

class Zem71Program : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UmockdevAdapters::Available()) GTEST_SKIP() << "needs umockdev-wrapper";
    const std::string suite = platform::GetEnvOr("QENTRA_SUITE_DIR");
    fs::copy_file(QENTRA_ZEM71_PROGRAM, tool_.File("Zem71"));
    for (const char* lib : {"QntIfUSB.so", "QntIfUS2.so"})
      fs::copy_file(suite + "/" + lib, tool_.File(lib));
    fs::create_directories(tool_.File("zld/QorQnt"));
  }

  void InstallRecordingDebugger() { launcher_test::InstallRecordingDebugger(tool_, "QorQnt"); }
  std::vector<std::string> RecordedArgs() { return launcher_test::RecordedArgs(tool_, "QorQnt"); }
  void Ini(const std::string& extra = {}) {
    tool_.Write("QTMZ71.INI",
                "[DIVAR_ZEM71]\r\nENV_PATH=" + tool_.File("zld") + "\r\n" + extra);
  }
  std::string Key(const char* key) {
    return platform::IniGetString(tool_.File("QTMZ71.INI"), "DIVAR_ZEM71", key);
  }
  bool AddAdapter(AdapterModel& model) {
    std::string error;
    const bool ok = usb_.Add(model, usbif::DefaultUsbIds(model.generation())[0], 2, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  template <typename Work>
  auto WithModels(Work&& work) {
    std::lock_guard<std::mutex> guard(usb_.mutex());
    return work();
  }

  // Starts the launcher as the IDE does, with `input` typed at its console.
  LaunchRun Launch(const std::vector<std::string>& args, const std::string& input,
                   const std::string& path = {}) {
    platform::ProcessOptions options;
    // A launcher that never ends fails the test instead of hanging it.
    options.argv = {"timeout", "60", tool_.File("Zem71")};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = tool_.Path();
    std::vector<std::string> env = platform::EnvironmentBlock();
    platform::RemoveFromBlock(env, "QTMZ71_INI_PATH");
    platform::SetInBlock(env, "XDG_CONFIG_HOME", tool_.File("config"));
    platform::SetInBlock(env, "LANG", "C");
    platform::RemoveFromBlock(env, "LC_ALL");
    platform::RemoveFromBlock(env, "LC_MESSAGES");
    // The console front end: no display to open a window on.
    platform::RemoveFromBlock(env, "DISPLAY");
    platform::RemoveFromBlock(env, "WAYLAND_DISPLAY");
    if (!path.empty()) platform::SetInBlock(env, "PATH", path);
    options.env = std::move(env);
    options.in = platform::StreamMode::kPipe;
    options.out = platform::StreamMode::kPipe;
    options.err = platform::StreamMode::kStdout;
    platform::Process process;
    LaunchRun run;
    std::string error;
    if (!process.Start(options, &error)) {
      ADD_FAILURE() << error;
      return run;
    }
    if (!input.empty() && ::write(process.StdinFd(), input.data(), input.size()) < 0)
      ADD_FAILURE() << "input not written";
    process.CloseStdin();
    char buffer[4096];
    for (;;) {
      pollfd fd{process.StdoutFd(), POLLIN, 0};
      if (::poll(&fd, 1, 90000) <= 0) break;
      const ssize_t n = ::read(process.StdoutFd(), buffer, sizeof buffer);
      if (n <= 0) break;
      run.output.append(buffer, static_cast<size_t>(n));
    }
    run.exit_code = process.Wait(90000);
    return run;
  }

  UmockdevAdapters usb_;
  testing_support::TempFolder tool_;
};

TEST_F(Zem71Program, ProbesConfiguresRecordsAndStartsTheDebugger) {
  AdapterModel model(Generation::kFirst);
  model.ice_id = 0x00010002;
  model.subboard_id = 0x0003;
  model.pod_id = 0x0004;
  ASSERT_TRUE(AddAdapter(model));
  InstallRecordingDebugger();
  tool_.Write("zld/board.zld", std::string(kBoardRecord) + kChipKeys);
  tool_.Write("zld/sim.zld", kEmulationRecord);
  // Firmware regions left as they are; logic bytes to download.
  tool_.Write("zld/chk.hex", "DUMMY\r\n");
  tool_.Write("zld/upd.hex", "DUMMY\r\n");
  tool_.Write("zld/lca.hex", ":10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n");
  Ini("DRIVER=EMULATION\r\n");
  const std::vector<std::string> args = {"/CTQ71F000", "my \"prog\" file"};
  const LaunchRun run = Launch(args, "");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find(" 1) USB-0: Board one"), std::string::npos) << run.output;
  EXPECT_EQ(RecordedArgs(), args) << run.output;
  EXPECT_EQ(Key("DRIVER"), "0," + tool_.File("QntIfUSB.so"));
  EXPECT_EQ(Key("ZCB_ID"), "00010002-0003-0004");
  EXPECT_EQ(Key("ZLD_FILE"), tool_.File("zld/board.zld"));
  EXPECT_EQ(Key("DEBUGGER"), "QorQnt");
  WithModels([&] {
    // The logic went down and the adapter keeps the record's name.
    EXPECT_GT(launcher_test::LogicFramesOf(model), 0u);
    EXPECT_EQ(launcher_test::ConfigNameOf(model), std::string("board") + std::string(11, '\0'));
  });
}

TEST_F(Zem71Program, WithoutAnAdapterTheEmulationRecordNeedsAYes) {
  InstallRecordingDebugger();
  tool_.Write("zld/board.zld", kBoardRecord);
  tool_.Write("zld/sim.zld", kEmulationRecord);
  Ini();
  // No answer counts as NO: nothing is started or written.
  LaunchRun run = Launch({"/CTQ71F001"}, "");
  EXPECT_NE(run.output.find("Code : 20001\nDescription : Appropriate OCD is not found."),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(RecordedArgs().empty());
  EXPECT_EQ(Key("DRIVER"), "");

  run = Launch({"/CTQ71F001"}, "y\n");
  EXPECT_NE(run.output.find(" 1) Emulation: Simulator"), std::string::npos) << run.output;
  EXPECT_EQ(RecordedArgs(), std::vector<std::string>{"/CTQ71F001"}) << run.output;
  EXPECT_EQ(Key("DRIVER"), "EMULATION");
  EXPECT_EQ(Key("ZCB_ID"), "----");
  EXPECT_EQ(Key("ZLD_FILE"), tool_.File("zld/sim.zld"));
}

// Probing 16 devices of each library with no adapter is routine: the
// library's lines belong to the trace log at DEBUG_LEVEL 1 or less, not on
// the user's terminal at the default level.
TEST_F(Zem71Program, LibraryTraceLinesFollowTheDebugLevel) {
  tool_.Write("zld/sim.zld", kEmulationRecord);
  Ini();
  LaunchRun run = Launch({"/CTQ71F001"}, "");
  EXPECT_NE(run.output.find("Code : 20001"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("BiOpenInterface("), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("OpenUnivUsbDevice"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("DllMain("), std::string::npos) << run.output;

  Ini("DEBUG_LEVEL=1\r\n");
  run = Launch({"/CTQ71F001"}, "");
  EXPECT_NE(run.output.find("BiOpenInterface(15)"), std::string::npos) << run.output;
}

// No help viewer can start (none on PATH): the launcher says where the
// manual is instead of ending silently.
TEST_F(Zem71Program, HelpWithoutAViewerNamesTheManual) {
  const std::string manual = tool_.Write("Manuals/ZEM71_E.html", "<html></html>");
  tool_.Write("bin/xdg-open", "#!/bin/sh\nexit 3\n");
  fs::permissions(tool_.File("bin/xdg-open"), fs::perms::owner_all);
  Ini();
  const LaunchRun run = Launch({"/?"}, "", tool_.File("bin") + ":/usr/bin:/bin");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("The help viewer did not start; the manual is " + manual),
            std::string::npos)
      << run.output;
}

TEST_F(Zem71Program, OptionTProbesNoAdapterAndTheDebuggerComesUpOnTheSimulator) {
  AdapterModel model(Generation::kSecond);
  ASSERT_TRUE(AddAdapter(model));
  // The console debugger stands in for the windowed one.
  fs::copy_file(QENTRA_CONSOLE_PROGRAM, tool_.File("QorQnt"));
  tool_.Write("zld/sim.zld", std::string(kEmulationRecord) + kChipKeys);
  Ini("INITIAL_BATCH=" + tool_.Write("run.cmd", "R\nQ\n") + "\r\n");
  const LaunchRun run = Launch({"/TTQ71F000"}, "");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("20001"), std::string::npos) << run.output;  // no question
  EXPECT_NE(run.output.find("R0="), std::string::npos) << run.output;
  EXPECT_EQ(Key("DRIVER"), "EMULATION");
  WithModels([&] { EXPECT_TRUE(model.frames().empty()); });
}

}  // namespace
