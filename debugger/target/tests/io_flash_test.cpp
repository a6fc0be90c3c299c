// Flash handling on a scripted target whose flash ROM the fake keeps: the
// fingerprint at open, the load's erase and check, the idle read-back and
// write-behind, the programming before a start with its break words and
// progress text, and the pages the target program writes itself.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "debugger/target/tests/run_fake_io.h"
#include "platform/strformat.h"

namespace {

constexpr uint32_t kRomSize = 0x10000;  // 64 pages
constexpr uint32_t kPages = kRomSize / CIo::kFlashPage;
constexpr uint32_t kOptionBlock = kRomSize + 0x7F00;
constexpr int kErrMaskRomDiffers = 21555;
constexpr int kErrEraseFailed = 21557;
constexpr int kErrRomNotLoaded = 21750;

// The scripted target with a flash ROM of its own behind the flash
// primitives, which record what they are asked.
class FlashFakeIo : public RunFakeIo {
 public:
  FlashFakeIo() { std::memset(flash, 0xFF, sizeof flash); }

  uint8_t flash[kRomImageSize];
  uint8_t writtenLog[kRomImageSize / kFlashPage] = {};
  std::optional<int> compareAnswer;  // else the flash's own bytes decide
  int eraseAnswer = 1;
  bool makesMaskRom = false;  // a simulated chip: its mask ROM takes the program
  // Diagnostic bits appear at this status read (counted from 1), 0 never.
  int diagnosticsAtRead = 0;
  int statusReads = 0;

  using CIo::CheckFlashWrittenByTarget;
  using CIo::FlushFlash;
  using CIo::SyncFlashPages;
  uint32_t WrittenByTarget() const { return m_flash.dwWrittenByTarget; }
  uint32_t ProgramPresent() const { return m_flash.bProgramPresent; }

  void IoReadStatus(IoStatusBlock* out) override {
    RunFakeIo::IoReadStatus(out);
    if (++statusReads == diagnosticsAtRead) m_wDiagBits |= 0x40;
  }
  void IoFlashReadPage(int page, uint8_t buffer[1024]) override {
    Record("ReadPage", page);
    std::memcpy(buffer, flash + page * kFlashPage, kFlashPage);
  }
  void IoFlashWriteBlock(int block, const uint8_t buffer[128]) override {
    Record("WriteBlock", block);
    std::memcpy(flash + block * 128, buffer, 128);
  }
  void IoFlashWriteLPage(int page, const uint8_t* buffer) override {
    Record("WriteLPage", page);
    std::memcpy(flash + page * kFlashPage, buffer, kFlashPage);
  }
  void IoFlashCompWriteLPage(int page, const uint8_t* buffer) override {
    Record("CompWriteLPage", page);
    std::memcpy(flash + page * kFlashPage, buffer, kFlashPage);
  }
  void IoReadFlashLog(uint8_t* flags, uint16_t bytes) override {
    std::memcpy(flags, writtenLog, bytes);
  }
  int IoFlashCompare(const uint8_t* data, uint32_t address, int length) override {
    Record("Compare", address, static_cast<uint32_t>(length));
    if (compareAnswer) return *compareAnswer;
    return std::memcmp(flash + (address - kRomStart), data, length) == 0 ? 1 : 0;
  }
  int IoMakeMaskRom(const uint8_t* image, uint32_t length) override {
    if (!makesMaskRom) return 0;
    Record("MakeMaskRom", length);
    std::memcpy(flash, image, length);
    return 1;
  }
  int IoFlashErase(uint32_t address) override {
    Record("Erase", address);
    if (eraseAnswer) std::memset(flash, 0xFF, sizeof flash);
    return eraseAnswer;
  }

