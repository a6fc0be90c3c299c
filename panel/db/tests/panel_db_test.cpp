// Reading .ZQD scripts: blocks, DECLARE and the version gate, the first bad
// line, the look-ups, the chip dialog's choice and the database folders.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "panel/db/chip_choice.h"
#include "panel/db/panel_db.h"
#include "platform/file.h"
#include "testing/temp_folder.h"

namespace {

using paneldb::CChipDB;
using paneldb::CPanelDatabase;
using testing_support::TempFolder;

// Each test gets its own folder, database and message list, and scripts loaded within one test
// pile up in the same db.
class ZqdScript : public ::testing::Test {
 protected:
  // The running count gives every script its own file name (s0.ZQD, s1.ZQD), so a second Load adds
  // to what the first one left. The function returns void because ASSERT_TRUE needs it, and a
  // failed assertion leaves this helper but not the calling test.
  void Load(const std::string& script) {
    std::string path = t.Write("s" + std::to_string(count++) + ".ZQD", script);
    ASSERT_TRUE(paneldb::LoadZqdScript(db, path, Sink()));
  }
  // The callback holds the fixture's this pointer, so it must not outlive the running test.
  chipdb::ScriptMessageSink Sink() {
    return [this](const std::string& m) { messages.push_back(m); };
  }
  TempFolder t;
  CPanelDatabase db;
  std::vector<std::string> messages;
  int count = 0;
};

// DECLARE stores the record as it stands at that line, and the block then goes on changing the
// same record. SEGMENT 5 therefore reaches PANELB but not the entry declared before it.
TEST_F(ZqdScript, BlocksDeclareAndKeysThatCarryOn) {
  Load("; a panel\n"
       "\n"
       "begin_chip\n"
       "  LCD_PANEL\n"
       "  DIGIT 0 1\n"
       "  CHIP_LIST tq71a\n"
       "  DECLARE \"Panel A\"\n"
       "  SEGMENT 5\n"
       "  DECLARE PANELB\n"
       "END\n"
       "BEGIN_CHIP\n"
       "  DECLARE PANELC\n"
       "END\n");
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(db.chips.size(), 3u);
  const CChipDB& a = *db.chips[0];
  EXPECT_EQ(a.name, "Panel A");
  EXPECT_EQ(a.panel_type, paneldb::kLcdPanel);
  // A new entry's own name is appended to its list. Unquoted words are upper-cased (tq71a becomes
  // TQ71A), while the quoted name keeps its case.
  EXPECT_EQ(a.chip_list, (std::vector<std::string>{"TQ71A", "Panel A"}));
  EXPECT_EQ(a.segment_count, 0);
  const CChipDB& b = *db.chips[1];
  EXPECT_EQ(b.digit_count, 2);
  EXPECT_EQ(b.segment_count, 1);
  // PANELB does not inherit "Panel A": the name is appended to the stored copy, while CHIP_LIST
  // values carry on through the block.
  EXPECT_EQ(b.chip_list, (std::vector<std::string>{"TQ71A", "PANELB"}));
  // A new block starts from the defaults.
  EXPECT_EQ(db.chips[2]->panel_type, paneldb::kVfdPanel);
  EXPECT_EQ(db.chips[2]->digit_count, 0);

  EXPECT_EQ(db.FindChip("PANELB"), &b);
  // Look-ups by name are exact about case, so the unquoted PANELB is found in upper case alone.
  EXPECT_EQ(db.FindChip("panelb"), nullptr);
  // With true the case is ignored, with false it counts. Both first entries list TQ71A, and the
  // earlier one wins.
  EXPECT_EQ(db.FindByChipList("tq71a", true), &a);
  EXPECT_EQ(db.FindByChipList("tq71a", false), nullptr);
  EXPECT_EQ(db.FindByChipList("PANELC", false), db.chips[2].get());
}

TEST_F(ZqdScript, OnlyTheFirstBadLineIsReportedAndTheRestStillCounts) {
  const std::string path = t.Path() + "/bad.ZQD";
  Load("");  // an empty script is fine
  // The file is written here and not through Load, because the expected message quotes its full
  // path.
  ASSERT_TRUE(platform::AtomicWriteFile(path,
                                        "DIGIT 1\n"          // outside a block
                                        "BEGIN_CHIP X\n"     // not alone
                                        "BEGIN_CHIP\n"
                                        "  9BIT EXTRA\n"
                                        "  DECLARE A B\n"
                                        "  ON_STATE RUN\n"
                                        "  DECLARE ONE\n"
                                        "END\n"));
  ASSERT_TRUE(paneldb::LoadZqdScript(db, path, Sink()));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "ZQD Script Error\n    File : " + path + "\n    Line : 1");
  ASSERT_EQ(db.chips.size(), 1u);
  // RUN alone gives mask 2, which shows that a key after the bad lines still took effect.
  EXPECT_EQ(db.chips[0]->on_state_mask, 2);
  // The rejected 9BIT line must leave the setting at its default.
  EXPECT_EQ(db.chips[0]->nine_bit, 0);
  // A file that cannot be read is told by the return value alone, so the message count stays at 1.
  EXPECT_FALSE(paneldb::LoadZqdScript(db, t.Path() + "/missing.ZQD", Sink()));
  EXPECT_EQ(messages.size(), 1u);
}

