// Drivalo end to end: the built program in DeviceDriver/ of a tool folder of
// the test's own, its rules folder set beside it, a fake udevadm first on
// PATH that records its arguments, and private runtime and temporary
// folders, so the run touches nothing of the machine's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "firmware/drivalo/drivalo_options.h"
#include "firmware/drivalo/udev_rules.h"
#include "platform/env.h"
#include "platform/path.h"
#include "testing/child_run.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildRun;

constexpr char kReload[] = "control --reload\n";
constexpr char kTrigger[] = "trigger --subsystem-match=usb --action=add\n";

class DrivaloProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"tool/DeviceDriver", "rules", "bin", "tmp", "run"})
      fs::create_directories(temp_.File(dir));
    fs::permissions(temp_.File("run"), fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(QENTRA_DRIVALO_PROGRAM, Program());
    Settings("[Drivalo]\nRULES_FOLDER=" + temp_.File("rules") + "\n");
    FakeUdevadm(0);
  }
  std::string Program() const { return temp_.File("tool/DeviceDriver/Drivalo"); }
  void Settings(const std::string& text) { temp_.Write("tool/DeviceDriver/Drivalo.ini", text); }
  void FakeUdevadm(int code) {
    const std::string script = "#!/bin/sh\necho \"$@\" >> '" + temp_.File("udevadm.log") +
                               "'\nexit " + std::to_string(code) + "\n";
    temp_.Write("bin/udevadm", script);
    fs::permissions(temp_.File("bin/udevadm"), fs::perms::owner_all);
  }
  std::vector<std::string> Environment() const {
    return {"PATH=" + temp_.File("bin") + ":" + platform::GetEnvOr("PATH", "/usr/bin:/bin"),
            "TMPDIR=" + temp_.File("tmp"), "XDG_RUNTIME_DIR=" + temp_.File("run"), "LANG=C"};
  }
  ChildRun Run(const std::vector<std::string>& args, std::vector<std::string> prefix = {}) {
    platform::ProcessOptions options;
    options.argv = std::move(prefix);
    options.argv.push_back(Program());
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = temp_.Path();
    options.env = Environment();
    return testing_support::RunChild(options);
  }
  std::string UdevadmLog() const {
    return fs::exists(temp_.File("udevadm.log")) ? temp_.Read("udevadm.log") : "";
  }
  bool TempLeftEmpty() const { return fs::is_empty(temp_.File("tmp")); }
  std::string Rules() const { return temp_.Read(std::string("rules/") + drivalo::kRulesFileName); }

  testing_support::TempFolder temp_;
};

TEST_F(DrivaloProgram, InstallsTheRulesAndRunsUdevadm) {
  temp_.Write("tool/Flashor.ids", "# the updater's real devices\n1234:abcd\n");
  ChildRun run = Run({});
  ASSERT_TRUE(run.started) << run.err;
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "The device rules are installed.\n");
  const std::string rules = Rules();
  for (const char* line :
       {"SUBSYSTEM==\"usb\", ATTR{idVendor}==\"ffff\", ATTR{idProduct}==\"7101\", TAG+=\"uaccess\"\n",
        "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"ffff\", ATTR{idProduct}==\"7102\", TAG+=\"uaccess\"\n",
        "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"1234\", ATTR{idProduct}==\"abcd\", TAG+=\"uaccess\"\n"})
    EXPECT_NE(rules.find(line), std::string::npos) << line;
  EXPECT_EQ(rules.find("7110"), std::string::npos);  // the ids file replaced the placeholder
  EXPECT_EQ(UdevadmLog(), std::string(kReload) + kTrigger);
  EXPECT_TRUE(TempLeftEmpty());
  struct stat st {};
  ASSERT_EQ(stat(temp_.File("rules").c_str(), &st), 0);
}

// Without a display the installer's report is the run's output: when it
// cannot be written, the run is an error exit that says so.
TEST_F(DrivaloProgram, ALostReportIsAnErrorExit) {
  ChildRun run = Run({}, {"sh", "-c", "exec \"$0\" \"$@\" > /dev/full"});
  ASSERT_TRUE(run.started) << run.err;
  EXPECT_EQ(run.code, drivalo::kExitFailure) << run.err;
  EXPECT_NE(run.err.find("ERROR : Fail to write standard output (No space left on device)"), std::string::npos)
      << run.err;
}

