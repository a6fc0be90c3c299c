/*
 * Checks the models behind the windows without opening one: the project form, the tree rows, drag
 * and menu rules, message texts, and the settings kept in an INI file. Form tests set fields as a
 * user would, call `UpdateState`, and read back the corrected fields and the enabled flags. Tree
 * tests fill a document directly and compare the rows and their packed keys. The settings tests
 * write to a temporary INI file and read it back, partly through the plain INI functions, so the
 * stored form is checked as well as the round trip.
 */
#include "ide/core/ide_models.h"

#include <gtest/gtest.h>

#include "ide/core/ide_resources.h"
#include "ide/core/ide_settings.h"
#include "platform/frame_placement.h"
#include "platform/ini.h"
#include "testing/temp_folder.h"

namespace ide {
namespace {

// The description is the name plus " chip", and that is the text the form tests put in
// `chip_text`. Two packages are given so that package 1 is valid unless a test shortens the list.
CChipDB Chip(const std::string& name, bool asm_only, bool itron, bool ptr32 = false) {
  CChipDB c;
  c.m_strName = name;
  c.m_strDescription = name + " chip";
  c.m_bAsmOnly = asm_only;
  c.m_bItron = itron;
  c.m_bPtr32Support = ptr32;
  c.m_packages = {"QFP64", "QFP80"};
  c.m_strOptReleaseC = name + "-O2";
  return c;
}

// Tests use the positions: 0 is PLAIN with 32-bit pointer support, 1 is ASMCHIP for assembler
// only, 2 is KERNEL. ASMCHIP gets a single package, so that package 1 falls outside its list.
ChipList Chips() {
  ChipList list;
  list.chips = {Chip("PLAIN", false, false, true), Chip("ASMCHIP", true, false),
                Chip("KERNEL", false, true)};
  list.chips[1].m_packages = {"DIP8"};
  return list;
}

TEST(ProjectForm, FolderFollowsTheNameWithoutStacking) {
  const ChipList chips = Chips();
  // The customer code is left at its default, which must be acceptable by itself, since
  // `ok_enabled` is expected below.
  NewProjectForm f;
  f.folder = "/work/Old";
  f.chip_text = "plain CHIP";  // case is ignored
  f.name = "Sample";
  f.UpdateState(chips);
  EXPECT_EQ(f.folder, "/work/Old/Sample");
  EXPECT_TRUE(f.ok_enabled);
  EXPECT_EQ(f.chip, 0);
  // The form remembers the name it last appended. "/work/Old/Sample" therefore loses "Sample"
  // before "Demo" is added; without that the result would be "/work/Old/Sample/Demo".
  f.name = "Demo  ";  // trailing blanks go
  f.UpdateState(chips);
  EXPECT_EQ(f.name, "Demo");
  EXPECT_EQ(f.folder, "/work/Old/Demo");
  // A folder chosen by hand is kept and the name appended to it.
  f.folder = "/elsewhere";
  // Clearing the remembered name tells the form that the folder does not end in a project name, so
  // nothing is cut from "/elsewhere" before "Demo" is appended.
  f.previous_name.clear();
  f.UpdateState(chips);
  EXPECT_EQ(f.folder, "/elsewhere/Demo");
}

// Every failing row differs from the first row in one field, so a wrong result points at the rule
// for that field. Three blanks count as an empty name, because trailing blanks are removed before
// the check. The code rows accept four digits or capitals and refuse three characters, lower case
// and a hyphen.
TEST(ProjectForm, OkNeedsAGoodNameChipAndCode) {
  const ChipList chips = Chips();
  struct Case {
    std::string name, chip, code;
    bool ok;
  } cases[] = {
      {"Demo", "PLAIN chip", "9999", true},   {"Demo", "PLAIN chip", "A1B2", true},
      {"De mo", "PLAIN chip", "9999", false}, {"De.mo", "PLAIN chip", "9999", false},
      {"a+b", "PLAIN chip", "9999", false},   {"", "PLAIN chip", "9999", false},
      {"   ", "PLAIN chip", "9999", false},   {"x!#$%&'()-^_{}~", "PLAIN chip", "9999", true},
      {"Demo", "NO SUCH", "9999", false},     {"Demo", "PLAIN chip", "999", false},
      {"Demo", "PLAIN chip", "a1b2", false},  {"Demo", "PLAIN chip", "99-9", false},
  };
  for (const Case& c : cases) {
    NewProjectForm f;
    f.folder = "/p";
    f.name = c.name;
    f.chip_text = c.chip;
    f.customer_code = c.code;
    f.UpdateState(chips);
    EXPECT_EQ(f.ok_enabled, c.ok) << "'" << c.name << "' " << c.chip << " " << c.code;
  }
}

// One form goes through ASMCHIP, KERNEL, PLAIN and KERNEL again, so it also shows what a chip
// change carries over and what it resets.
TEST(ProjectForm, ChipKindsLimitTheSkeletonsAndSetTheOptions) {
  const ChipList chips = Chips();
  NewProjectForm f;
  f.folder = "/p";
  f.name = "Demo";
  // Kind 4 is not offered for an assembler-only chip, so the update must move it to 2, the one
  // kind left. Later the same happens from 2 to 3 for KERNEL.
  f.kind = 4;
  f.chip_text = "ASMCHIP chip";
  f.package = 1;
  f.UpdateState(chips);
  EXPECT_EQ(f.kind, 2);
  EXPECT_TRUE(f.asm_choice);
  EXPECT_FALSE(f.c_choice || f.mixed_choice);
  EXPECT_FALSE(f.c_options_enabled);
  EXPECT_EQ(f.package, 0) << "outside the one-package list";
  EXPECT_FALSE(f.gen_sis_enabled);

  f.kind = 2;
  f.chip_text = "KERNEL chip";
  f.UpdateState(chips);
  EXPECT_EQ(f.kind, 3);
  EXPECT_FALSE(f.asm_choice || f.mixed_choice);
  EXPECT_EQ(f.opt_release_c, "KERNEL-O2");
  EXPECT_FALSE(f.ptr32_enabled);

  // Both options are set while KERNEL is still the form's chip. The text changes to PLAIN before
  // the next update, so they are judged by PLAIN, which allows them, and they survive.
  f.ptr32 = true;
  f.gen_sis = true;
  f.chip_text = "PLAIN chip";
  f.UpdateState(chips);
  EXPECT_TRUE(f.asm_choice && f.c_choice && f.mixed_choice);
  EXPECT_TRUE(f.ptr32_enabled && f.ptr32);
  EXPECT_TRUE(f.gen_sis_enabled && f.gen_sis);
  // Going back to a chip without these options must clear the values and not just disable the
  // boxes, or a hidden setting would stay in the project.
  f.chip_text = "KERNEL chip";
  f.UpdateState(chips);
  EXPECT_FALSE(f.ptr32 || f.gen_sis) << "cleared with their boxes";
}

// The name has a blank inside, which the table above refuses for a new project. Here OK stays
// enabled, the name is not appended to "/p/Old", and choosing KERNEL does not put "KERNEL-O2" over
// "-Os".
TEST(ProjectForm, PropertiesModeKeepsNameAndFolderAndOptions) {
  const ChipList chips = Chips();
  NewProjectForm f;
  f.new_project = false;
  f.name = "bad name";
  f.previous_name = "x";
  f.folder = "/p/Old";
  f.opt_release_c = "-Os";
  f.SelectChip(chips, 2);
  f.UpdateState(chips);
  EXPECT_TRUE(f.ok_enabled);
  EXPECT_EQ(f.folder, "/p/Old");
  EXPECT_EQ(f.opt_release_c, "-Os") << "the project's own options stay";
  EXPECT_EQ(f.chip, 2);
}

// Sets nothing but the chip list, which is enough for building rows. The document reads the list
// through this pointer, so the list must live as long as the document does.
IdeContext Context(const ChipList* chips) {
  IdeContext c;
  c.chips = chips;
  return c;
}

CSrcInfo Entry(int type, const std::string& path, std::vector<std::string> includes = {}) {
  CSrcInfo e;
  e.m_nType = type;
  e.m_strPath = path;
  e.m_includes = std::move(includes);
  return e;
}

TEST(ProjectTree, ItemsFollowTheProjectAndTheChip) {
  ChipList chips = Chips();
  CIdeDoc doc(Context(&chips));
  // A document without an open project gives no rows at all, not even a root.
  EXPECT_TRUE(BuildTreeRows(doc, "Demo").empty());
  doc.m_bOpen = 1;
  doc.m_nCpu = 0;
  doc.m_sources = {Entry(kTypeAsm, "/p/a.S", {"/p/a.inc"}),
                   Entry(kTypeC, "/p/b.c", {"/p/b.h", "/p/c.h"}),
                   Entry(kTypeLibrary, "/p/lib.a")};
  // Two rows for project and source folder, then a.S with one include, b.c with two and lib.a: 2 +
  // 2 + 3 + 1 = 8.
  std::vector<TreeRow> rows = BuildTreeRows(doc, "Demo");
  // No option, character-ROM or kernel file: no configuration folder.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].text, "Demo Project");
  EXPECT_EQ(rows[1].text, "Source Files");
  EXPECT_EQ(rows[3].text, "a.inc");
  EXPECT_EQ(rows[3].image, kTypeAsmInclude);
  // The parent is the index of a row in this same list: row 2 is a.S. A parent stands before its
  // children, so a tree can be filled in one pass.
  EXPECT_EQ(rows[3].parent, 2);
  EXPECT_EQ(rows[6].image, kTypeCInclude);
  // Source 1, include 1: both count from 0, so this is c.h, the second header of b.c.
  EXPECT_EQ(rows[6].key, ItemKey(kTypeCInclude, 1, 1));
  EXPECT_EQ(rows[7].key, ItemKey(kTypeLibrary, 2, 0));

  // The chip is changed after the document was made, and the next call must already see it. Four
  // rows are added to the eight: the folder, the option file, the kernel configuration and its
  // header.
  chips.chips[0].m_bNeedOpt = 1;
  chips.chips[0].m_bItron = 1;
  doc.m_strOptFile = "/p/Demo.opt";
  doc.m_cfgEntry = Entry(kTypeCfg, "/p/Demo.cfg", {"/p/kernel_id.h"});
  rows = BuildTreeRows(doc, "Demo");
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[8].text, "Configuration Files");
  EXPECT_EQ(rows[9].key, ItemKey(kTypeOption, kPosOpt, 0));
  EXPECT_EQ(rows[10].key, ItemKey(kTypeCfg, kPosCfg, 0));
  EXPECT_EQ(rows[11].key, ItemKey(kTypeCInclude, kPosCfg, 0));
  EXPECT_EQ(rows[11].parent, 10);
}

TEST(ProjectTree, DragsDropsAndMenusByItem) {
  const uint32_t lib = ItemKey(kTypeLibrary, 3, 0);
  const uint32_t folder = ItemKey(kItemSourceFolder, 0, 0);
  // A library dragged onto the source folder becomes the first entry.
  EXPECT_EQ(DragMove(lib, folder), std::make_pair(0, 3));
  // The pair is the new position and the old one. Dropped on source 1, the library goes behind it,
  // to 2; dropped on an include of source 0, it goes behind that source, to 1.
  EXPECT_EQ(DragMove(lib, ItemKey(kTypeC, 1, 0)), std::make_pair(2, 3));
  EXPECT_EQ(DragMove(lib, ItemKey(kTypeCInclude, 0, 2)), std::make_pair(1, 3));
  // No value means that the move is refused: the root, the configuration's header and the option
  // file are not part of the ordered source list.
  EXPECT_FALSE(DragMove(lib, ItemKey(kItemRoot, 0, 0)));
  EXPECT_FALSE(DragMove(lib, ItemKey(kTypeCInclude, kPosCfg, 0)));
  EXPECT_FALSE(DragMove(ItemKey(kTypeOption, kPosOpt, 0), folder));

  // A header dropped onto a C source goes to its include list; onto the
  // configuration file to its list; elsewhere to the project.
  EXPECT_EQ(DropPosition(ItemKey(kTypeC, 4, 0)), 4);
  EXPECT_EQ(DropPosition(ItemKey(kTypeCfg, kPosCfg, 0)), kPosCfg);
  EXPECT_EQ(DropPosition(ItemKey(kItemNone, 0, 0)), -1);
  // A library has no include list, so a header dropped on it goes to the project, the same as one
  // dropped on no item.
  EXPECT_EQ(DropPosition(ItemKey(kTypeLibrary, 1, 0)), -1);

  const std::pair<int, ContextMenu> menus[] = {
      {kItemRoot, ContextMenu::kRoot},         {kItemSourceFolder, ContextMenu::kSourceFolder},
      {kTypeCpp, ContextMenu::kSource},   {kTypeAsmInclude, ContextMenu::kInclude},
      {kItemCfgFolder, ContextMenu::kConfigFolder}, {kTypeCrd, ContextMenu::kCrd},
      {kTypeObject, ContextMenu::kObject}, {kItemNone, ContextMenu::kNone},
  };
  for (const auto& [type, menu] : menus) EXPECT_EQ(ContextMenuFor(type), menu) << type;
  EXPECT_EQ(gui::FirstBadMenuRow(MainMenu()), -1);
  EXPECT_TRUE(Strings().UnmatchedIds().empty());
}

// The messages with places: filled in order, a missing argument left empty,
// and an argument that holds "%s" or "%d" kept as it is.
TEST(IdeStrings, FormatTextFillsThePlacesAndNeverReadsItsArguments) {
  // The language is shared by the whole process, so it is put back at the end. The checks between
  // use EXPECT, which carries on after a failure, so that last step is still reached.
  const gui::Language before = gui::CurrentLanguage();
  gui::SetCurrentLanguage(gui::Language::kEnglish);
  // The inserted "%s" and "%d" must come out unchanged; scanning the text again after filling it
  // would take them for further places.
  EXPECT_EQ(FormatText(kStrSaveChanges, {"50%s off %d"}), "Save changes to 50%s off %d?");
  EXPECT_EQ(FormatText(kStrZpdScriptError, {"a.ZPD", "12"}),
            "ZPD Script Error\n    File : a.ZPD\n    Line : 12");
  EXPECT_EQ(FormatText(kStrUnknownChip, {"TQ1"}),
            "The chip \"TQ1\" of this project is not in the chip database.\nThe project is "
            "opened for the chip \"\" instead; choose its chip in Properties of Project before "
            "building.");
  gui::SetCurrentLanguage(before);
}

TEST(WindowPlacement, TheFrameRecordAndThePaneSizesRoundTrip) {
  // FrameStatus is the suite's 44-byte placement record as hex in the INI
  // file; PaneStatus the tree's width and the search pane's height.
  testing_support::TempFolder temp;
  const std::string ini = temp.File("Ide.ini");
  platform::FramePlacement p;
  p.show = platform::kShowMaximised;
  p.normal = {100, 50, 900, 650};
  const auto bytes = p.Encode();
  ASSERT_TRUE(WriteProfileHex(ini, "FrameStatus", std::vector<unsigned char>(bytes.begin(), bytes.end())));
  ASSERT_TRUE(WriteProfileHex(ini, "PaneStatus", EncodePanes(240, 180)));
  // Read through the plain INI function to pin down the section, the key and the hex spelling,
  // which a round trip through the matching reader alone would not show.
  EXPECT_EQ(platform::IniGetString(ini, "DIVAR_IDE", "FrameStatus", ""), p.ToHex());
  const std::optional<platform::FramePlacement> back =
      platform::FramePlacement::Decode(ReadProfileHex(ini, "FrameStatus", 44));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, p);
  EXPECT_EQ(DecodePanes(ReadProfileHex(ini, "PaneStatus", 8)), std::make_pair(240, 180));
  // A shorter value leaves the default placement; so does a missing one.
  platform::IniWriteString(ini, "DIVAR_IDE", "FrameStatus", p.ToHex().substr(0, 86));
  EXPECT_FALSE(platform::FramePlacement::Decode(ReadProfileHex(ini, "FrameStatus", 44)));
  EXPECT_FALSE(platform::FramePlacement::Decode(ReadProfileHex(ini, "Missing", 44)));
  EXPECT_FALSE(DecodePanes({1, 2, 3}));

}

