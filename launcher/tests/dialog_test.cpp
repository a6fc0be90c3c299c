// The loader dialog's logic over scripted interface libraries: the search,
// the proposal and its timer, the questions, and the adapter configuration.
#include <random>

#include "launcher/loader_strings.h"
#include "launcher/tests/launcher_fixture.h"
#include "testing/temp_folder.h"

namespace launcher_test {
namespace {

constexpr char kRealRecord[] = "1:Real board\n2:0001\n3:chk.hex/upd.hex\n4:QorQnt\n5:TQ71F000/\n9:\n";
// EMULATION under key 2 makes this a simulator record, which is proposed without an adapter.
constexpr char kEmulationRecord[] = "1:Simulator\n2:EMULATION\n4:QorQnt\n5:TQ71F000/\n9:\n";

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() : app_(ui_) {
    app_.m_strZldRoot = temp_.Path() + "/";
    auto lib = std::make_unique<ScriptedInterface>("/suite/QntIfUSB.so", "USB");
    // The raw pointer is taken before the move, which leaves lib empty. The app owns the library
    // from then on, so lib_ is valid only while Interfaces() holds it.
    lib_ = lib.get();
    app_.Interfaces().push_back(std::move(lib));
  }
  void Zld(const std::string& name, const std::string& text) { temp_.Write(name, text); }
  // Runs the dialog as the front end would.
  CZem71Dlg& Run() {
    // The previous dialog is destroyed here, so a reference returned by an earlier Run() must not
    // be used after the next one.
    dialog_ = std::make_unique<CZem71Dlg>(app_);
    ui_.RunDialog(*dialog_);
    return *dialog_;
  }