// Declaring a known name again replaces the whole record and merges nothing: the earlier DIGIT is
// gone and digit_count falls from 1 to 0.
TEST_F(ZqdScript, ASecondDeclarationOverwritesInPlace) {
  Load("BEGIN_CHIP\nDIGIT 1\nDECLARE ONE\nEND\nBEGIN_CHIP\nDECLARE TWO\nEND\n");
  const CChipDB* first = db.chips[0].get();
  Load("BEGIN_CHIP\nSEGMENT 4\nCHIP_LIST X\nDECLARE ONE\nEND\n");
  ASSERT_EQ(db.chips.size(), 2u);
  EXPECT_EQ(db.chips[0].get(), first);  // pointers held elsewhere stay good
  EXPECT_EQ(first->name, "ONE");
  EXPECT_EQ(first->digit_count, 0);
  EXPECT_EQ(first->segment_count, 1);
  // Here the list holds X alone, unlike that of a newly added entry, which gets its own name
  // appended.
  EXPECT_EQ(first->chip_list, (std::vector<std::string>{"X"}));
  EXPECT_EQ(db.chips[1]->name, "TWO");
}

// The table places the program at V1.02: an equal or lower requirement passes, and V1.02A counts
// as newer because of its extra letter.
TEST_F(ZqdScript, TheVersionGateRefusesNewerRequirements) {
  struct Case {
    const char* required;
    bool accepted;
  } cases[] = {{"V1.02", true}, {"V1.01", true}, {"V1.03", false}, {"V1.02A", false}};
  for (const Case& c : cases) {
    CPanelDatabase fresh;
    std::vector<std::string> said;
    CChipDB chip;
    chip.name = "TQ";
    chip.required_version = c.required;
    // The call returns true for refused chips as well, so a refusal shows in the message and in
    // the unchanged chip count.
    EXPECT_TRUE(paneldb::RegisterPanelChip(chip, fresh, [&](const std::string& m) {
      said.push_back(m);
    }));
    EXPECT_EQ(fresh.chips.size(), c.accepted ? 1u : 0u) << c.required;
    if (!c.accepted) {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0], std::string("Newer version(") + c.required +
                             ") of Segmo.EXE is required\r  for TQ");
    }
  }
}

// The loop runs to kMaxChipEntries inclusive, one declaration more than the database takes.
TEST_F(ZqdScript, TheNumberOfEntriesIsBounded) {
  std::string script = "BEGIN_CHIP\n";
  for (size_t i = 0; i <= paneldb::kMaxChipEntries; ++i) script += "DECLARE C" + std::to_string(i) + "\n";
  Load(script);
  EXPECT_EQ(db.chips.size(), paneldb::kMaxChipEntries);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Line : " + std::to_string(paneldb::kMaxChipEntries + 2)),
            std::string::npos);
}

TEST_F(ZqdScript, TheChipDialogListsSelectsAndReturnsEntries) {
  Load("BEGIN_CHIP\nDECLARE A\nDECLARE B\nDECLARE C\nEND\n");
  paneldb::ChipChoice choice = paneldb::OpenChipChoice(db, db.chips[1].get());
  EXPECT_EQ(choice.names, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(choice.selected, 1);
  // Without a current chip the first entry is preselected. With an empty database the selection is
  // -1, and accepting that gives a null pointer.
  EXPECT_EQ(paneldb::OpenChipChoice(db, nullptr).selected, 0);
  choice.selected = 2;
  EXPECT_EQ(paneldb::AcceptChipChoice(db, choice), db.chips[2].get());
  CPanelDatabase empty;
  paneldb::ChipChoice none = paneldb::OpenChipChoice(empty, nullptr);
  EXPECT_EQ(none.selected, -1);
  EXPECT_EQ(paneldb::AcceptChipChoice(empty, none), nullptr);
}

TEST(PanelDatabaseFolder, OwnFolderFirstThenTheToolFolder) {
  TempFolder t;
  const std::string program = t.Path() + "/prog";
  const std::string tools = t.Path() + "/tools";
  ASSERT_TRUE(platform::MakeDirectories(program));
  ASSERT_TRUE(platform::MakeDirectories(tools + "/ZPE_DB"));
  // The extension is in lower case here and in upper case further down, and both files must be
  // picked up.
  ASSERT_TRUE(platform::AtomicWriteFile(tools + "/ZPE_DB/t.zqd", "BEGIN_CHIP\nDECLARE T\nEND\n"));
  const std::string ini = t.Path() + "/REZAVIVE.INI";
  ASSERT_TRUE(platform::AtomicWriteFile(ini, "[DIVAR_IDE]\nTOOL_PATH=" + tools + "\n"));
  ::setenv("REZAVIVE_INI_PATH", ini.c_str(), 1);
  {
    // The program folder has no ZPE_DB yet, so the search falls through to the TOOL_PATH named in
    // the INI file.
    CPanelDatabase db;
    EXPECT_TRUE(paneldb::LocateChipDb(db, program, nullptr));
    EXPECT_EQ(db.folder, tools + "/ZPE_DB/");
    EXPECT_NE(db.FindChip("T"), nullptr);
  }
  ASSERT_TRUE(platform::MakeDirectories(program + "/ZPE_DB"));
  ASSERT_TRUE(platform::AtomicWriteFile(program + "/ZPE_DB/o.ZQD", "BEGIN_CHIP\nDECLARE O\nEND\n"));
  {
    CPanelDatabase db;
    EXPECT_TRUE(paneldb::LocateChipDb(db, program, nullptr));
    EXPECT_EQ(db.folder, program + "/ZPE_DB/");
    EXPECT_NE(db.FindChip("O"), nullptr);
    // The folders are not merged: once the program's own ZPE_DB is there, the tool folder's chip T
    // is no longer loaded.
    EXPECT_EQ(db.FindChip("T"), nullptr);
  }
  ::setenv("REZAVIVE_INI_PATH", (t.Path() + "/none.ini").c_str(), 1);
  // The INI path now names a file that does not exist, and the program folder is missing too, so
  // no place is left to search.
  CPanelDatabase none;
  EXPECT_FALSE(paneldb::LocateChipDb(none, t.Path() + "/nowhere", nullptr));
}

}  // namespace