  int Writes() {
    return static_cast<int>(CallsNamed("WriteBlock").size() + CallsNamed("WriteLPage").size() +
                            CallsNamed("CompWriteLPage").size());
  }
};

// Records the commands and runs what the test puts behind them.
class FlashHost : public RunHost {
 public:
  void ExecuteCommand(const std::string& line) override {
    RunHost::ExecuteCommand(line);
    if (onCommand) onCommand(line);
  }
  bool ProgramUploadFlag() override { return uploadFlag; }
  std::function<void(const std::string&)> onCommand;
  bool uploadFlag = false;
};

// A program over the first `pages` pages and an option block of its own.
std::vector<uint8_t> MakeProgram(uint32_t pages, uint8_t seed) {
  std::vector<uint8_t> rom(kRomSize, 0xFF);
  for (uint32_t i = 0; i < pages * CIo::kFlashPage; ++i) rom[i] = static_cast<uint8_t>(i * 7 + seed);
  for (uint32_t i = 0; i < 256; ++i) rom[kOptionBlock - kRomStart + i] = static_cast<uint8_t>(seed + i);
  return rom;
}

class FlashTest : public testing::Test {
 protected:
  FlashTest() {
    chips.InstallBuiltIn();
    chips.count = 1;
    chips.records[0] = TestChip();
    chips.records[0].dwRomSize = kRomSize;
    NewTarget();
  }

  // A fresh target on the same chip, host and profile.
  void NewTarget() {
    io = std::make_unique<FlashFakeIo>();
    io->SetChipTables(&chips);
    io->SetHost(&host);
    io->SetDefaultProfile(&profile.profile);
  }
  void Open(int optionO = 0) { ASSERT_EQ(io->OpenZem(0, optionO), 1); }
  // The default profile says the target holds `rom`, and it does.
  void TargetHolds(const std::vector<uint8_t>& rom) {
    std::memcpy(io->flash, rom.data(), rom.size());
    profile.profile.SetProfile("DtIodLastOpt=", rom.data() + (kOptionBlock - kRomStart), 256);
  }
  // What the loader does: the program image, then the program-loaded event.
  void Load(const std::vector<uint8_t>& rom) {
    std::vector<uint8_t> bytes = rom;
    ASSERT_EQ(io->AccessMemory(CIo::kOpSet, bytes.data(), kRomStart, static_cast<int>(bytes.size())), 1);
    IoLockGuard guard(io->Lock);
    io->UpdateFlash();
  }
  // Idle passes until the flash work is done; the number of passes.
  int IdleUntilSynchronised() {
    int passes = 0;
    while (io->OnIdle() && passes < 1000) ++passes;
    return passes + 1;
  }
  std::vector<uint8_t> Flash(uint32_t address, size_t length) {
    return std::vector<uint8_t>(io->flash + (address - kRomStart), io->flash + (address - kRomStart) + length);
  }
  std::vector<uint8_t> Image(uint32_t address, size_t length) {
    return std::vector<uint8_t>(io->RomImage() + (address - kRomStart),
                                io->RomImage() + (address - kRomStart) + length);
  }
  void AddBreak(uint32_t address) {
    DtIodBptEntry e{};
    e.dwAddress = address;
    ASSERT_EQ(io->DtIodBpt(CIo::kBptAdd, &e), 1);
  }
  void Go() { ASSERT_EQ(io->StartExecution(0, 0, 0, 0, CIo::kReportSilent), 1); }
  void Stop() {
    io->StopExecution(1);
    for (int i = 0; i < 10 && io->GetRunState() != CIo::BREAK; ++i) io->UpdateRunState();
    ASSERT_EQ(io->GetRunState(), CIo::BREAK);
  }

