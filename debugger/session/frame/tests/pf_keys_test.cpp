// The function-key table, its stored form and the KD command.
#include "debugger/session/frame/pf_keys.h"

#include <gtest/gtest.h>

#include "debugger/command/dialog_command.h"
#include "debugger/session/frame/tests/frame_fixture.h"
#include "debugger/core/settings/profile.h"

namespace frame_test {
namespace {

// Covers the function-key table from its stored bytes up to the keys that run commands. The KD
// command fills the guide's table, Load and Save carry it through a profile, and KeyCommand or
// OnKey turn a key id into the stored text. The 40 entries are four groups of ten, chosen by the
// shift state: entry = state * 10 + key - 1. The 26 control-letter commands are kept apart from
// them. Several tests use a guide without a bar or frame, since the table work needs neither.
TEST(PfKeyTable, StoredFormCutsAndTerminatesEveryField) {
  PfKeyTable table;
  table.commands[0] = "G";
  table.commands[39] = std::string(150, 'c');  // longer than a field
  table.labels[12] = "RUN";
  table.labels[13] = std::string(15, 'L');
  table.ctrl_commands[25] = "TRACE SAVE \"a b.trc\"";
  const auto bytes = table.Encode();
  // 40 commands of 101 bytes, 40 labels of 11 and 26 control-key commands of 101 make 4040 + 440 +
  // 2626 = 7106.
  ASSERT_EQ(bytes.size(), 7106u);
  // Fields sit at their fixed offsets with their terminating zero.
  EXPECT_EQ(bytes[0], 'G');
  EXPECT_EQ(bytes[1], 0);
  // The labels follow the 40 commands, so label 12 starts at 4040 + 132 = 4172.
  EXPECT_EQ(bytes[40 * 101 + 12 * 11], 'R');

  PfKeyTable back;
  ASSERT_TRUE(PfKeyTable::Decode(bytes, back));
  EXPECT_EQ(back.commands[0], "G");
  // A 101-byte field keeps 100 characters and its zero, so 50 of the 150 are lost. Labels keep 10
  // characters in 11 bytes in the same way.
  EXPECT_EQ(back.commands[39], std::string(100, 'c'));
  EXPECT_EQ(back.labels[12], "RUN");
  EXPECT_EQ(back.labels[13], std::string(10, 'L'));
  EXPECT_EQ(back.ctrl_commands[25], "TRACE SAVE \"a b.trc\"");

  // A stored table whose fields lack their zeros still reads bounded.
  std::array<uint8_t, kPfKeyTableBytes> full;
  full.fill('x');
  ASSERT_TRUE(PfKeyTable::Decode(full, back));
  EXPECT_EQ(back.commands[0], std::string(100, 'x'));
  EXPECT_EQ(back.labels[39], std::string(10, 'x'));
  EXPECT_EQ(back.ctrl_commands[25], std::string(100, 'x'));

  // One missing byte is enough to refuse the value; a partly filled table is not accepted.
  std::vector<uint8_t> shorter(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(PfKeyTable::Decode(shorter, back));
}

TEST(PfKeyTable, ShiftStatesAndBarMetrics) {
  EXPECT_EQ(PfShiftState(false, false), 0);
  EXPECT_EQ(PfShiftState(true, false), 1);
  EXPECT_EQ(PfShiftState(false, true), 2);
  EXPECT_EQ(PfShiftState(true, true), 3);
  struct Case {
    int letter, parent, width, height, bar;
  };
  // In these rows the button is 11 higher than the letter (13 gives 24, 10 gives 21) and the bar 6
  // higher than the button. A parent width of -1 still yields a usable button width.
  for (const Case& c :
       {Case{13, 815, 80, 24, 30}, Case{13, 100, 24, 24, 30}, Case{10, -1, 60, 21, 27}}) {
    const GuideBarMetrics m = ComputeGuideBarMetrics(c.letter, c.parent);
    EXPECT_EQ(m.button_width, c.width) << c.parent;
    EXPECT_EQ(m.button_height, c.height);
    EXPECT_EQ(m.bar_height, c.bar);
  }
}

class KdTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.Start()); }
  int Kd(const std::string& line) {
    CDialogCommand command(line, 0);
    // Returns 1 for a line that was taken and 0 for a refused one.
    return rig.guide->Command(command);
  }
  std::string Key(int id) {
    std::string command;
    EXPECT_TRUE(rig.guide->KeyCommand(id, command));
    return command;
  }
  FrameRig rig;
};

