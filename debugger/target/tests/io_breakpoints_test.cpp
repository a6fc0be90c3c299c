// The software-breakpoint table of the target I/O object.
#include <gtest/gtest.h>

#include <vector>

#include "debugger/target/tests/fake_io.h"

namespace {

// Number 0 leaves the choice of number to the table; the one it picked comes back in the entry.
int Add(CIo& io, uint32_t address, uint32_t* number = nullptr) {
  DtIodBptEntry entry{0, address, 0, 0};
  const int result = io.DtIodBpt(CIo::kBptAdd, &entry);
  if (number != nullptr) *number = entry.dwNumber;
  return result;
}

int ByAddress(CIo& io, CIo::BptOperation operation, uint32_t address) {
  DtIodBptEntry entry{0, address, 0, 0};
  return io.DtIodBpt(operation, &entry);
}

// Asks for the count, then reads entry by entry. The same field carries the index in and the
// breakpoint number out, so the entry is set afresh for each call. The temporary break is not
// among the results.
std::vector<uint32_t> Numbers(CIo& io) {
  std::vector<uint32_t> numbers;
  DtIodBptEntry entry{};
  io.DtIodBpt(CIo::kBptCount, &entry);
  const uint32_t count = entry.dwNumber;
  for (uint32_t i = 0; i < count; ++i) {
    entry = {i, 0, 0, 0};
    io.DtIodBpt(CIo::kBptAt, &entry);
    numbers.push_back(entry.dwNumber);
  }
  return numbers;
}

// Deleting 0x8004 frees number 3, and the next add gets it instead of 6. The listing then still
// reads 1 to 5 in order.
TEST(IoBreakpoints, NumbersAreReusedAndTheTableHoldsTwenty) {
  FakeTarget t;
  for (uint32_t i = 0; i < 5; ++i) ASSERT_EQ(Add(*t.io, 0x8000 + 2 * i), 1);
  EXPECT_EQ(ByAddress(*t.io, CIo::kBptDelete, 0x8004), 1);  // breakpoint 3
  EXPECT_EQ(ByAddress(*t.io, CIo::kBptDelete, 0x8004), 0);
  uint32_t number = 0;
  EXPECT_EQ(Add(*t.io, 0x9000, &number), 1);
  EXPECT_EQ(number, 3u);
  EXPECT_EQ(Numbers(*t.io), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Add(*t.io, 0x9000), 0);  // already listed

  // Fifteen more on top of the five fill the table exactly.
  for (uint32_t i = 5; i < 20; ++i) ASSERT_EQ(Add(*t.io, 0xA000 + 2 * i), 1);
  EXPECT_EQ(Add(*t.io, 0xB000), 0);  // a 21st
  EXPECT_EQ(Numbers(*t.io).size(), 20u);
  EXPECT_EQ(Numbers(*t.io).back(), 20u);

  // Index 20 is one past the last entry: the call returns 0 and hands back an address of all ones,
  // not a stale one.
  DtIodBptEntry entry{20, 0, 0, 0};
  EXPECT_EQ(t.io->DtIodBpt(CIo::kBptAt, &entry), 0);
  EXPECT_EQ(entry.dwAddress, 0xFFFFFFFFu);
  EXPECT_EQ(entry.bEnabled, 0u);
}

// The default host accepts only even addresses from the start of ROM, so 0x8003 is refused and
// must leave no entry behind.
TEST(IoBreakpoints, AddressesThatAreNoInstructionStartAreRemovedAgain) {
  FakeTarget t;
  ASSERT_EQ(Add(*t.io, 0x8000), 1);
  EXPECT_EQ(Add(*t.io, 0x8003), 0);
  EXPECT_EQ(Numbers(*t.io), (std::vector<uint32_t>{1}));

  // With flash type 0 even a proper instruction start in ROM is refused.
  ChipRecord maskRom = TestChip();
  maskRom.nFlashType = 0;
  FakeTarget m({maskRom});
  EXPECT_EQ(Add(*m.io, 0x8000), 0);
}

// Number 0xFFFFFFFF asks for the temporary break. Its address need not be a start: from 0x8003 the
// search moves up to 0x8006, the one address this host accepts.
TEST(IoBreakpoints, TemporaryBreakTakesTheNextInstructionStart) {
  FakeTarget t;
  t.host.isStart = [](uint32_t a) { return a == 0x8006; };
  DtIodBptEntry entry{0xFFFFFFFF, 0x8003, 0, 0};
  EXPECT_EQ(t.io->DtIodBpt(CIo::kBptAdd, &entry), 1);
  DtIodBptEntry found{0, 0x8006, 0, 0};
  t.io->DtIodBpt(CIo::kBptFind, &found);
  EXPECT_EQ(found.dwNumber, kTemporaryBreakNumber);
  EXPECT_EQ(found.bEnabled, 1u);
  // As an index, 0xFFFFFFFF reads the temporary break rather than a table entry.
  DtIodBptEntry at{0xFFFFFFFF, 0, 0, 0};
  EXPECT_EQ(t.io->DtIodBpt(CIo::kBptAt, &at), 1);
  EXPECT_EQ(at.dwAddress, 0x8006u);

  entry = {0xFFFFFFFF, 0x8007, 0, 0};  // 0x8007-0x800A hold no start
  EXPECT_EQ(t.io->DtIodBpt(CIo::kBptAdd, &entry), 0);
  // The failed add also dropped the earlier break at 0x8006; no temporary one is left.
  at = {0xFFFFFFFF, 0, 0, 0};
  EXPECT_EQ(t.io->DtIodBpt(CIo::kBptAt, &at), 0);
  // Finding nothing is reported as number 0, which no breakpoint in these tests carries.
  found = {0, 0x9000, 0, 0};
  t.io->DtIodBpt(CIo::kBptFind, &found);
  EXPECT_EQ(found.dwNumber, 0u);
}

// Disabling keeps the entry and its number, so it can be found and enabled again. An address that
// is not listed gives 0.
TEST(IoBreakpoints, EnableDisableAndClear) {
  FakeTarget t;
  Add(*t.io, 0x8010);
  EXPECT_EQ(ByAddress(*t.io, CIo::kBptDisable, 0x8010), 1);
  DtIodBptEntry found{0, 0x8010, 0, 0};
  t.io->DtIodBpt(CIo::kBptFind, &found);
  EXPECT_EQ(found.dwNumber, 1u);
  EXPECT_EQ(found.bEnabled, 0u);
  EXPECT_EQ(ByAddress(*t.io, CIo::kBptEnable, 0x8010), 1);
  EXPECT_EQ(ByAddress(*t.io, CIo::kBptEnable, 0x8012), 0);
  t.io->DtIodBpt(CIo::kBptClear, nullptr);
  EXPECT_TRUE(Numbers(*t.io).empty());
}

TEST(IoBreakpoints, BreakWordsInWindowRamAndInTheFlashImage) {
  FakeTarget t({TestChipWithWindow()});
  t.host.isStart = [](uint32_t a) { return a % 2 == 0; };
  ASSERT_EQ(Add(*t.io, 0xA8010), 1);  // window RAM part: planted in memory
  ASSERT_EQ(Add(*t.io, 0x8020), 1);   // ROM: only in the flash image
  ASSERT_EQ(Add(*t.io, 0x8030), 1);
  ByAddress(*t.io, CIo::kBptDisable, 0x8030);
  // Known words under the breakpoints show whether planting replaces them and restoring brings
  // them back.
  t.io->WriteValue(0xA8010, 0x1234, 2);
  t.io->WriteValue(0x8020, 0x5678, 2);

  t.io->DtIodBpt(CIo::kBptPlant, nullptr);
  // The break word 0x0007 replaces the word in window RAM, while the ROM word reads unchanged.
  EXPECT_EQ(t.io->ReadValue(0xA8010, 2), 0x0007u);
  EXPECT_EQ(t.io->ReadValue(0x8020, 2), 0x5678u);
  t.io->DtIodBpt(CIo::kBptRestore, nullptr);
  EXPECT_EQ(t.io->ReadValue(0xA8010, 2), 0x1234u);

  t.io->DtIodBpt(CIo::kBptFlashImage, nullptr);
  // Image offsets count from 0x8000, so 0x8020 is at 0x20, low byte first. The disabled breakpoint
  // at 0x8030 leaves its erased byte at 0xFF.
  EXPECT_EQ(t.io->FlashImage()[0x20], 0x07);
  EXPECT_EQ(t.io->FlashImage()[0x21], 0x00);
  EXPECT_EQ(t.io->FlashImage()[0x30], 0xFF);
  EXPECT_EQ(t.io->BreaksInFlash(), 1u);

  // With software breakpoints off nothing is planted or put into flash.
  ::DtIodBcn bcn{0, 1, 0};
  t.io->DtIodBcn(&bcn, CIo::kOpSet);
  t.io->DtIodBpt(CIo::kBptPlant, nullptr);
  EXPECT_EQ(t.io->ReadValue(0xA8010, 2), 0x1234u);
  t.io->DtIodBpt(CIo::kBptFlashImage, nullptr);
  // The image is built anew from the ROM contents: 0x78 is the low byte of 0x5678, and the flag
  // for breaks in flash is cleared.
  EXPECT_EQ(t.io->FlashImage()[0x20], 0x78);
  EXPECT_EQ(t.io->BreaksInFlash(), 0u);
}

// Saves one numbered and one temporary breakpoint, then loads them into a second target, where
// both must be found under their old numbers.
TEST(IoBreakpoints, ProfileFormKeepsTheWholeTable) {
  FakeTarget t;
  Add(*t.io, 0x8100);
  DtIodBptEntry temporary{0xFFFFFFFF, 0x8200, 0, 0};
  t.io->DtIodBpt(CIo::kBptAdd, &temporary);
  ScratchProfile file;
  t.io->SaveState({}, &file.profile);
  EXPECT_EQ(file.ValueSize("DtIodBpt"), 308);

  FakeTarget back;
  back.io->LoadState(&file.profile);
  EXPECT_EQ(Numbers(*back.io), (std::vector<uint32_t>{1}));
  DtIodBptEntry found{0, 0x8200, 0, 0};
  back.io->DtIodBpt(CIo::kBptFind, &found);
  EXPECT_EQ(found.dwNumber, kTemporaryBreakNumber);

  // A damaged count never reaches past the twenty entries.
  std::vector<uint8_t> bytes = file.Value("DtIodBpt");
  // Overwrites the low bytes of the stored count, turning 1 into 0xFFFF; loading must cut it to
  // 20.
  bytes[0] = 0xFF;
  bytes[1] = 0xFF;
  file.profile.SetProfile("DtIodBpt", bytes.data(), bytes.size());
  back.io->LoadState(&file.profile);
  EXPECT_EQ(Numbers(*back.io).size(), 20u);
  // Both operations walk the table, so they run here to show that they cope with the count after
  // loading.
  back.io->DtIodBpt(CIo::kBptPlant, nullptr);
  back.io->DtIodBpt(CIo::kBptFlashImage, nullptr);
}

}  // namespace