  ChipTables chips;
  FlashHost host;
  ScratchProfile profile;
  std::unique_ptr<FlashFakeIo> io;
};

TEST_F(FlashTest, ATargetStillHoldingTheLastProgramNeedsNoEraseAndNoWrite) {
  const std::vector<uint8_t> program = MakeProgram(20, 3);
  TargetHolds(program);
  Open();
  EXPECT_EQ(io->MemoryState(), 2u);
  EXPECT_EQ(io->CallsNamed("ReadPage"), (std::vector<IoCall>{{"ReadPage", kPages - 1}}))
      << "only the last page at open; the rest follows in the idle work";
  EXPECT_EQ(IdleUntilSynchronised(), 2) << "64 pages read back 32 at a time";
  EXPECT_EQ(io->CallsNamed("ReadPage").size(), 1 + kPages);

  // The start-up load of that program, and a load of it again, write nothing.
  for (int load = 0; load < 2; ++load) {
    io->ClearCalls();
    Load(program);
    IdleUntilSynchronised();
    Go();
    Stop();
    EXPECT_EQ(io->CallsNamed("Erase").size(), 0u) << load;
    EXPECT_EQ(io->Writes(), 0) << load;
  }
  EXPECT_EQ(host.eraseConfirmations, 0);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(FlashTest, AnUnknownTargetIsErasedOnLoadAndWrittenBehindInSlices) {
  const std::vector<uint8_t> program = MakeProgram(20, 5);
  Open();
  ASSERT_EQ(io->MemoryState(), 0u);
  Load(program);
  EXPECT_EQ(host.eraseConfirmations, 1);
  EXPECT_EQ(io->CallsNamed("Erase"), (std::vector<IoCall>{{"Erase", kOptionBlock}}));
  EXPECT_EQ(io->MemoryState(), 1u);
  EXPECT_EQ(io->CallsNamed("WriteLPage"), (std::vector<IoCall>{{"WriteLPage", kPages - 1}}))
      << "the page with the option block goes first";
  EXPECT_EQ(profile.Value("DtIodLastOpt="), Image(kOptionBlock, 256));

  // Idle passes: 32 page reads each, a written page counting four.
  struct Pass {
    int more;
    size_t reads;
    size_t writes;
  };
  const Pass passes[] = {{1, 32, 0}, {1, 32, 0}, {1, 0, 8}, {1, 0, 8}, {0, 0, 4}};
  for (const Pass& want : passes) {
    io->ClearCalls();
    EXPECT_EQ(io->OnIdle(), want.more);
    EXPECT_EQ(io->CallsNamed("ReadPage").size(), want.reads);
    EXPECT_EQ(io->CallsNamed("CompWriteLPage").size(), want.writes) << "whole pages differ";
  }
  EXPECT_EQ(Flash(kRomStart, kRomSize), program);
}

TEST_F(FlashTest, ChangedBlocksAreWrittenAloneOnlyWhereTheFlashTypeAllows) {
  struct Case {
    int flashType;
    std::vector<uint32_t> changed;  // offsets in page 5
    std::vector<IoCall> writes;
  };
  const Case cases[] = {
      {1, {300}, {{"WriteBlock", 5 * 8 + 2}}},
      {1, {0, 128, 256, 1023}, {{"WriteBlock", 40}, {"WriteBlock", 41}, {"WriteBlock", 42}, {"WriteBlock", 47}}},
      {1, {0, 128, 256, 384, 1023}, {{"CompWriteLPage", 5}}},
      {2, {300}, {{"CompWriteLPage", 5}}},
  };
  for (const Case& c : cases) {
    chips.records[0].nFlashType = c.flashType;
    NewTarget();
    std::vector<uint8_t> program = MakeProgram(20, 9);
    TargetHolds(program);
    Open();
    Load(program);
    IdleUntilSynchronised();
    for (uint32_t offset : c.changed) program[5 * CIo::kFlashPage + offset] ^= 0x5A;
    Load(program);
    io->ClearCalls();
    ASSERT_EQ(io->FlushFlash(), 1);
    std::vector<IoCall> writes;
    for (const IoCall& call : io->Calls()) {
      if (call.name != "Compare" && call.name != "ReadPage") writes.push_back(call);
    }
    EXPECT_EQ(writes, c.writes) << "type " << c.flashType << ", " << c.changed.size() << " changes";
    EXPECT_EQ(Flash(kRomStart, kRomSize), program);
  }
}

TEST_F(FlashTest, BreakWordsGoIntoFlashForTheRunAndLeaveItAtClose) {
  const std::vector<uint8_t> program = MakeProgram(20, 1);
  TargetHolds(program);
  Open();
  Load(program);
  IdleUntilSynchronised();
  const uint32_t breaks[] = {0x8010, 0x8020, 0x8C06};
  for (uint32_t address : breaks) AddBreak(address);
  io->ClearCalls();
  Go();
  EXPECT_EQ(io->CallsNamed("WriteBlock"),
            (std::vector<IoCall>{{"WriteBlock", 0}, {"WriteBlock", 3 * 8}}))
      << "the blocks holding the breakpoints";
  for (uint32_t address : breaks) EXPECT_EQ(Flash(address, 2), (std::vector<uint8_t>{0x07, 0x00}));
  EXPECT_EQ(Image(0x8010, 2), std::vector<uint8_t>(program.begin() + 0x10, program.begin() + 0x12))
      << "the program image keeps the program";
  Stop();

  io->ClearCalls();
  io->PrepareClose();
  EXPECT_EQ(Flash(kRomStart, kRomSize), program);
  EXPECT_EQ(io->Writes(), 2);
}

TEST_F(FlashTest, APageTheTargetWroteIsFollowedWithoutBreakWords) {
  const std::vector<uint8_t> program = MakeProgram(20, 2);
  TargetHolds(program);
  Open();
  Load(program);
  IdleUntilSynchronised();
  AddBreak(0x8810);  // in page 2
  Go();

  // The program rewrites page 2; the break word stays where it was.
  for (uint32_t i = 0; i < CIo::kFlashPage; ++i) {
    if (i != 0x10 && i != 0x11) io->flash[2 * CIo::kFlashPage + i] = static_cast<uint8_t>(0xA0 + i);
  }
  io->writtenLog[2] = 1;
  io->status.wFlashWritten = 1;
  host.events.clear();
  Stop();

  std::vector<uint8_t> want = Flash(0x8800, CIo::kFlashPage);
  want[0x10] = program[0x810];
  want[0x11] = program[0x811];
  EXPECT_EQ(Image(0x8800, CIo::kFlashPage), want);
  EXPECT_EQ(io->WrittenByTarget(), 0x01008800u);
  EXPECT_EQ(host.Count(ZN_MEMORY_RELOADED), 1);
  EXPECT_NE(std::find(host.traces.begin(), host.traces.end(), "2 SBP in written Flash-008810\n"),
            host.traces.end());

  // The next start finds the flash as it should be: nothing to write.
  io->ClearCalls();
  Go();
  EXPECT_EQ(io->Writes(), 0);
}

TEST_F(FlashTest, TheEraseIsConfirmedUnlessOptionO) {
  for (int optionO = 0; optionO < 2; ++optionO) {
    NewTarget();
    host.eraseConfirmations = 0;
    Open(optionO);
    Load(MakeProgram(4, 7));
    EXPECT_EQ(host.eraseConfirmations, optionO ? 0 : 1) << optionO;
    EXPECT_EQ(io->MemoryState(), 1u) << optionO;
  }
}

TEST_F(FlashTest, TheProgressTextShowsOnlyForMoreThanTenPages) {
  for (uint32_t changedPages : {10u, 11u}) {
    NewTarget();
    std::vector<uint8_t> program = MakeProgram(20, 4);
    TargetHolds(program);
    Open();
    Load(program);
    IdleUntilSynchronised();
    for (uint32_t page = 0; page < changedPages; ++page) program[page * CIo::kFlashPage] ^= 1;
    Load(program);
    host.statusTexts.clear();
    ASSERT_EQ(io->FlushFlash(), 1);
    if (changedPages <= 10) {
      EXPECT_TRUE(host.statusTexts.empty());
      continue;
    }
    // Page 10, the eleventh written, is at 16 percent; then each next tenth.
    std::vector<std::string> want;
    for (int percent : {16, 21, 30, 40, 51, 60, 71, 80, 90}) {
      want.push_back(platform::StrPrintf("Writing FLASH-ROM : %02d%%", percent));
    }
    want.push_back("");
    EXPECT_EQ(host.statusTexts, want);
  }
}

TEST_F(FlashTest, ARefusedOrFailingEraseWritesNothingAndFallsBack) {
  struct Case {
    bool confirm;
    int eraseAnswer;
    std::vector<int> errors;
    uint32_t runState;
  };
  const Case cases[] = {
      {false, 1, {}, CIo::BREAK},
      {true, 0, {kErrEraseFailed}, CIo::ERROR},
  };
  for (const Case& c : cases) {
    NewTarget();
    host.confirmErase = c.confirm;
    host.commands.clear();
    host.errors.clear();
    host.keptBatches.clear();
    io->eraseAnswer = c.eraseAnswer;
    Open();
    io->SetThroughIoError(1);
    Load(MakeProgram(4, 8));
    EXPECT_EQ(io->Writes(), 0);
    EXPECT_EQ(io->MemoryState(), 0u);
    EXPECT_EQ(host.commands, std::vector<std::string>{"@CPU *"});
    EXPECT_EQ(host.errors, c.errors);
    EXPECT_EQ(host.keptBatches, std::vector<bool>(c.errors.size(), true)) << "through I/O errors";
    EXPECT_EQ(io->GetRunState(), c.runState);

    // A start programs nothing either.
    host.errors.clear();
    io->SetRunState(CIo::BREAK);
    EXPECT_EQ(io->StartExecution(0, 0, 0, 0, CIo::kReportSilent), 0);
    EXPECT_EQ(io->Writes(), 0);
    EXPECT_EQ(host.errors, c.errors);
    EXPECT_EQ(io->GetRunState(), c.runState);
  }
}

TEST_F(FlashTest, AFailingFallbackDoesNotFallBackAgain) {
  // "@CPU *" loads the chip's companion program, which comes back to the
  // flash update; its erase fails just the same.
  io->eraseAnswer = 0;
  Open(1);
  host.onCommand = [this](const std::string&) { Load(MakeProgram(2, 6)); };
  Load(MakeProgram(4, 8));
  EXPECT_EQ(host.commands, std::vector<std::string>{"@CPU *"});
  EXPECT_EQ(host.errors, (std::vector<int>{kErrEraseFailed, kErrEraseFailed}));
}

TEST_F(FlashTest, DiagnosticBitsStopTheProgrammingAndTheStart) {
  std::vector<uint8_t> program = MakeProgram(40, 3);
  TargetHolds(program);
  Open();
  Load(program);
  IdleUntilSynchronised();
  for (uint32_t page = 0; page < 40; ++page) program[page * CIo::kFlashPage + 1] ^= 1;
  Load(program);
  io->ClearCalls();
  io->statusReads = 0;
  io->diagnosticsAtRead = 2;  // before page 32
  EXPECT_EQ(io->StartExecution(0, 0, 0, 0, CIo::kReportSilent), 0);
  EXPECT_EQ(io->Writes(), 32);
  EXPECT_EQ(io->CallsNamed("IoGo").size(), 0u);
}

TEST_F(FlashTest, UploadTakesTheProgramImageFromAFlashThatMatches) {
  const std::vector<uint8_t> inTarget = MakeProgram(20, 11);
  TargetHolds(inTarget);
  Open();
  IdleUntilSynchronised();
  // The file differs from the target in page 3; the target's flash wins.
  std::vector<uint8_t> file = inTarget;
  file[3 * CIo::kFlashPage] ^= 0xFF;
  host.uploadFlag = true;
  io->ClearCalls();
  Load(file);
  EXPECT_EQ(io->Writes(), 0) << "the last page is already what the flash holds";
  host.events.clear();
  IdleUntilSynchronised();
  EXPECT_EQ(Image(kRomStart, kRomSize), inTarget);
  EXPECT_EQ(host.Count(ZN_MEMORY_RELOADED), 1);

  // Without a matching flash the upload is refused.
  NewTarget();
  profile.profile.SetProfile("DtIodLastOpt=", std::vector<uint8_t>(256, 0xCC).data(), 256);
  Open();
  Load(file);
  EXPECT_EQ(host.errors, std::vector<int>{kErrRomNotLoaded});
  EXPECT_EQ(host.commands, std::vector<std::string>{"@CPU *"});
  EXPECT_EQ(io->Writes(), 0);
}

// The image an UPLOAD takes is what the flash holds of the programs the
// debugger wrote, without the break words it planted for a run.
TEST_F(FlashTest, UploadAfterWritesAndARunTakesTheProgramsWithoutTheBreakWords) {
  const std::vector<uint8_t> first = MakeProgram(20, 11);
  TargetHolds(first);
  Open();
  IdleUntilSynchronised();
  std::vector<uint8_t> second = first;
  second[2 * CIo::kFlashPage + 5] ^= 0xFF;
  second[5 * CIo::kFlashPage] ^= 0x5A;
  Load(second);
  IdleUntilSynchronised();
  EXPECT_EQ(Flash(kRomStart, kRomSize), second);
  AddBreak(0x8010);
  Go();
  EXPECT_EQ(Flash(0x8010, 2), (std::vector<uint8_t>{0x07, 0x00}));
  Stop();
  std::vector<uint8_t> third = second;
  third[3 * CIo::kFlashPage] ^= 0xFF;
  host.uploadFlag = true;
  Load(third);
  IdleUntilSynchronised();
  EXPECT_EQ(Image(kRomStart, kRomSize), second);
}

TEST_F(FlashTest, AMaskRomIsOnlyComparedWithTheProgram) {
  chips.records[0].nFlashType = 0;
  io->SetChipTables(&chips);
  const std::vector<uint8_t> program = MakeProgram(8, 12);
  TargetHolds(program);
  Open();
  Load(program);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(io->CallsNamed("ReadPage").size(), 1 + kPages) << "all pages read back at once";

  std::vector<uint8_t> other = program;
  other[100] ^= 1;
  // The companion program loaded in its place differs too: said once.
  host.onCommand = [this](const std::string&) { Load(MakeProgram(2, 6)); };
  Load(other);
  host.onCommand = nullptr;
  EXPECT_EQ(host.errors, std::vector<int>{kErrMaskRomDiffers});
  EXPECT_EQ(host.commands, std::vector<std::string>{"@CPU *"});
  EXPECT_EQ(io->Writes(), 0);
  Go();  // a program is loaded: the start goes on

  // With nothing loaded a start is refused.
  Stop();
  Load(std::vector<uint8_t>(kRomSize, 0xFF));
  host.errors.clear();
  EXPECT_EQ(io->StartExecution(0, 0, 0, 0, CIo::kReportSilent), 0);
  EXPECT_EQ(host.errors, std::vector<int>{kErrRomNotLoaded});
}

// A target that makes its mask ROM with the program it is given (the
// simulator) holds each program loaded, the second as the first.
TEST_F(FlashTest, AMaskRomThatTheTargetMakesTakesEachProgram) {
  chips.records[0].nFlashType = 0;
  io->SetChipTables(&chips);
  io->makesMaskRom = true;
  io->compareAnswer = 1;  // as the simulator answers
  Open();
  for (const uint8_t seed : {12, 30}) {
    const std::vector<uint8_t> program = MakeProgram(8, seed);
    Load(program);
    EXPECT_TRUE(host.errors.empty()) << int(seed);
    EXPECT_TRUE(host.commands.empty()) << int(seed);
    EXPECT_EQ(std::memcmp(io->flash, program.data(), kRomSize), 0) << int(seed);
  }
  EXPECT_EQ(io->Writes(), 0);
}

}  // namespace
