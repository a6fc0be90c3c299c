// SAVEROM on the simulator after a program was loaded and run: the flash the
// debugger wrote must count as the loaded program, whether the target held
// it from an earlier session or the debugger erased and wrote it now, and the
// file must hold the program's ROM bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "debugger/session/tests/headless_host.h"
#include "formats/chip_info.h"
#include "formats/elf32_reader.h"
#include "formats/intel_hex.h"
#include "platform/file.h"

namespace {

using headless::HeadlessDebugger;

constexpr const char* kChipDescription =
    "A:TQ71F000\nC:TQ71F000/TQ71F001/\nD:400\nF:8000\nG:FFFF\nH:FFFFF\nJ:1\nM:40\nZ:\n";
constexpr uint32_t kRomEnd = 0x10000;  // 0x8000 + the chip's 32 KB

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

class SimRomImageTest : public ::testing::TestWithParam<bool> {};

TEST_P(SimRomImageTest, SaveRomAfterARunWritesTheLoadedProgram) {
  HeadlessDebugger d;
  d.UseSimulator();
  std::filesystem::copy_file(QENTRA_COUNTER_ELF, d.folder.File("counter.elf"));
  HeadlessDebugger::Options options;
  options.zld = kChipDescription;
  if (GetParam()) options.profile_file = d.WriteEarlierSessionProfile();
  // Without the earlier session the debugger erases the flash and writes it.
  const std::string hex = d.folder.File("rom.hex");
  const std::string console = d.Run(options, "LOAD \"" + d.folder.File("counter.elf") +
                                                 "\"\nG\nWAIT\nSAVEROM \"" + hex + "\"\n");
  EXPECT_EQ(console.find("This command is prohibited"), std::string::npos) << console;

  std::string elf;
  ASSERT_TRUE(platform::ReadWholeFile(QENTRA_COUNTER_ELF, elf));
  formats::Elf32Reader reader;
  ASSERT_TRUE(reader.Parse(Bytes(elf))) << reader.Error();
  std::vector<uint8_t> want(kRomEnd, 0xFF);
  formats::ForEachLoadByte(reader, [&](uint32_t address, uint8_t byte) {
    if (address >= formats::kProgramRomStart && address < kRomEnd) want[address] = byte;
  });
  std::vector<uint8_t> got(kRomEnd, 0xFF);
  formats::HexReadPolicy policy;
  const formats::HexReadResult read =
      formats::ReadHexFile(hex, policy, [&](uint32_t address, std::span<const uint8_t> bytes) {
        for (size_t i = 0; i < bytes.size() && address + i < kRomEnd; ++i)
          got[address + i] = bytes[i];
      });
  ASSERT_TRUE(read.Ok()) << console;
  EXPECT_TRUE(std::equal(want.begin() + formats::kProgramRomStart, want.end(),
                         got.begin() + formats::kProgramRomStart));
}

INSTANTIATE_TEST_SUITE_P(FlashWrittenNowOrFoundFromBefore, SimRomImageTest,
                         ::testing::Values(false, true));

}  // namespace