TEST(IdeDialogRules, SourceTypesAndDebuggerKeys) {
  ASSERT_TRUE(FindSourceType(8));
  EXPECT_TRUE(FindSourceType(8)->forced);
  EXPECT_FALSE(FindSourceType(4)->own_options);
  // An unknown type number gives a null result, so callers must test it before reading a field.
  EXPECT_FALSE(FindSourceType(6));

  testing_support::TempFolder temp;
  const std::string ini = temp.File("Ide.ini");
  // The INI file does not exist yet, so this is the default when the key is missing.
  EXPECT_FALSE(ReadDebuggerOptions(ini).emulation);
  // OK writes all three keys, also the ones that did not change.
  ASSERT_TRUE(WriteDebuggerOptions(ini, {true, false, false}));
  EXPECT_EQ(platform::IniGetString(ini, "DIVAR_IDE", "USE_EMULATION", ""), "YES");
  EXPECT_EQ(platform::IniGetString(ini, "DIVAR_ZEM71", "RAM_RANDOM", ""), "NO");
  EXPECT_EQ(platform::IniGetString(ini, "DIVAR_ZEM71", "NOT_CHKDEB", ""), "NO");
  EXPECT_TRUE(ReadDebuggerOptions(ini).emulation);

  // Without a PROJECT_DIRECTORY key the folder is "Project" beside the tool folder. Once the key
  // is written it wins, and its trailing separator is dropped.
  EXPECT_EQ(DefaultProjectFolder(ini, "/opt/q/tool"), "/opt/q/Project");
  platform::IniWriteString(ini, "DIVAR_IDE", "PROJECT_DIRECTORY", "/home/u/work/");
  EXPECT_EQ(DefaultProjectFolder(ini, "/opt/q/tool"), "/home/u/work");
}

}  // namespace
}  // namespace ide
