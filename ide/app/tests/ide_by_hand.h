// The suite's delivered programs driven as a user drives them: the tool
// folder's own IdeQnts, Scrivo, Zem71, QorQnt and Segmo (the build's tool
// folder, linked file by file, without what a run left in it) on a private
// X display of 1280 x 1024 under a window manager (openbox), every step a
// key or a click sent through XTest with xdotool, and what the test checks
// read from the screen (pixels, window titles and geometry from the X
// server), the clipboard after the user's own copy keys, and the files on
// disk. Test code only.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ide/app/tests/ide_tool_folder.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "testing/gui/xvfb_display.h"
#include "testing/linked_folder.h"
#include "testing/temp_folder.h"

namespace ide_by_hand {

namespace fs = std::filesystem;
inline constexpr int kTimeoutMs = 60000;

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class IdeByHand : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path(), 1280, 1024);
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    ASSERT_TRUE(display_->StartWindowManager()) << display_->Error();
    desktop_ = std::make_unique<platform::Desktop>(display_->EndpointFolder());
    tool_ = temp_.File("tool");
    testing_support::LinkFolder(QENTRA_BUILT_SUITE, tool_);
    ide_testing::LeaveOutWhatTheIdeWrote(tool_);
    fs::create_directories(temp_.File("projects"));
  }
  void TearDown() override {
    // The programs the IDE started end with the test, however it ends.
    for (const platform::WindowInfo& w : desktop_->EnumWindows())
      if (ide_ && w.pid != ide_->Pid()) ::kill(w.pid, SIGTERM);
    if (ide_ && ide_->Running()) {
      ide_->Terminate(SIGTERM);
      ide_->Wait(kTimeoutMs);
    }
  }

  // The delivered IDE, started as from a desktop's menu; its frame shown.
  void StartIde(const std::string& log = "ide.log") {
    ide_ = std::make_unique<platform::Process>();
    ASSERT_TRUE(display_->Start(*ide_, {tool_ + "/IdeQnts"}, temp_.File("projects"), temp_.File(log)));
    ASSERT_FALSE(Shown("IDE for Qentra").empty()) << ReadFile(temp_.File(log));
  }
  // The id of a shown window whose title matches `name`, once there is one
  // (empty when none came).
  std::string Shown(const std::string& name) {
    std::string id;
    testing_gui::WaitUntil([&] {
      const std::vector<std::string> ids = display_->ShownWindowsNamed(name);
      if (!ids.empty()) id = ids.back();
      return !id.empty();
    }, kTimeoutMs);
    return id;
  }
  bool Gone(const std::string& name) {
    return testing_gui::WaitUntil([&] { return display_->ShownWindowsNamed(name).empty(); }, kTimeoutMs);
  }
  // Keys pressed one after the other in the window `id`, activated first
  // as a click on it would.
  bool Keys(const std::string& id, const std::vector<std::string>& keys) {
    std::vector<std::string> args{"windowactivate", "--sync", id, "key", "--delay", "60"};
    args.insert(args.end(), keys.begin(), keys.end());
    return display_->Xdotool(args);
  }
  // A text typed key by key into whatever has the keyboard.
  bool Type(const std::string& text) { return display_->Xdotool({"type", "--delay", "60", text}); }
  // What the text field with the keyboard shows, as the user copies it:
  // all of it selected and copied; the clipboard is emptied first, so an
  // old text never passes for the field's.
  std::string FieldText(const std::string& id) {
    std::string copied;
    testing_gui::WaitUntil([&] {
      display_->SetClipboard(kEmptied);
      if (!Keys(id, {"ctrl+a", "ctrl+c"})) return false;
      return testing_gui::WaitUntil([&] { return (copied = display_->Clipboard()) != kEmptied; }, 3000);
    }, kTimeoutMs);
    return copied;
  }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }
  std::string Project(const std::string& name) const { return temp_.File("projects/" + name); }

  static constexpr const char* kEmptied = "(emptied by the test)";
  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  std::unique_ptr<platform::Desktop> desktop_;
  std::string tool_;
  std::unique_ptr<platform::Process> ide_;
};

}  // namespace ide_by_hand