// The adapters' ids files are read from the tool folder itself, never from
// a file beside it whose name merely begins with the folder's.
TEST_F(DrivaloProgram, TheAdapterIdsComeFromTheToolFolderOnly) {
  temp_.Write("tool/QntIfUSB.ids", "1111:2222\n");
  temp_.Write("tool/QntIfUS2.ids", "3333:4444\n");
  temp_.Write("toolQntIfUSB.ids", "dead:beef\n");
  temp_.Write("toolQntIfUS2.ids", "dead:f00d\n");
  ChildRun run = Run({});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string rules = Rules();
  for (const char* id : {"ATTR{idVendor}==\"1111\", ATTR{idProduct}==\"2222\"",
                         "ATTR{idVendor}==\"3333\", ATTR{idProduct}==\"4444\""})
    EXPECT_NE(rules.find(id), std::string::npos) << id << " in:\n" << rules;
  EXPECT_EQ(rules.find("dead"), std::string::npos) << rules;
}

TEST_F(DrivaloProgram, ReplacesOldRulesAtomically) {
  const std::string old_path = temp_.Write(std::string("rules/") + drivalo::kRulesFileName, "old\n");
  const int old_fd = open(old_path.c_str(), O_RDONLY);
  ASSERT_GE(old_fd, 0);
  EXPECT_EQ(Run({}).code, 0);
  // The old file was replaced by a rename, not rewritten in place: a reader
  // that had it open still reads it whole, and nothing else is left.
  char buf[8] = {};
  EXPECT_EQ(pread(old_fd, buf, sizeof buf, 0), 4);
  EXPECT_STREQ(buf, "old\n");
  close(old_fd);
  EXPECT_EQ(Rules().rfind("# The Qentra tool suite", 0), 0u);
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(temp_.File("rules"))) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(DrivaloProgram, FailuresExitWithTheFailureCodeAndCleanUp) {
  FakeUdevadm(1);
  ChildRun run = Run({});
  EXPECT_EQ(run.code, drivalo::kExitFailure);
  EXPECT_NE(run.err.find("udevadm control failed"), std::string::npos) << run.err;
  EXPECT_EQ(UdevadmLog(), kReload);  // the trigger is not tried
  EXPECT_TRUE(TempLeftEmpty());

  Settings("[Drivalo]\nRULES_FOLDER=" + temp_.File("no/such/folder") + "\n");
  run = Run({});
  EXPECT_EQ(run.code, drivalo::kExitFailure);
  // One line for the one failure: the file and why.
  EXPECT_NE(run.err.find("Cannot write " + temp_.File("no/such/folder") + "/"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find(" (No such file or directory)\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("cannot write"), std::string::npos) << run.err;
  EXPECT_TRUE(TempLeftEmpty());
}

TEST_F(DrivaloProgram, SecondInstanceIsRefused) {
  fs::create_directories(temp_.File("run/qentra"));
  fs::permissions(temp_.File("run/qentra"), fs::perms::owner_all, fs::perm_options::replace);
  const int fd = open(temp_.File("run/qentra/Drivalo.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);  // as a running Drivalo holds it
  ChildRun run = Run({});
  EXPECT_EQ(run.code, drivalo::kExitRunning);
  EXPECT_NE(run.err.find("Drivalo is already running."), std::string::npos) << run.err;
  EXPECT_EQ(UdevadmLog(), "");
  EXPECT_TRUE(TempLeftEmpty());
  close(fd);
  EXPECT_EQ(Run({}).code, 0);  // the lock goes with its holder
}

TEST_F(DrivaloProgram, OptionsLanguageAndXmlComment) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* out;  // standard output, or nullptr to skip
    const char* err;  // part of standard error
  };
  const Case cases[] = {
      {{"/L", "0x411"}, 0, "デバイスのルールをインストールしました。\n", ""},
      {{"/L", "1041"}, 0, "デバイスのルールをインストールしました。\n", ""},
      {{"/Q"}, 0, "", ""},
      {{"/L"}, drivalo::kExitFailure, "", "ERROR : /L requires LCID"},
      {{"/x"}, drivalo::kExitFailure, "", "ERROR : /x is unknown option."},
  };
  for (const Case& c : cases) {
    ChildRun run = Run(c.args);
    EXPECT_EQ(run.code, c.code) << c.args[0] << run.err;
    if (c.out) {
      EXPECT_EQ(run.out, c.out) << c.args[0];
    }
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.args[0] << ": " << run.err;
    EXPECT_TRUE(TempLeftEmpty());
  }
  temp_.Write("tool/DeviceDriver/Drivalo.xml", "<dpinst><!-- Drivalo_opt /q /evil --></dpinst>");
  ChildRun run = Run({});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "");  // /q from the comment came through
  EXPECT_NE(run.err.find("/evil"), std::string::npos) << run.err;
}

TEST_F(DrivaloProgram, WithoutRootTheSystemRulesAreRefused) {
  Settings("");  // the system's rules folder
  std::vector<std::string> as_user;
  if (geteuid() == 0) {
    // Run as an unprivileged user, with folders that user may use.
    for (const char* dir : {"run", "tmp"})
      ASSERT_EQ(chown(temp_.File(dir).c_str(), 65534, 65534), 0);
    fs::permissions(temp_.Path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    as_user = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  ChildRun run = Run({}, as_user);
  ASSERT_TRUE(run.started) << run.err;
  EXPECT_EQ(run.code, drivalo::kExitFailure) << run.err;
  EXPECT_NE(run.err.find("Installing the device rules needs root."), std::string::npos) << run.err;
  EXPECT_EQ(UdevadmLog(), "");
  EXPECT_TRUE(TempLeftEmpty());
}

// With a display the report shows in a window, captioned with the
// program's name, and the program ends when it is answered.
TEST_F(DrivaloProgram, WithADisplayTheReportShowsInAWindow) {
  testing_gui::XvfbDisplay display(temp_.File("x"));
  ASSERT_TRUE(display.Ok()) << display.Error();
  // A rules folder that cannot be written: the installer fails before it
  // would run udevadm.
  Settings("[Drivalo]\nRULES_FOLDER=" + temp_.File("no/such/folder") + "\n");
  platform::Process drivalo;
  ASSERT_TRUE(display.Start(drivalo, {Program()}, temp_.Path(), temp_.File("drivalo.log"),
                            {"TMPDIR=" + temp_.File("tmp"), "LANG=C"}));
  std::vector<std::string> shown;
  const bool window = testing_gui::WaitUntil([&] { return !(shown = display.ShownWindowsNamed("^Drivalo$")).empty(); },
                                             30000);
  display.SavePng(testing_gui::ArtefactPath("report.png"));
  ASSERT_TRUE(window) << temp_.Read("drivalo.log");
  EXPECT_TRUE(drivalo.Running());
  // The failure's box shows the error icon: coloured pixels (the text and
  // the box itself are grey).
  const std::optional<testing_gui::ScreenRect> box = display.FrameRect(shown.front());
  ASSERT_TRUE(box.has_value());
  EXPECT_TRUE(display.WaitFor(
      [&](const testing_gui::Image& i) {
        int coloured = 0;
        for (int y = box->y; y < box->y + box->height; ++y)
          for (int x = box->x; x < box->x + box->width; ++x) {
            const testing_gui::Rgb c = i.At(x, y);
            coloured += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 80;
          }
        return coloured > 100;
      },
      30000))
      << box->x << "," << box->y << " " << box->width << "x" << box->height;
  display.SavePng(testing_gui::ArtefactPath("report_icon.png"));
  ASSERT_TRUE(display.Xdotool({"windowfocus", "--sync", shown.front(), "key", "Return"}));
  EXPECT_EQ(drivalo.Wait(30000), std::optional<int>(drivalo::kExitFailure));
  EXPECT_TRUE(TempLeftEmpty());
}

}  // namespace