TEST_F(KdTest, StoresKeysByStateAndRefusesOtherForms) {
  EXPECT_EQ(Kd("KD SF3 RUN G"), 1);
  EXPECT_EQ(rig.guide->Table().labels[12], "RUN");
  // Ids from 51200 carry the shift state themselves: 51200 + 12 is entry 12, whatever keys are
  // held.
  EXPECT_EQ(Key(51212), "G");  // Shift+F3
  // The guide's button takes the state of the keys held.
  rig.bar.held = {true, false};
  // 51242 is the third button of the guide. With Shift held it means entry 10 + 2 = 12, and
  // without it entry 2, which is still empty.
  EXPECT_EQ(Key(51242), "G");
  rig.bar.held = {};
  EXPECT_EQ(Key(51242), "");

  struct Case {
    const char* line;
    int entry;
  };
  // PF is another spelling of F. CF is state 2, so CF1 is entry 20; AF is state 3, so AF10 is
  // entry 30 + 9 = 39.
  for (const Case& c : {Case{"KD F1 a b", 0}, Case{"KD PF10 a b", 9}, Case{"KD CF1 a b", 20},
                        Case{"KD AF10 a b", 39}}) {
    EXPECT_EQ(Kd(c.line), 1) << c.line;
    EXPECT_EQ(rig.guide->Table().commands[c.entry], "b") << c.line;
  }
  // Refused are key numbers outside 1 to 10, a missing or surplus word, an unknown prefix, a
  // control key that is not exactly one letter, and an unknown word.
  for (const char* line : {"KD F11 X Y", "KD F0 X Y", "KD F1 X", "KD F1 X Y Z", "KD BF1 X Y",
                           "KD ^1 X", "KD ^AB X", "KD NONSENSE"}) {
    EXPECT_EQ(Kd(line), 0) << line;
  }

  EXPECT_EQ(Kd("KD F2 ABCDEFGHIJKLMNO X"), 1);
  EXPECT_EQ(rig.guide->Table().labels[1], "ABCDEFGHIJ");
  // The quotes keep the three words together as one command and are not stored. A control key
  // takes no label, and ^a answers to id 51250.
  EXPECT_EQ(Kd("KD ^a \"D 8000 8010\""), 1);
  EXPECT_EQ(Key(51250), "D 8000 8010");
}

TEST_F(KdTest, LabelsFollowTheShiftKeysAndTheBarSwitches) {
  Kd("KD CF1 CLR X");
  rig.guide->UpdateLabels();
  EXPECT_EQ(rig.bar.labels[0], "     ");  // an empty label shows as five blanks
  const int relabels = rig.bar.relabels;
  rig.guide->UpdateLabels();
  EXPECT_EQ(rig.bar.relabels, relabels);  // nothing changed, nothing set
  // The second flag is state 2, so the first button now shows entry 20, the label set for CF1.
  rig.bar.held = {false, true};
  rig.guide->UpdateLabels();
  EXPECT_EQ(rig.bar.labels[0], "CLR");

  for (const char* word : {"OFF", "ON", "ONOFF"}) EXPECT_EQ(Kd(std::string("KD ") + word), 1);
  // ONOFF comes right after ON, so the bar ends up hidden only if that word really toggles it.
  EXPECT_FALSE(rig.frame_host.bars[static_cast<int>(FrameBar::kPfGuide)]);
}

TEST_F(KdTest, TheSheetChangesTheTableOnlyOnOk) {
  // Returning false stands for Cancel. What the sheet wrote into the table it was handed must not
  // reach the guide's own table.
  rig.bar.sheet = [](PfKeyTable& table) {
    table.commands[0] = std::string(120, 'g');
    return false;
  };
  // Without arguments KD opens the sheet, and the command counts as done even when the sheet is
  // cancelled.
  EXPECT_EQ(Kd("KD"), 1);
  EXPECT_EQ(rig.guide->Table().commands[0], "");
  rig.bar.sheet = [](PfKeyTable& table) {
    table.commands[0] = std::string(120, 'g');
    table.labels[0] = "FIRST-LABEL-LONG";
    return true;
  };
  EXPECT_EQ(Kd("KD"), 1);
  // Text from the sheet is cut to the field sizes just as KD and the stored form do it: 120
  // characters become 100, and the 16-character label becomes 10.
  EXPECT_EQ(rig.guide->Table().commands[0], std::string(100, 'g'));
  EXPECT_EQ(rig.guide->Table().labels[0], "FIRST-LABE");
}

