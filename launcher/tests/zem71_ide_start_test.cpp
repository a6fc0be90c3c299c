// Zem71 as a user meets it: started by the IDE's own start code for a
// program file, on a private X display, with the built interface libraries
// reaching software adapters of this process through the emulated usbfs the
// children inherit. The debugger is a stand-in that records how it was
// started, or the real one on the simulator. Runs under umockdev-wrapper.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "ide/core/ide_settings.h"
#include "ide/core/program_steering.h"
#include "launcher/tests/launcher_fixture.h"
#include "launcher/tests/adapter_records.h"
#include "launcher/tests/recording_debugger.h"
#include "platform/desktop.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"
#include "usbif/model/adapter_model.h"
#include "usbif/model/umockdev_adapters.h"
#include "usbif/usb_ids.h"

namespace {

namespace fs = std::filesystem;
using testing_gui::Image;
using launcher_test::kBoardRecord;
using launcher_test::kEmulationRecord;
using usbif::Generation;
using usbif_model::AdapterModel;
using usbif_model::UmockdevAdapters;

constexpr int kTimeoutMs = 60000;
constexpr char kLoaderCaption[] = "ZEM71 Program Loader";
constexpr char kErrorCaption[] = "ZEM Loader Error";


class Zem71FromTheIde : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!UmockdevAdapters::Available()) GTEST_SKIP() << "needs umockdev-wrapper";
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.File("x"));
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    const std::string suite = platform::GetEnvOr("QENTRA_SUITE_DIR");
    fs::create_directories(tool_.File("zld"));
    fs::copy_file(QENTRA_ZEM71_PROGRAM, tool_.File("Zem71"));
    for (const char* lib : {"QntIfUSB.so", "QntIfUS2.so"})
      fs::copy_file(suite + "/" + lib, tool_.File(lib));
    fs::create_directories(temp_.File("project"));
    tool_.Write("QTMZ71.INI", "[DIVAR_ZEM71]\r\nENV_PATH=" + tool_.File("zld") + "\r\n");

    settings_.ini_path = tool_.File("QTMZ71.INI");
    settings_.tool_folder = settings_.debugger_folder = tool_.Path();
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
  }

  void TearDown() override {
    // A launcher left by a failed step, with the debugger in its group.
    for (const platform::ProcessInfo& p : OwnLaunchers()) ::kill(-p.pid, SIGTERM);
  }

  // The IDE's start of the launcher for `program_file`, as its Debug command
  // does; `emulation` is the project's simulator setting.
  void StartFromIde(const std::string& program_file, bool emulation,
                    const std::string& batch = {}) {
    settings_.use_emulation = emulation;
    ide::ProgramSteering::Host host;
    host.message = [this](const std::string& text) { ide_messages_.push_back(text); };
    host.ask = [](const std::string&, bool) { return ide::Answer::kYes; };
    steering_ = std::make_unique<ide::ProgramSteering>(
        settings_, desktop_.get(), ide::ChildEnvironment(display_->Environment(), settings_),
        host);
    ASSERT_TRUE(steering_->StartLoader(program_file, batch, temp_.File("project")))
        << testing::PrintToString(ide_messages_);
  }

  // The launchers the IDE (this process) started from the test's folder.
  std::vector<platform::ProcessInfo> OwnLaunchers() const {
    std::vector<platform::ProcessInfo> out;
    for (const platform::ProcessInfo& p : platform::ListProcesses())
      if (p.ppid == ::getpid() && p.exe == tool_.File("Zem71")) out.push_back(p);
    return out;
  }
  bool WaitForLauncherEnd() {
    return testing_gui::WaitUntil([&] { return OwnLaunchers().empty(); }, kTimeoutMs);
  }
  bool WaitForWindow(const std::string& caption) {
    return testing_gui::WaitUntil([&] { return display_->Xdotool({"search", "--name", caption}); },
                                  kTimeoutMs);
  }
  // The screen once something other than the bare root is in its middle,
  // kept as grabbed (the dialog may be gone a moment later). A dialog that
  // waits for the user must show; one that goes on by its timer may be gone
  // before a grab on a loaded machine, and is kept only when caught.
  void Screenshot(const std::string& name, bool waits_for_user) {
    Image screen;
    const bool shown = display_->WaitFor(
        [](const Image& i) {
          return !i.Near(testing_gui::XvfbDisplay::kWidth / 2,
                         testing_gui::XvfbDisplay::kHeight / 2, i.At(2, 2));
        },
        waits_for_user ? kTimeoutMs : 5000, &screen);
    if (waits_for_user) {
      EXPECT_TRUE(shown) << name;
    }
    if (!shown) return;
    const std::string ppm = temp_.Write(
        "grab.ppm", "P6\n" + std::to_string(screen.width) + " " + std::to_string(screen.height) +
                        "\n255\n" + screen.rgb);
    platform::ProcessOptions convert;
    convert.argv = {"convert", ppm, testing_gui::ArtefactPath(name + ".png")};
    std::string out;
    EXPECT_EQ(platform::RunAndCapture(convert, out), 0) << name;
  }
  std::string Key(const char* key) {
    return platform::IniGetString(settings_.ini_path, "DIVAR_ZEM71", key);
  }
  bool AddAdapter(AdapterModel& model) {
    std::string error;
    const bool ok = usb_.Add(model, usbif::DefaultUsbIds(model.generation())[0], 2, &error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  UmockdevAdapters usb_;
  testing_support::TempFolder temp_;
  testing_support::TempFolder tool_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  std::unique_ptr<platform::Desktop> desktop_;
  ide::IdeSettings settings_;
  std::unique_ptr<ide::ProgramSteering> steering_;
  std::vector<std::string> ide_messages_;
};

TEST_F(Zem71FromTheIde, ProbesAndConfiguresTheAdapterThenStartsTheDebugger) {
  AdapterModel model(Generation::kFirst);
  model.ice_id = 0x00010002;
  model.subboard_id = 0x0003;
  model.pod_id = 0x0004;
  ASSERT_TRUE(AddAdapter(model));
  launcher_test::InstallRecordingDebugger(tool_, "QorQnt");
  tool_.Write("zld/board.zld", kBoardRecord);
  tool_.Write("zld/sim.zld", kEmulationRecord);
  tool_.Write("zld/chk.hex", "DUMMY\r\n");
  tool_.Write("zld/upd.hex", "DUMMY\r\n");
  tool_.Write("zld/lca.hex", ":10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n");
  // A program file whose name holds a blank and a quote, naming a chip of
  // the board's list: the proposal is sure and starts after a second.
  const std::string program =
      temp_.Write("project/my \"prog\" v1.elf", launcher_test::ExecutableNaming("TQ71F000"));
  ASSERT_NO_FATAL_FAILURE(StartFromIde(program, false));

  ASSERT_TRUE(WaitForWindow(kLoaderCaption));
  Screenshot("loader-adapter", false);
  ASSERT_TRUE(WaitForLauncherEnd());
  EXPECT_EQ(launcher_test::RecordedArgs(tool_, "QorQnt"), std::vector<std::string>{program});
  EXPECT_EQ(tool_.Read("QorQnt.ini"), settings_.ini_path);  // the same INI file for the debugger
  EXPECT_EQ(Key("DRIVER"), "0," + tool_.File("QntIfUSB.so"));
  EXPECT_EQ(Key("ZCB_ID"), "00010002-0003-0004");
  EXPECT_EQ(Key("ZLD_FILE"), tool_.File("zld/board.zld"));
  EXPECT_EQ(Key("DEBUGGER"), "QorQnt");
  std::lock_guard<std::mutex> guard(usb_.mutex());
  // The logic went down and the adapter keeps the record's name.
  EXPECT_GT(launcher_test::LogicFramesOf(model), 0u);
  EXPECT_EQ(launcher_test::ConfigNameOf(model), std::string("board") + std::string(11, '\0'));
}

TEST_F(Zem71FromTheIde, WithoutAnAdapterTheEmulationRecordIsProposedAfterAYes) {
  launcher_test::InstallRecordingDebugger(tool_, "QorQnt");
  tool_.Write("zld/board.zld", kBoardRecord);
  tool_.Write("zld/sim.zld", kEmulationRecord);
  // A chip no record's list names: the proposal is not sure.
  const std::string program =
      temp_.Write("project/other.elf", launcher_test::ExecutableNaming("TQ71F777"));
  ASSERT_NO_FATAL_FAILURE(StartFromIde(program, false));

  ASSERT_TRUE(WaitForWindow(kErrorCaption));
  Screenshot("question", true);
  ASSERT_TRUE(display_->Xdotool({"key", "Return"}));  // YES, the default
  // The list opens and the start follows after the longer wait.
  ASSERT_TRUE(WaitForWindow(kLoaderCaption));
  Screenshot("loader-unsure", false);
  ASSERT_TRUE(WaitForLauncherEnd());
  EXPECT_EQ(launcher_test::RecordedArgs(tool_, "QorQnt"), std::vector<std::string>{program});
  EXPECT_EQ(Key("DRIVER"), "EMULATION");
  EXPECT_EQ(Key("ZCB_ID"), "----");
  EXPECT_EQ(Key("ZLD_FILE"), tool_.File("zld/sim.zld"));
  EXPECT_EQ(Key("DEBUGGER"), "QorQnt");
}

TEST_F(Zem71FromTheIde, TheSimulatorSettingBringsTheDebuggerUpOnTheSimulator) {
  AdapterModel model(Generation::kSecond);
  ASSERT_TRUE(AddAdapter(model));
  // The real debugger; it keeps its own folder in the suite.
  fs::create_symlink(QENTRA_QORQNT_PROGRAM, tool_.File("QorQnt"));
  fs::copy_file(QENTRA_SAMPLE_ZLD, tool_.File("zld/TQ71F000.ZLD"));
  fs::copy_file(QENTRA_COUNTER_ELF, temp_.File("project/counter.elf"));
  // The start-up batch runs the sample to a breakpoint and saves the state.
  const std::string batch =
      temp_.Write("project/start.cmd", "LOAD counter.elf\nSBP 800A\nG\nWAIT\nSAVE state.zds\n");
  ASSERT_NO_FATAL_FAILURE(StartFromIde(temp_.File("project/counter.elf"), true, batch));

  platform::WindowHandle debugger = 0;
  ASSERT_TRUE(testing_gui::WaitUntil(
      [&] { return (debugger = steering_->FindOwnDebuggerWindow()) != 0; }, kTimeoutMs));
  EXPECT_TRUE(testing_gui::WaitUntil(
      [&] { return platform::FileExists(temp_.File("project/state.zds")); }, kTimeoutMs));
  Screenshot("debugger-on-simulator", true);
  EXPECT_EQ(Key("DRIVER"), "EMULATION");
  EXPECT_EQ(Key("ZLD_FILE"), tool_.File("zld/TQ71F000.ZLD"));
  // Its own quiet close; the launcher ends with it.
  EXPECT_TRUE(desktop_->SendCopyData(debugger, 0, 0, std::string("QQ") + '\0', kTimeoutMs).has_value());
  ASSERT_TRUE(WaitForLauncherEnd());
  std::lock_guard<std::mutex> guard(usb_.mutex());
  EXPECT_TRUE(model.frames().empty());  // no adapter was opened
}

}  // namespace
