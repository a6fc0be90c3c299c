// The editor's flags: upper-cased, tested in order, a TD name that no chip
// has falling through to the later tests.
#include <gtest/gtest.h>

#include "glyph/app/command_line.h"

namespace {

using glyph::ParseGlfCommandLine;

TEST(GlfCommandLine, FlagsInEitherCaseAndTheChipByItsExactName) {
  chipdb::CChipDatabase db;
  for (const char* name : {"TQ71F000", "TQ71F001"}) {
    auto chip = std::make_unique<chipdb::CChipDB>();
    chip->name = name;
    db.chips.push_back(std::move(chip));
  }
  auto line = ParseGlfCommandLine({"/ide", "-tdTQ71F001", "-q", "/home/u/font.crd", "-EditFixFont"}, db);
  EXPECT_TRUE(line.ide);
  EXPECT_TRUE(line.quick);
  EXPECT_TRUE(line.edit_fixed_fonts);
  EXPECT_FALSE(line.vga);
  EXPECT_EQ(line.chip, db.chips[1].get());
  ASSERT_EQ(line.files.size(), 1u);
  EXPECT_EQ(line.files[0], "/home/u/font.crd");

  // Unknown chips are ignored; the name must be the whole rest of the flag.
  line = ParseGlfCommandLine({"-TDTQ71F00", "-TDNONE", "-vga", "a.crd", "b.crd"}, db);
  EXPECT_EQ(line.chip, nullptr);
  EXPECT_TRUE(line.vga);
  EXPECT_EQ(line.files.size(), 2u);
}

}  // namespace
