// Damaged programs: every prefix of a valid program and every single-byte
// change of it load or fail with a text, and never read outside the image.
// Run under the sanitizer build too.
#include <gtest/gtest.h>

#include <fstream>

#include "debugger/program/elf_symbols.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/program_table.h"
#include "debugger/program/tests/program_fixtures.h"
#include "testing/temp_folder.h"

namespace {

// Loads the image into the debug information and, through a file, into a
// program object without target: a failure must come with a text.
void LoadOnce(const std::vector<uint8_t>& image, CPrgData* prg, const std::string& file) {
  std::string error;
  const bool ok = LoadDebugInfo(image, &error);
  if (!ok) {
    EXPECT_FALSE(error.empty());
  }
  TheProgramTable().GetLine(0x8000);
  if (prg) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    prg->LoadElf(file);
    prg->Clear();
  }
}

class MalformedProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    image_ = ReadBytes(QENTRA_COUNTER_ELF);
    ASSERT_GT(image_.size(), 52u);
    chips_ = TestChipTables();
    prg_ = std::make_unique<CPrgData>(nullptr, &chips_, nullptr, nullptr, ProgramSettings{});
  }
  testing_support::TempFolder folder_;
  std::vector<uint8_t> image_;
  ChipTables chips_;
  std::unique_ptr<CPrgData> prg_;
};

TEST_F(MalformedProgramTest, EveryPrefixLoadsOrFails) {
  for (size_t n = 0; n <= image_.size(); ++n) {
    std::vector<uint8_t> prefix(image_.begin(), image_.begin() + static_cast<std::ptrdiff_t>(n));
    // The program object's whole road every 16th prefix (it writes a file).
    LoadOnce(prefix, n % 16 == 0 ? prg_.get() : nullptr, folder_.File("cut.elf"));
  }
  // The whole image still loads afterwards: its symbols and line table, and
  // no call-frame information, which this program does not carry.
  std::string error;
  EXPECT_TRUE(LoadDebugInfo(image_, &error)) << error;
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_TRUE(TheElfSymbols().Loaded());
  EXPECT_TRUE(TheProgramTable().Built());
}

TEST_F(MalformedProgramTest, EveryByteFlipLoadsOrFails) {
  const uint8_t patterns[] = {0xFF, 0x80, 0x01};
  for (size_t i = 0; i < image_.size(); ++i) {
    for (uint8_t x : patterns) {
      std::vector<uint8_t> bad = image_;
      bad[i] ^= x;
      LoadOnce(bad, i % 32 == 0 && x == 0xFF ? prg_.get() : nullptr, folder_.File("flip.elf"));
    }
  }
}

TEST_F(MalformedProgramTest, HugeSizesAreRefusedBeforeAllocation) {
  // A line program that claims a line near 2^32 and an address list beyond
  // the table, and a segment that reaches past 20 bits.
  SyntheticProgram p;
  p.debug_line =
      LineUnit().File("x.s").SetAddress(0x8000).AdvanceLine(0xFFFFFFF0).Copy().AdvancePc(1u << 30).Copy().Bytes();
  const std::vector<uint8_t> image = p.Build();
  ProgramTable t;
  std::string error;
  ASSERT_TRUE(t.Load(image, &error)) << error;
  EXPECT_EQ(t.GetLine(0x8000), 0xFFFFFFF0u);  // kept, but given no line-address entry
  const std::vector<uint32_t>* lines = nullptr;
  ASSERT_TRUE(t.GetFileInfo(0, nullptr, nullptr, nullptr, &lines));
  EXPECT_TRUE(lines->empty());

  SyntheticProgram big;
  big.code_extra_memsz = 0x100000;
  const std::vector<uint8_t> big_image = big.Build();
  EXPECT_FALSE(t.Load(big_image, &error));
  EXPECT_EQ(error, "PrepareTable : Program data beyond 0x100000");
}

}  // namespace