  testing_support::TempFolder temp_;
  // Declared before app_ because the constructor passes it on. Tests reset it by assignment, which
  // keeps the same object in place for the app.
  RecordingUi ui_;
  CZem71App app_;
  ScriptedInterface* lib_;
  std::unique_ptr<CZem71Dlg> dialog_;
};

TEST_F(DialogTest, TheCpuInTheChipListStartsAfterOneSecond) {
  Zld("board.zld", kRealRecord);
  // Only index 2 has an adapter; the script answers every other Open with an error code.
  lib_->adapters[2] = ScriptedAdapter{};
  app_.m_strCpuName = "TQ71F000";
  // An empty script leaves the dialog as the search left it. The default one would fire the timer
  // at once, before the proposal could be checked.
  ui_.script = [](CZem71Dlg&) {};
  CZem71Dlg& dialog = Run();
  EXPECT_EQ(ui_.timers, std::vector<int>{kSureStartMs});
  EXPECT_FALSE(ui_.listOpened);
  EXPECT_TRUE(ui_.enabled);
  EXPECT_EQ(ui_.entries, std::vector<std::string>{" USB-2: Real board"});
  // The last field joins the adapter's three ids in hex: ice 0x00010002, subboard 0x0003 and pod
  // 0x0004.
  EXPECT_EQ(ui_.fields,
            std::vector<std::string>({"Real board", "QorQnt", "USB-2", "00010002-0003-0004"}));
  // Every device index was tried and each that opened was closed again.
  EXPECT_EQ(std::count_if(lib_->calls.begin(), lib_->calls.end(),
                          [](const std::string& c) { return c.rfind("Open(", 0) == 0; }),
            16);
  EXPECT_TRUE(lib_->open.empty());
  // No real timer runs in the test, so its expiry is played by hand; it must act like OK on the
  // proposed entry.
  dialog.OnTimer();
  EXPECT_FALSE(ui_.timerRunning);
  EXPECT_TRUE(ui_.configuring);
  EXPECT_EQ(ui_.ended, true);
  EXPECT_EQ(dialog.Choice().deviceIndex, 2);
  EXPECT_EQ(dialog.Choice().libraryPath, "/suite/QntIfUSB.so");
  EXPECT_EQ(dialog.Choice().zldPath, temp_.File("board.zld"));
}

TEST_F(DialogTest, AnUnsureProposalOpensTheListAndTheListStopsTheTimer) {
  Zld("board.zld", kRealRecord);
  lib_->adapters[0] = ScriptedAdapter{};
  // Two adapters fit the same record and no CPU name is set, so nothing singles out one candidate.
  lib_->adapters[1] = ScriptedAdapter{};
  ui_.script = [](CZem71Dlg&) {};
  CZem71Dlg& dialog = Run();
  EXPECT_EQ(ui_.timers, std::vector<int>{kUnsureStartMs});
  EXPECT_TRUE(ui_.listOpened);
  // Device 0 was the last interface used (the default).
  ASSERT_EQ(ui_.entries, std::vector<std::string>({" USB-0: Real board", " USB-1: Real board"}));
  dialog.OnSelConfirm(1);  // the timer goes on
  EXPECT_TRUE(ui_.timerRunning);
  EXPECT_EQ(ui_.fields[2], "USB-1");
  // Opening the list shows that the user wants to choose, so the start must no longer happen by
  // itself.
  dialog.OnDropDown();
  EXPECT_FALSE(ui_.timerRunning);
  dialog.OnSelChange(0);
  EXPECT_EQ(ui_.fields[2], "USB-0");
  dialog.OnSelChange(1);
  EXPECT_FALSE(ui_.ended.has_value());
  // OK takes the entry of the last OnSelChange, here entry 1, which is device 1.
  dialog.OnOK();
  EXPECT_EQ(ui_.ended, true);
  EXPECT_EQ(dialog.Choice().deviceIndex, 1);
}

TEST_F(DialogTest, NoCandidateAtAllEndsWithNoDebugger) {
  // No ZLD file under the root.
  Run();
  EXPECT_EQ(ui_.ErrorIds(), std::vector<int>{kIdsNoDebugger});
  EXPECT_EQ(ui_.errors[0].description, "Appropriate debugger is not found.");
  EXPECT_EQ(ui_.ended, false);
  // The search itself ended the dialog, so RunDialog never ran the script and no start was
  // scheduled.
  EXPECT_TRUE(ui_.timers.empty());
}

TEST_F(DialogTest, OnlyEmulationAsksFirstAndYesProposesIt) {
  Zld("sim.zld", kEmulationRecord);
  for (int answer : {kChoiceNo, kChoiceYes}) {
    // The assignment also resets answer and script to their defaults, so both must be set after
    // it.
    ui_ = RecordingUi{};
    ui_.answer = answer;
    ui_.script = [](CZem71Dlg&) {};
    Run();
    ASSERT_EQ(ui_.ErrorIds(), std::vector<int>{kIdsNoOcd});
    EXPECT_EQ(ui_.errors[0].kind, ErrorKind::kYesNo);
    if (answer == kChoiceNo) {
      EXPECT_EQ(ui_.ended, false);
    } else {
      // After YES the proposal still waits for its timer or the user, so the dialog has not ended
      // yet.
      EXPECT_FALSE(ui_.ended.has_value());
      EXPECT_EQ(ui_.entries, std::vector<std::string>{" Emulation: Simulator"});
      EXPECT_EQ(ui_.fields[2], "Emulation");
      EXPECT_EQ(ui_.fields[3], "----");
    }
  }
}

TEST_F(DialogTest, OptionTOpensNoLibraryAndTheOverrideTurnsRecordsIntoEmulation) {
  Zld("board.zld", kRealRecord);
  lib_->adapters[0] = ScriptedAdapter{};
  app_.m_bEmulation = true;
  Run();
  // An adapter is present at index 0, so the empty call list shows that probing was skipped and
  // did not merely fail.
  EXPECT_TRUE(lib_->calls.empty());
  EXPECT_EQ(ui_.ErrorIds(), std::vector<int>{kIdsNoDebugger});  // no emulation record

  ui_ = RecordingUi{};
  app_.m_bEmulation = false;
  // A held modifier key is simulated. The real record then counts as emulation, so the question
  // comes up instead of the no-debugger error; the default answer NO ends the dialog.
  app_.modifierState = [] { return true; };
  CZem71Dlg& dialog = Run();
  EXPECT_EQ(ui_.ErrorIds(), std::vector<int>{kIdsNoOcd});  // only emulation pairs left
  ASSERT_EQ(dialog.Records().size(), 1u);
  EXPECT_TRUE(dialog.Records()[0].emulation);
}

TEST_F(DialogTest, ProbingLeavesOutAdaptersThatFailAStep) {
  Zld("board.zld", "2:\n9:\n");
  for (const char* step :
       {"SetupInterfaceI0", "GetIceId", "GetSubboardId", "GetPodId", "ReadI0Ram", ""}) {
    lib_->adapters[0] = ScriptedAdapter{};
    // Each step named here comes after a successful Open, so the handle has to be closed again on
    // every failing path. The empty string makes no call fail and is the control case.
    lib_->adapters[0].failing = step;
    lib_->calls.clear();
    ui_ = RecordingUi{};
    CZem71Dlg& dialog = Run();
    // One entry remains even when the adapter is left out; a working adapter adds the second.
    EXPECT_EQ(dialog.Devices().size(), std::string(step).empty() ? 2u : 1u) << step;
    EXPECT_TRUE(lib_->open.empty()) << step;
  }
}

// The configuration of the chosen adapter: what it calls, and the result.
TEST_F(DialogTest, ConfigurationCallsWhatTheRecordAndTheAdapterNeed) {
  const std::string dir = temp_.Path() + "/";
  const struct {
    const char* what;
    std::string files;   // key 3
    std::string name;    // the adapter's configuration name
    // Matched as a prefix of the recorded call, so "ConfigFx" fails "ConfigFx(0,...)" but not
    // "UnconfigFx(0)".
    std::string failing;
    bool ok;
    // The full sequence from OnOK on, compared in order. When the adapter's name equals the
    // record's base name, ignoring case, and each listed file's region reports configured, nothing
    // is downloaded. Otherwise all three regions are cleared first, and the name is written last,
    // after every download has succeeded.
    std::vector<std::string> calls;
  } cases[] = {
      {"configured with two files: only asked", "a.hex/b.hex", "board", "", true,
       {"Open(0)", "SetupInterfaceI1", "GetFxConfigured(0)", "GetFxConfigured(1)", "Close(0)"}},
      {"configured with three files: region 2 never reports configured", "a.hex/b.hex/c.hex",
       "BOARD", "", true,
       {"Open(0)", "SetupInterfaceI1", "GetFxConfigured(0)", "GetFxConfigured(1)",
        "GetFxConfigured(2)", "UnconfigFx(0)", "UnconfigFx(1)", "UnconfigFx(2)",
        "ConfigFx(0," + dir + "a.hex)", "ConfigFx(1," + dir + "b.hex)",
        "ConfigFx(2," + dir + "c.hex)", "SetupInterfaceI0", "WriteI0Ram", "Close(0)"}},
      {"another name, one file, a trailing '/'", "a.hex/", "other", "", true,
       {"Open(0)", "SetupInterfaceI1", "UnconfigFx(0)", "UnconfigFx(1)", "UnconfigFx(2)",
        "ConfigFx(0," + dir + "a.hex)", "SetupInterfaceI0", "WriteI0Ram", "Close(0)"}},
      {"configured, no files", "", "board", "", true, {"Open(0)", "SetupInterfaceI1", "Close(0)"}},
      {"a failing download closes the adapter", "a.hex", "other", "ConfigFx", false,
       {"Open(0)", "SetupInterfaceI1", "UnconfigFx(0)", "UnconfigFx(1)", "UnconfigFx(2)",
        "ConfigFx(0," + dir + "a.hex)", "Close(0)"}},
      {"a failing set-up", "", "other", "SetupInterfaceI1", false,
       {"Open(0)", "SetupInterfaceI1", "Close(0)"}},
      {"a name outside the record's folder is not passed on", "a.hex/..\\..\\x.hex", "other", "",
       false,
       {"Open(0)", "SetupInterfaceI1", "UnconfigFx(0)", "UnconfigFx(1)", "UnconfigFx(2)",
        "ConfigFx(0," + dir + "a.hex)", "Close(0)"}},
      {"an absolute name is not passed on", "\\etc\\x.hex", "other", "", false,
       {"Open(0)", "SetupInterfaceI1", "UnconfigFx(0)", "UnconfigFx(1)", "UnconfigFx(2)",
        "Close(0)"}},
  };
  for (const auto& c : cases) {
    // The file is named board.zld, so "board" is the name an adapter must hold to count as
    // configured.
    Zld("board.zld", "1:B\n2:0001\n3:" + c.files + "\n4:QorQnt\n9:\n");
    lib_->adapters.clear();
    lib_->adapters[0] = ScriptedAdapter{};
    lib_->adapters[0].name = c.name;
    lib_->adapters[0].failing = c.failing;
    lib_->written.clear();
    ui_ = RecordingUi{};
    // The probe's calls are not the point here.
    ui_.script = [&](CZem71Dlg& d) {
      // The search has already run when the script starts, so clearing here leaves just the calls
      // that OnOK causes.
      lib_->calls.clear();
      d.OnOK();
    };
    CZem71Dlg& dialog = Run();
    EXPECT_EQ(dialog.EndedWithOk(), c.ok) << c.what;
    EXPECT_EQ(lib_->calls, c.calls) << c.what;
    EXPECT_TRUE(lib_->open.empty()) << c.what;
    // The base name goes to the adapter zero-filled to 16 bytes.
    if (c.ok && lib_->written.count(0)) {
      EXPECT_EQ(lib_->written[0], std::string("board") + std::string(11, '\0'));
    }
    if (!c.ok) {
      // Refused file names are reported through the same message as failing library calls.
      ASSERT_EQ(ui_.ErrorIds(), std::vector<int>{kIdsLibraryError}) << c.what;
      EXPECT_NE(ui_.errors[0].description.find("scripted error"), std::string::npos);
    }
  }
}

// Description files of random bytes, with key lines of hostile values mixed
// in, reach the end of the search and the configuration with a message of
// the launcher's own at most, and never hand the adapter a file from outside
// the records' folder.
TEST_F(DialogTest, RandomDescriptionFilesEndInAClearResult) {
  const std::string hostile[] = {"3:../../x.hex/a.hex", "3:/etc/x.hex", "4:../bin", "2:",
                                 "2:0", "5:TQ71F000/", "5:" + std::string(3000, 'T'), "1:\xff"};
  // The fixed seed gives the same files on every run, so a failing round can be repeated.
  std::mt19937 random(102);
  for (int round = 0; round < 40; ++round) {
    std::string bytes(static_cast<size_t>(random() % 2048), '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // The leading newline puts each hostile entry at the start of a line, whatever random byte
    // came before it.
    for (int line = 0; line < 6; ++line)
      bytes += std::string("\n") + hostile[random() % std::size(hostile)] + "\n";
    // Every third round, starting with round 0, leaves out the closing key 9 line, so unfinished
    // records are covered too.
    bytes += (round % 3 == 0) ? "" : "\n9:\n";
    Zld("r.zld", bytes);
    lib_->adapters.clear();
    lib_->adapters[0] = ScriptedAdapter{};
    lib_->calls.clear();
    ui_ = RecordingUi{};
    // YES carries the run past the emulation question, so that more rounds reach OnOK.
    ui_.answer = kChoiceYes;
    ui_.script = [](CZem71Dlg& d) { d.OnOK(); };
    CZem71Dlg& dialog = Run();
    for (int id : ui_.ErrorIds())
      EXPECT_TRUE(id == kIdsNoDebugger || id == kIdsNoOcd || id == kIdsLibraryError) << id;
    for (const std::string& call : lib_->calls) {
      if (call.rfind("ConfigFx(", 0) == 0) {
        // In "ConfigFx(0,/dir/a.hex)" the path follows the first comma. Both searches agree only
        // when it begins with the records' folder; for any other path the first one finds nothing.
        EXPECT_EQ(call.find("," + temp_.Path() + "/"), call.find(',')) << call;
      }
    }
    EXPECT_TRUE(lib_->open.empty());
    // A round may also end without success; when it succeeds, the choice can only be the one file
    // in the folder.
    if (dialog.EndedWithOk()) {
      EXPECT_EQ(dialog.Choice().zldPath, temp_.File("r.zld"));
    }
  }
}

}  // namespace
}  // namespace launcher_test
