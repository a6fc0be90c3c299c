// The IDE session fixture under a private X display: a tool folder made of
// the built one with the probe builds of the IDE and the editor, the IDE
// started on the display, its probe endpoint for reading the frame and
// filling its dialogs, and the menu commands as other programs send them.
// Test code only.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "ide/app/tests/ide_tool_folder.h"
#include "ide/core/new_project.h"
#include "platform/desktop.h"
#include "platform/frame_placement.h"
#include "platform/file.h"
#include "platform/ini.h"
#include "platform/process.h"
#include "platform/window_message.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"
#include "testing/test_user.h"

namespace ide_session {

namespace fs = std::filesystem;
inline constexpr int kTimeoutMs = 60000;
inline constexpr const char* kChip = "TQ71F000 (Qentra core, 32 KB flash ROM)";

// Commands as the menus send them.
inline constexpr int kNewProject = 40001, kBuild = 40203, kExecuteDebugger = 40301, kSearch = 901,
              kExit = 57665, kProjectProperties = 40004, kFileProperties = 40112,
              kEditorConfig = 40401, kDebuggerConfig = 40402, kCopy = 57634;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class IdeSession : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path());
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
    tool_ = temp_.File("tool");
    ide_testing::MakeToolFolder(tool_, QENTRA_BUILT_SUITE, QENTRA_IDE_PROBE, QENTRA_SCRIVO_PROBE);
    fs::create_directories(temp_.File("projects"));
    // No DEBUGGER_PATH: the launcher is found at the top of the tool folder.
    temp_.Write("config/qentra/IdeQnts.ini",
                "[DIVAR_IDE]\nPROJECT_DIRECTORY=" + temp_.File("projects") + "\n");
  }
  void TearDown() override {
    for (const platform::WindowInfo& w : desktop_->EnumWindows()) {
      if (w.window_class == "ScrivoProbeClass" || w.window_class == "IdeProbeClass" ||
          w.window_class == "KiwanVavZemDebuggerClass" || w.window_class == "KiwanVavZemSegmoClass")
        ::kill(w.pid, SIGTERM);
    }
    if (ide_ && ide_->Running()) {
      ide_->Terminate(SIGTERM);
      ide_->Wait(kTimeoutMs);
    }
  }

  void StartIde(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv{tool_ + "/IdeQnts"};
    argv.insert(argv.end(), args.begin(), args.end());
    ide_ = std::make_unique<platform::Process>();
    ASSERT_TRUE(display_->Start(*ide_, argv, temp_.Path(), temp_.File("ide.log"), env));
    ASSERT_TRUE(testing_gui::WaitUntil(
        [&] { return (probe_ = desktop_->FindWindow("IdeProbeClass")) != 0; }, kTimeoutMs))
        << ReadFile(temp_.File("ide.log"));
    ide_window_ = desktop_->FindWindow("KiwanVavZemIdeClassNotParent");
    ASSERT_NE(ide_window_, 0u);
  }
  int64_t Order(const std::string& text) {
    return desktop_->SendCopyData(probe_, 0, 0, text, kTimeoutMs).value_or(-1000);
  }
  std::string Query(const std::string& what) {
    const std::string file = temp_.File("answer.txt");
    if (Order("query " + what + " " + file) != 0) return "(no answer)";
    return ReadFile(file);
  }
  bool QueryBecomes(const std::string& what, const std::function<bool(const std::string&)>& test) {
    return testing_gui::WaitUntil([&] { return test(Query(what)); }, kTimeoutMs);
  }
  void Command(int id) {
    ASSERT_TRUE(desktop_->PostMessage(ide_window_, platform::kWmCommand, id, 0));
  }
  // Builds and waits for the completion line.
  std::string Build() {
    // The command is posted: until the build begins, the console still holds
    // the last build's completion line. A build whose output is the same as
    // the last one's lets this wait run out; its result is then there anyway.
    const std::string before = Query("console");
    Command(kBuild);
    testing_gui::WaitUntil([&] { return Query("running") == "1" || Query("console") != before; }, 5000);
    EXPECT_TRUE(QueryBecomes("console", [](const std::string& c) {
      return c.find("=====") != std::string::npos;
    })) << Query("console") << Query("messages");
    EXPECT_TRUE(QueryBecomes("running", [](const std::string& r) { return r == "0"; }));
    // The colours come with the result, after the completion line.
    testing_gui::WaitUntil([&] { return Query("coloured") != "0 0"; }, 2000);
    return Query("console");
  }
  void Shot(const std::string& name) {
    display_->SavePng(testing_gui::ArtefactPath(name + ".png"));
  }
  // Waits for a modal dialog with this title.
  bool DialogOpen(const std::string& title) {
    return QueryBecomes("dialog", [&](const std::string& d) { return d.rfind(title, 0) == 0; });
  }
  std::string Project() const { return temp_.File("projects/Demo"); }
  // The user's settings on the test display (its configuration folder).
  std::string Ini() const { return temp_.File("config/qentra/IdeQnts.ini"); }
  // A program of the tool folder replaced by a script (the folder's file is
  // a link to the build's, which stays as it is).
  void WriteScript(const std::string& name, const std::string& body) {
    const std::string path = tool_ + "/" + name;
    fs::remove(path);
    temp_.Write("tool/" + name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }
  // The index of the first console line that holds every text, or -1.
  static int ConsoleLineWith(const std::string& out, const std::vector<std::string>& texts) {
    std::istringstream lines(out);
    int index = 0;
    for (std::string l; std::getline(lines, l); ++index) {
      bool all = true;
      for (const std::string& t : texts) all = all && l.find(t) != std::string::npos;
      if (all) return index;
    }
    return -1;
  }
  // The delivered program, which shows its messages in boxes, started as
  // `user` with `args`: the user's own folders and `own` are given to it,
  // the rest of the tool folder is the build's files, linked: root's.
  void StartDeliveredIdeAs(const testing_support::TestUser& user, std::vector<std::string> own,
                           const std::vector<std::string>& args) {
    for (const char* folder : {"projects", "config", "cache", "home", "user-run"}) own.push_back(temp_.File(folder));
    for (const std::string& folder : own) {
      fs::create_directories(folder);
      ASSERT_TRUE(user.Own(folder)) << folder;
    }
    fs::permissions(temp_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
    fs::remove(tool_ + "/IdeQnts");
    fs::copy_file(std::string(QENTRA_BUILT_SUITE) + "/IdeQnts", tool_ + "/IdeQnts");
    std::vector<std::string> argv = user.RunAs();
    argv.push_back(tool_ + "/IdeQnts");
    argv.insert(argv.end(), args.begin(), args.end());
    ide_ = std::make_unique<platform::Process>();
    ASSERT_TRUE(display_->Start(*ide_, argv, temp_.File("projects"), temp_.File("projects/ide.log"),
                                {"XDG_RUNTIME_DIR=" + temp_.File("user-run")}));
  }
  // The IDE started, and a new project Demo made from the File menu with
  // its skeleton sources; `shot` names the dialog's screenshot ("" none).
  void NewDemoFromTheMenu(const std::string& shot) {
    StartIde();
    NewProjectFromTheMenu("Demo", shot);
  }
  // A new project `name` made from the File menu of the running IDE.
  void NewProjectFromTheMenu(const std::string& name, const std::string& shot) {
    Command(kNewProject);
    ASSERT_TRUE(DialogOpen("Create New Project")) << Query("messages");
    ASSERT_EQ(Order("set 2101 " + name), 0);
    ASSERT_EQ(Order("set 2104 " + std::string(kChip)), 0);
    ASSERT_TRUE(QueryBecomes("dialog", [](const std::string& d) { return d.find("\nok") != std::string::npos; }))
        << Query("dialog");
    if (!shot.empty()) Shot(shot);
    ASSERT_EQ(Order("press 5100"), 0);
    ASSERT_TRUE(QueryBecomes("tree", [&](const std::string& t) { return t.find(name + ".S") != std::string::npos; }))
        << Query("tree") << Query("messages");
  }
  void Close() {
    Command(57665);
    ASSERT_TRUE(ide_->Wait(kTimeoutMs).has_value());
  }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  std::unique_ptr<platform::Desktop> desktop_;
  std::string tool_;
  std::unique_ptr<platform::Process> ide_;
  platform::WindowHandle probe_ = 0, ide_window_ = 0;
};

}  // namespace ide_session