TEST_F(KdTest, TheTableLivesInTheProfile) {
  Kd("KD F5 STEP T");
  CProfile profile;
  profile.Open(rig.d.folder.File("keys.zpf"), true, false);
  rig.guide->Save(profile);
  // A guide without bar and frame is enough to load a table.
  CPfkGuide other(nullptr, nullptr);
  other.Load(profile);
  EXPECT_EQ(other.Table().commands[4], "T");
  EXPECT_EQ(other.Table().labels[4], "STEP");

  // A stored value of another size is no table: the keys stay empty.
  CProfile damaged;
  damaged.Open(rig.d.folder.File("damaged.zpf"), true, false);
  const char junk[10] = "junk";
  damaged.SetProfile(kPfKeyProfileKey, junk, sizeof junk);
  CPfkGuide empty(nullptr, nullptr);
  empty.Load(damaged);
  EXPECT_EQ(empty.Table().commands[4], "");
}

// Two debuggers on one settings file change keys at once: at close each
// keeps the keys it changed, and the keys only the other changed are the
// other's; a key both changed is the last writer's.
TEST_F(KdTest, KeysTwoSessionsChangeAtOnceAreAllKept) {
  const std::string file = rig.d.folder.File("shared.zpf");
  rig.d.app->m_nStartupStep = kProfileSaveStartupStep;  // the sessions' start-up is over
  auto kd = [](CPfkGuide& guide, const std::string& line) {
    CDialogCommand command(line, 0);
    EXPECT_EQ(guide.Command(command), 1) << line;
  };
  {
    CProfile first;
    first.Open(file, true, true);
    CPfkGuide guide(nullptr, nullptr);
    guide.Load(first);
    kd(guide, "KD F1 ONE \"D 101\"");
    guide.Save(first);
    // Writes the common starting table, which both sessions below must find in the file.
    ASSERT_TRUE(first.Close());
  }
  CProfile a, b;
  a.Open(file, true, true);
  b.Open(file, true, true);
  CPfkGuide guide_a(nullptr, nullptr), guide_b(nullptr, nullptr);
  // Both guides load before either changes a key, so each starts from a table that holds only F1
  // of the keys set here.
  guide_a.Load(a);
  guide_b.Load(b);
  kd(guide_a, "KD F2 TWO \"D 102\"");
  kd(guide_a, "KD F4 FOUR-A \"D 1040\"");
  kd(guide_a, "KD ^a \"D 8000\"");
  kd(guide_b, "KD SF3 THREE \"D 103\"");
  kd(guide_b, "KD F4 FOUR-B \"D 1041\"");
  guide_a.Save(a);
  guide_b.Save(b);
  // The order of the closes decides F4: b writes after a, so FOUR-B must win.
  ASSERT_TRUE(a.Close());
  ASSERT_TRUE(b.Close());

  CProfile after;
  after.Open(file, true, false);
  CPfkGuide read(nullptr, nullptr);
  read.Load(after);
  const PfKeyTable& t = read.Table();
  struct Entry {
    int entry;
    const char* label;
    const char* command;
  };
  // F1 comes from the earlier session, F2 from a, Shift+F3 and F4 from b. No KD here sets entry 4,
  // so its text must pass through all the saves unchanged.
  for (const Entry& e : {Entry{0, "ONE", "D 101"}, Entry{1, "TWO", "D 102"},
                         Entry{12, "THREE", "D 103"}, Entry{3, "FOUR-B", "D 1041"},
                         Entry{4, "Go", "+G NOMSG"}}) {
    EXPECT_EQ(t.labels[e.entry], e.label) << e.entry;
    EXPECT_EQ(t.commands[e.entry], e.command) << e.entry;
  }
  EXPECT_EQ(t.ctrl_commands[0], "D 8000");
}

TEST_F(KdTest, AKeyRunsItsCommand) {
  Kd("KD F3 ECHO \"ECHO pressed\"");
  // 51202 is F3 without shift keys: 51200 + 2.
  rig.guide->OnKey(51202);
  ASSERT_FALSE(rig.d.script->lines.empty());
  EXPECT_EQ(rig.d.script->lines.back(), "ECHO pressed");
}

}  // namespace
}  // namespace frame_test
