/*
 * Checks how a new project is made, from the mask of files to create and the filling in of
 * skeleton text to CreateNewProject, which leaves files on disk and a loaded document. The long
 * test goes through a failure, an empty project and a second creation over existing files with the
 * same document and values, so its parts depend on their order.
 */
#include "ide/core/new_project.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "testing/temp_folder.h"

namespace ide {
namespace {

TEST(NewProjectTest, MasksFollowTheKindAndTheChip) {
  CChipDB plain, full;
  // The chip's flags add bits to those of the kind: 0x101 becomes 0x131 for assembler and 0x102
  // becomes 0x1F2 for C. An empty project stays at 0x100 even with this chip.
  full.m_bNeedOpt = full.m_bNeedGlf = full.m_bItron = 1;
  EXPECT_EQ(CreationMask(SkeletonKind::kEmpty, full), 0x100u);
  EXPECT_EQ(CreationMask(SkeletonKind::kAssembler, plain), 0x101u);
  EXPECT_EQ(CreationMask(SkeletonKind::kAssembler, full), 0x131u);
  EXPECT_EQ(CreationMask(SkeletonKind::kC, full), 0x1F2u);
  EXPECT_EQ(CreationMask(SkeletonKind::kC, plain), 0x102u);
  EXPECT_EQ(CreationMask(SkeletonKind::kMixed, plain), 0x10Cu);
}

TEST(NewProjectTest, SkeletonBytesAreReplacedAndCut) {
  // Byte 0xB2 is replaced by the third argument and 0xB1 by the second, at each place where they
  // occur.
  EXPECT_EQ(SubstituteSkeleton("a\xB2-\xB1-\xB2\xB2", "TQ1", "Prj"), "aPrj-TQ1-PrjPrj");
  // The result is cut at 100000 characters, so five of the 100005 are lost.
  EXPECT_EQ(SubstituteSkeleton(std::string(100005, 'x'), "I", "N").size(), 100000u);
}

TEST(NewProjectTest, AMissingSkeletonFailsAndLeavesNoProjectLoaded) {
  testing_support::TempFolder temp;
  platform::MakeDirectories(temp.File("db"));
  temp.Write("db/AutoExec.cmd", "Q\n");
  ChipList chips;
  chips.folder = temp.File("db");
  CChipDB chip;
  chip.m_strName = "C1";
  chip.m_strChipType = "C1";
  chips.chips.push_back(chip);  // names no SKELTON_C
  std::vector<std::string> messages;
  IdeContext context;
  context.chips = &chips;
  context.message = [&messages](const std::string& m) { messages.push_back(m); };
  CIdeDoc doc(context);
  NewProjectValues values;
  values.name = "P";
  values.folder = temp.File("P");
  values.kind = SkeletonKind::kC;
  EXPECT_FALSE(CreateNewProject(doc, values));
  EXPECT_FALSE(doc.m_bOpen);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Fail to create file\n" + temp.File("P/P.c"));

  values.kind = SkeletonKind::kEmpty;  // the batch file only, never a project entry
  messages.clear();
  ASSERT_TRUE(CreateNewProject(doc, values));
  EXPECT_TRUE(doc.m_bOpen);
  EXPECT_TRUE(doc.m_sources.empty());
  EXPECT_EQ(temp.Read("P/P.cmd"), "Q\n");
  EXPECT_NE(temp.Read("P/P.zpx").find("Project_Name \"P\"\n"), std::string::npos);

  // Made again over its own files: an existing file is kept when asked to
  // be, and replaced otherwise; a kept source still joins the project.
  temp.Write("db/skel.S", "new \xB2\n");
  chips.chips[0].m_strSkeletonAsm = "skel.S";
  temp.Write("P/P.S", "mine\n");
  temp.Write("P/P.cmd", "my batch\n");
  values.kind = SkeletonKind::kAssembler;
  std::vector<std::string> asked;
  ASSERT_TRUE(CreateNewProject(doc, values, nullptr, [&](const std::string& path) {
    asked.push_back(path);
    // True keeps the existing file. The answer for P.cmd is false, so it gets the text of
    // AutoExec.cmd again.
    return path == temp.File("P/P.S");
  }));
  // P.zpx also exists from the run before, but it is replaced without asking.
  EXPECT_EQ(asked, (std::vector<std::string>{temp.File("P/P.S"), temp.File("P/P.cmd")}));
  EXPECT_EQ(temp.Read("P/P.S"), "mine\n");
  EXPECT_EQ(temp.Read("P/P.cmd"), "Q\n");
  ASSERT_EQ(doc.m_sources.size(), 1u);
  EXPECT_EQ(doc.m_sources[0].m_strPath, temp.File("P/P.S"));
}

}  // namespace
}  // namespace ide
