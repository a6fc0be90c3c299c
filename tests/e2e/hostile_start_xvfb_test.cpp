// The windowed programs of the tool folder started on hostile ground, on a
// private Xvfb display: a FIFO named as the document (refused with the
// program's message instead of waiting for a writer for ever) and a runtime
// folder that belongs to another user (refused with a message naming it, so
// no window endpoint lands anywhere else).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/process.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTimeoutMs = 30000;

class HostileStart : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<testing_gui::XvfbDisplay>(temp_.Path());
    ASSERT_TRUE(display_->Ok()) << display_->Error();
    fs::create_directories(temp_.File("work"));
  }
  void TearDown() override {
    if (program_.Started() && program_.Running()) {
      program_.Terminate(9);
      program_.Wait(5000);
    }
  }
  void Start(const std::string& name, const std::vector<std::string>& args) {
    std::vector<std::string> argv{std::string(QENTRA_SUITE_FOLDER) + "/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    program_ = platform::Process();  // each start gets a new process
    ASSERT_TRUE(display_->Start(program_, argv, temp_.File("work"), temp_.File(name + ".log")));
  }
  // A message box (a dialog window) is shown.
  bool BoxShown() {
    return testing_gui::WaitUntil(
        [&] { return !display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG").empty(); },
        kTimeoutMs);
  }
  void Shot(const std::string& name) { display_->SavePng(testing_gui::ArtefactPath(name + ".png")); }

  testing_support::TempFolder temp_;
  std::unique_ptr<testing_gui::XvfbDisplay> display_;
  platform::Process program_;
};

const struct {
  const char* program;
  const char* document;
} kDocuments[] = {
    {"Scrivo", "f.S"},
    {"Glf2", "f.crd"},
    {"Segmo", "f.pnl"},
    {"Flashor", "f.fui"},
};

TEST_F(HostileStart, AFifoAsTheDocumentIsRefusedWithTheProgramsMessage) {
  for (const auto& c : kDocuments) {
    SCOPED_TRACE(c.program);
    const std::string fifo = temp_.File(std::string("work/") + c.document);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Start(c.program, {fifo});
    EXPECT_TRUE(BoxShown()) << temp_.Read(std::string(c.program) + ".log");
    Shot(std::string("fifo-") + c.program);
    EXPECT_TRUE(program_.Running());  // waiting for the box, not for a writer
    program_.Terminate(9);
    program_.Wait(kTimeoutMs);
    fs::remove(fifo);
  }
}

TEST_F(HostileStart, ARuntimeFolderOfAnotherUserIsRefusedWithItsName) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a folder that belongs to another user";
  // Made by someone else before the program starts.
  const std::string squatted = display_->EndpointFolder();
  fs::create_directories(squatted);
  ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(squatted.c_str(), 0777), 0);
  for (const char* program : {"QorQnt", "Scrivo", "Segmo", "Flashor"}) {
    SCOPED_TRACE(program);
    Start(program, {});
    const std::string log = std::string(program) + ".log";
    EXPECT_TRUE(BoxShown()) << temp_.Read(log);
    Shot(std::string("squatted-") + program);
    EXPECT_TRUE(testing_gui::WaitUntil(
        [&] { return temp_.Read(log).find(squatted + " belongs to another user") != std::string::npos; },
        kTimeoutMs))
        << temp_.Read(log);
    // The box answered, the program ends without having started.
    // No window manager gives the box the focus: it is given here.
    for (const std::string& box : display_->ShownWindowsOfType("_NET_WM_WINDOW_TYPE_DIALOG"))
      display_->Xdotool({"windowfocus", "--sync", box, "key", "Return"});
    const std::optional<int> code = program_.Wait(kTimeoutMs);
    if (!code) program_.Terminate(9), program_.Wait(kTimeoutMs);
    EXPECT_TRUE(code.has_value() && *code != 0);
    EXPECT_TRUE(fs::is_empty(squatted));
    EXPECT_TRUE(fs::is_empty(temp_.File("work")));
  }
}

}  // namespace
