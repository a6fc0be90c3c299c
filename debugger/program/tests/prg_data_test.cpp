// The load road end to end: stand-in programs loaded by the LOAD commands
// into the simulator back end, the chip selection, LAST_CHIP, the
// program-loaded event and its comparison codes, the HEX form with its
// companion program, and SYMBOL, SETTAB and SOURCELINE.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/ui_services.h"
#include "debugger/core/settings/ini_info.h"
#include "debugger/core/settings/profile.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/program_table.h"
#include "debugger/program/tests/program_fixtures.h"
#include "debugger/program/tests/rows_fixture.h"
#include "debugger/target/sim/io_y.h"
#include "formats/intel_hex.h"
#include "platform/env.h"
#include "platform/ini.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class DialogUi : public IUiServices {
 public:
  bool ShowFileDialog(FileDialogKind, const std::string& ext, const std::string& filter,
                      std::string& path) override {
    asked_ext = ext;
    asked_filter = filter;
    if (answer.empty()) return false;
    path = answer;
    return true;
  }
  void ShowErrorDialog(int, const std::string&, bool) override {}
  bool ShowConfirmation(int, const std::string&) override { return true; }
  void Beep() override {}
  bool PollKeyDown() override { return false; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  std::string answer, asked_ext, asked_filter;
};

using SimTarget = KnownMemorySim;

class ProgramLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    // The companion program is found in the settings folder.
    Copy(QENTRA_COUNTER_ELF, "companion.elf");
    chips_ = TestChipTables("companion.elf");
    CommandEnv().settings_folder = folder_.Path() + "/";
    io_ = std::make_unique<SimTarget>();
    io_->SetChipTables(&chips_);
    ASSERT_EQ(io_->OpenZem(0, 0), 1);
    io_->KnowMemory();
    profile_.Open(folder_.File("default.zpf"), true, false);
    CommandEnv().ui = &ui_;
    Make();
  }
  void TearDown() override {
    CommandEnv().ui = nullptr;
    CommandEnv().settings_folder.clear();
    prg_.reset();
    io_->CloseZem();
  }
  void Make(bool optionO = false) {
    ProgramSettings settings;
    settings.option_o = optionO;
    settings.ini_path = folder_.File("QTMZ71.INI");
    prg_ = std::make_unique<CPrgData>(io_.get(), &chips_, &profile_, &host_, settings);
  }
  std::string Copy(const char* from, const std::string& name) {
    const std::string to = folder_.File(name);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
  }
  int Run(const std::string& line) {
    CDialogCommand command(line, 0);
    last_error_ = 0;
    const int r = prg_->Command(command);
    last_error_ = command.m_nErrorCode;
    return r;
  }
  intptr_t LastLoadedCode() {
    for (auto it = host_.events.rbegin(); it != host_.events.rend(); ++it)
      if (it->code == ZN_PROGRAM_LOADED) return it->value;
    return -1;
  }
  std::string LastChip() {
    return platform::IniGetString(folder_.File("QTMZ71.INI"), kIniSection, "LAST_CHIP", "?");
  }

  testing_support::TempFolder folder_;
  ChipTables chips_;
  std::unique_ptr<SimTarget> io_;
  CProfile profile_;
  RecordingProgramHost host_;
  DialogUi ui_;
  std::unique_ptr<CPrgData> prg_;
  int last_error_ = 0;
};

TEST_F(ProgramLoadTest, LoadPutsTheProgramIntoTheTargetAndSelectsItsChip) {
  const std::string path = Copy(QENTRA_COUNTER_ELF, "counter.elf");
  const std::vector<uint8_t> elf = ReadBytes(path);
  ASSERT_EQ(Run("LOAD " + path), 1);
  EXPECT_TRUE(prg_->Loaded());
  EXPECT_EQ(prg_->Name(), "counter");
  EXPECT_EQ(prg_->Directory(), folder_.Path() + "/");
  EXPECT_EQ(io_->GetCpuIndex(), 1);
  EXPECT_EQ(prg_->ProgramEnd(), 0x10000u);
  EXPECT_EQ(LastChip(), "TQ71F000");
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"after", "reset", "wait"}));
  // The ROM image holds the code (and the data's load image after it).
  uint8_t rom[0x25];
  ASSERT_EQ(io_->AccessMemory(CIo::kOpGet, rom, 0x8000, sizeof rom), 1);
  EXPECT_EQ(std::vector<uint8_t>(rom, rom + 0x1C),
            std::vector<uint8_t>(elf.begin() + 0x194, elf.begin() + 0x194 + 0x1C));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rom) + 0x1E), "Qentra");
  // The option block reached the target whole.
  uint8_t opt[256];
  io_->DtIodOpt(CIo::kOpGet, 256, opt);
  EXPECT_STREQ(reinterpret_cast<char*>(opt + 0xD0), "TQ71F000");
}

TEST_F(ProgramLoadTest, LoadedProgramRunsOnTheSimulator) {
  const std::string path = Copy(QENTRA_COUNTER_ELF, "counter.elf");
  ASSERT_EQ(Run("LOAD " + path), 1);
  // The flash step that follows the program-loaded event is the target's;
  // here the ROM image is handed to the simulated flash directly.
  std::vector<uint8_t> rom(0x8000);
  io_->AccessMemory(CIo::kOpGet, rom.data(), 0x8000, static_cast<int>(rom.size()));
  io_->IoWriteMemory(rom.data(), 0x8000, static_cast<int>(rom.size()));
  io_->IoAssertReset();
  io_->IoReleaseReset();
  ::DtIodReg reg{};
  io_->IoReadRegisters(&reg);
  uint32_t start = 0;
  ASSERT_TRUE(prg_->FindSymbol("_start", start));
  reg.dwPC = start;
  reg.awR[15] = 0x400;
  io_->IoWriteRegisters(&reg);
  // Runs free to the program's BRK. The status is polled with a pause
  // between reads, as the idle loop does: the run thread gives way to every
  // primitive that waits for the simulator, so reads back to back would
  // keep it from running at all. Each poll also releases a tick, so the
  // run does not hang on the manual pacing whatever the program's length.
  io_->IoGo();
  IoStatusBlock status{};
  for (int i = 0; i < 5000; ++i) {
    io_->PaceTick();
    io_->IoReadStatus(&status);
    if (status.wStopCause != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(status.wStopCause, kSimStopSoftwareBreak);  // and no other cause
  EXPECT_EQ(status.wCpuMode, kModeRun);
  uint32_t after_break = 0;
  ASSERT_TRUE(prg_->FindSymbol("add_step", after_break));
  EXPECT_EQ(status.dwPC, after_break);  // the routine is linked right after the BRK
  uint8_t counter[2] = {};
  uint32_t address = 0;
  ASSERT_TRUE(prg_->FindSymbol("counter", address));
  io_->IoReadMemory(counter, nullptr, address, 2);
  EXPECT_EQ(counter[0] | counter[1] << 8, 6);  // three steps of two
}

TEST_F(ProgramLoadTest, ReloadRebuildAndOtherProgramGiveTheirComparisonCodes) {
  platform::UnsetEnv("ZEM_DISABLE_RESTORE_SETTINGS");
  const std::string path = Copy(QENTRA_COUNTER_ELF, "counter.elf");
  ASSERT_EQ(Run("LOAD " + path), 1);
  EXPECT_EQ(LastLoadedCode(), kProgramOther);  // nothing loaded before
  ASSERT_EQ(Run("LOAD " + path), 1);
  EXPECT_EQ(LastLoadedCode(), kProgramSame);
  // Rebuilt: the same file with another modification time.
  struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimes(path.c_str(), times), 0);
  ASSERT_EQ(Run("LOAD " + path + " NORESET"), 1);
  EXPECT_EQ(LastLoadedCode(), kProgramRebuilt);
  EXPECT_EQ(host_.events.back().code, ZN_SHOW_ADDRESS);
  const std::string other = Copy(QENTRA_BLINK_ELF, "blink.elf");
  ASSERT_EQ(Run("LOAD " + other), 1);
  EXPECT_EQ(LastLoadedCode(), kProgramOther);
  // The same name in another folder.
  fs::create_directory(folder_.File("elsewhere"));
  const std::string moved = Copy(QENTRA_BLINK_ELF, "elsewhere/blink.elf");
  ASSERT_EQ(Run("LOAD " + moved), 1);
  EXPECT_EQ(LastLoadedCode(), kProgramOtherFolder);
  // Restoring disabled, in any case of its value.
  platform::SetEnv("ZEM_DISABLE_RESTORE_SETTINGS", "yes");
  ASSERT_EQ(Run("LOAD " + moved), 1);
  EXPECT_EQ(LastLoadedCode(), kProgramOther);
  platform::UnsetEnv("ZEM_DISABLE_RESTORE_SETTINGS");
  ASSERT_EQ(Run("LOAD " + moved + " NOMSG"), 1);
  EXPECT_EQ(LastLoadedCode(), kProgramNoMessage);
}

TEST_F(ProgramLoadTest, FormsDialogsAndFailures) {
  // No argument: the dialog with the ELF filter first (HEX first for LOADH).
  EXPECT_EQ(Run("LOAD"), 0);
  EXPECT_EQ(ui_.asked_ext, "elf");
  EXPECT_EQ(ui_.asked_filter, "ELF files (*.elf)|*.elf|Hex files (*.hex)|*.hex||");
  EXPECT_EQ(Run("LOADH"), 0);
  EXPECT_EQ(ui_.asked_filter, "Hex files (*.hex)|*.hex|ELF files (*.elf)|*.elf||");
  ui_.answer = Copy(QENTRA_COUNTER_ELF, "picked.elf");
  EXPECT_EQ(Run("UPLOAD"), 1);
  EXPECT_TRUE(prg_->UploadFlag());
  // JUSTLOAD: no event, no reset, the upload flag kept.
  host_.events.clear();
  host_.calls.clear();
  EXPECT_EQ(Run("LOAD " + ui_.answer + " JUSTLOAD"), 1);
  EXPECT_TRUE(host_.events.empty());
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_TRUE(prg_->UploadFlag());
  // NOMSG takes the file as ELF whatever its name says.
  const std::string hexNamed = Copy(QENTRA_COUNTER_ELF, "counter.hex");
  std::ofstream(folder_.File("text.hex")) << ":00000001FF\n";
  EXPECT_EQ(Run("LOAD " + hexNamed + " NOMSG"), 1);
  EXPECT_TRUE(prg_->Loaded());
  // A file that is no program changes nothing, and NOMSG says nothing.
  host_.events.clear();
  EXPECT_EQ(Run("LOAD " + folder_.File("text.hex") + " NOMSG"), 1);
  EXPECT_TRUE(prg_->Loaded());
  EXPECT_TRUE(host_.events.empty());
  // An unreadable program: 0 with the read error preset.
  std::ofstream(folder_.File("bad.elf")) << "not a program";
  EXPECT_EQ(Run("LOAD " + folder_.File("bad.elf")), 0);
  EXPECT_EQ(last_error_, 21053);
}

TEST_F(ProgramLoadTest, AFailedLoadKeepsTheLoadedProgram) {
  const std::string good = Copy(QENTRA_COUNTER_ELF, "counter.elf");
  const std::vector<uint8_t> elf = ReadBytes(good);
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(folder_.File(name), std::ios::binary | std::ios::trunc) << bytes;
    return folder_.File(name);
  };
  const std::string whole(elf.begin(), elf.end());
  std::string otherMachine = whole;
  otherMachine[18] = 0x28;  // e_machine
  SyntheticProgram unlisted;
  unlisted.chip = "TQ99X000";
  const std::vector<uint8_t> unlistedImage = unlisted.Build();
  const std::string block = formats::FormatHexRecord(0, 0x8000, std::vector<uint8_t>(4, 0x12));
  const struct {
    const char* name;
    std::string bytes;  // none: the file does not exist
    const char* cause;  // in the error's parameter
  } cases[] = {
      {"gone.elf", "", nullptr},  // the file argument itself is refused
      {"cut.elf", whole.substr(0, whole.size() / 2), ""},
      {"machine.elf", otherMachine, "e_machine"},
      {"unlisted.elf", std::string(unlistedImage.begin(), unlistedImage.end()),
       "chip \"TQ99X000\" is not in the chip list"},
      {"sum.hex", ":0480000012121212FF\n:00000001FF\n", "line 1: "},
      {"digit.hex", block + "\n:04800000121G1212A8\n:00000001FF\n", "line 2: "},
      {"unlisted.hex", block + "\n:00000001FF\n", "no chip name"},
  };
  uint32_t counter = 0;
  for (const auto& c : cases) {
    ASSERT_EQ(Run("LOAD " + good), 1);
    ASSERT_TRUE(prg_->FindSymbol("counter", counter));
    const std::string path = c.bytes.empty() ? folder_.File(c.name) : write(c.name, c.bytes);
    host_.events.clear();
    host_.calls.clear();
    CDialogCommand command("LOAD " + path, 0);
    EXPECT_EQ(prg_->Command(command), 0) << c.name;
    EXPECT_EQ(command.m_nErrorCode, 21053) << c.name;
    if (c.cause != nullptr) {
      EXPECT_EQ(command.m_strErrorParam.rfind(path + "\n  Cause : ", 0), 0u)
          << c.name << ": " << command.m_strErrorParam;
      EXPECT_NE(command.m_strErrorParam.find(c.cause), std::string::npos)
          << c.name << ": " << command.m_strErrorParam;
    }
    // The old program, its name, its debug information and its image stay;
    // no event tells the windows otherwise and the target is not reset.
    EXPECT_TRUE(prg_->Loaded()) << c.name;
    EXPECT_EQ(prg_->Name(), "counter") << c.name;
    EXPECT_TRUE(prg_->FindSymbol("counter", counter)) << c.name;
    EXPECT_EQ(prg_->FileBytes().size(), elf.size()) << c.name;
    uint8_t rom[0x1C];
    io_->AccessMemory(CIo::kOpGet, rom, 0x8000, sizeof rom);
    EXPECT_EQ(std::vector<uint8_t>(rom, rom + sizeof rom),
              std::vector<uint8_t>(elf.begin() + 0x194, elf.begin() + 0x194 + sizeof rom))
        << c.name;
    EXPECT_TRUE(host_.events.empty()) << c.name;
    EXPECT_TRUE(host_.calls.empty()) << c.name;
  }
}

TEST_F(ProgramLoadTest, UnknownChipIsRefusedUnlessOptionO) {
  SyntheticProgram p;
  p.chip = "XQ99";
  const std::vector<uint8_t> image = p.Build();
  const std::string path = folder_.File("unknown.elf");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                              static_cast<std::streamsize>(image.size()));
  EXPECT_FALSE(prg_->LoadElf(path));
  EXPECT_EQ(LastChip(), "XQ99");  // written all the same
  Make(true);
  EXPECT_TRUE(prg_->LoadElf(path));
  EXPECT_EQ(host_.messages, std::vector<std::string>{"Option not found.\rUse current CPU-type."});
  EXPECT_EQ(prg_->ProgramEnd(), kNoProgramEnd);
  // Option O also downloads the data below the chip block.
  uint8_t data = 0;
  io_->IoReadMemory(&data, nullptr, 0x100, 1);
  EXPECT_EQ(data, 0x22);
}

TEST_F(ProgramLoadTest, LastChipKeepsOnlyThePrintableStart) {
  SyntheticProgram p;
  p.chip = std::string("TQ71F000\r\nX=1", 13);
  const std::vector<uint8_t> image = p.Build();
  const std::string path = folder_.File("odd.elf");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                              static_cast<std::streamsize>(image.size()));
  EXPECT_FALSE(prg_->LoadElf(path));
  EXPECT_EQ(LastChip(), "TQ71F000");
  EXPECT_EQ(platform::IniGetString(folder_.File("QTMZ71.INI"), kIniSection, "X", "-"), "-");
}

TEST_F(ProgramLoadTest, HexImageLoadsWithItsCompanionProgram) {
  formats::HexWriter w;
  std::string block = ChipBlockBytes("TQ71F000");
  w.Data(0x7F00, {reinterpret_cast<const uint8_t*>(block.data()), block.size()}, 16,
         formats::HexAddressRecords::kSegment);
  const uint8_t code[] = {0xAA, 0xBB, 0xCC, 0xDD};
  w.Data(0x8100, code, 16, formats::HexAddressRecords::kSegment);
  w.End();
  std::string text = w.Text();
  // Lower-case digits and lines that are no records load too.
  for (char& c : text)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  const std::string path = folder_.File("image.hex");
  std::ofstream(path) << "; comment\n\n" << text;
  ASSERT_EQ(Run("LOAD " + path), 1);
  EXPECT_TRUE(prg_->Loaded());  // the companion ELF
  EXPECT_EQ(prg_->Name(), "image");
  uint8_t rom[4];
  io_->AccessMemory(CIo::kOpGet, rom, 0x8100, 4);
  EXPECT_EQ(std::vector<uint8_t>(rom, rom + 4), std::vector<uint8_t>(code, code + 4));
  io_->AccessMemory(CIo::kOpGet, rom, 0x8200, 1);
  EXPECT_EQ(rom[0], 0xFF);  // not covered by a record
  EXPECT_TRUE(TheProgramTable().Built());
}

TEST_F(ProgramLoadTest, BadHexFailsCleanly) {
  const std::string block = formats::FormatHexRecord(0, 0x8000, std::vector<uint8_t>(4, 0x12));
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"bad checksum", ":0480000012121212FF\n:00000001FF\n"},
      {"not a hex digit", ":04800000121G1212A8\n:00000001FF\n"},
      {"line too long", block + std::string(300, '0') + "\n:00000001FF\n"},
      {"no end record", block + "\n"},
      {"address at 1 MB", ":02000002F80004\n" + block + "\n:00000001FF\n"},
      {"chip not known", block + "\n:00000001FF\n"},
  };
  for (const auto& c : cases) {
    const std::string path = folder_.File("bad.hex");
    std::ofstream(path, std::ios::trunc) << c.text;
    EXPECT_FALSE(prg_->LoadHex(path)) << c.what;
    EXPECT_FALSE(prg_->Loaded()) << c.what;
  }
}

TEST_F(ProgramLoadTest, SymbolSetTabAndSourceLine) {
  ASSERT_EQ(Run("LOAD " + Copy(QENTRA_COUNTER_ELF, "counter.elf")), 1);
  TheConsole().m_strConsole.clear();
  EXPECT_EQ(Run("SYMBOL C add?step"), 1);
  EXPECT_EQ(TheConsole().m_strConsole,
            "* Code Symbol\n*   add_step             = 8016\n*     1 Symbols\n");
  TheConsole().m_strConsole.clear();
  EXPECT_EQ(Run("SYMBOL D *"), 1);
  EXPECT_EQ(TheConsole().m_strConsole,
            "* Data Symbol\n*   message              = 0102\n*   counter              = 0100\n"
            "*     2 Symbols\n");
  EXPECT_EQ(Run("SYMBOL X"), 0);

  EXPECT_EQ(Run("SETTAB C=16"), 1);
  EXPECT_EQ(prg_->TabC(), 16);
  EXPECT_EQ(Run("SETTAB ASM=2"), 1);
  EXPECT_EQ(prg_->TabAsm(), 2);
  EXPECT_EQ(Run("SETTAB C=0"), 0);
  EXPECT_EQ(last_error_, 21051);
  EXPECT_EQ(prg_->TabC(), 16);

  EXPECT_EQ(Run("SOURCELINE \"main.c\" 12"), 1);
  EXPECT_EQ(host_.external, "@CODE MODULE MAIN.C 12");
  EXPECT_EQ(host_.calls.back(), "run @WINDOW CODE");
}

TEST_F(ProgramLoadTest, StatusFileKeepsTheProgramWithoutWritingTheTarget) {
  ASSERT_EQ(Run("LOAD " + Copy(QENTRA_COUNTER_ELF, "counter.elf")), 1);
  CProfile saved;
  saved.Open(folder_.File("status.zds"), true, false);
  prg_->SaveToProfile(saved);
  io_->AccessMemory(CIo::kOpClear, nullptr, 0x8000, 0);
  Make();
  prg_->LoadFromProfile(saved);
  EXPECT_TRUE(prg_->Loaded());
  EXPECT_EQ(prg_->Name(), "counter");
  uint8_t rom = 0;
  io_->AccessMemory(CIo::kOpGet, &rom, 0x8000, 1);
  EXPECT_EQ(rom, 0xFF);
  // Without a program only the tab widths come back.
  CProfile empty;
  empty.Open(folder_.File("empty.zds"), true, false);
  Make();
  prg_->SetTabCommand(*std::make_unique<CDialogCommand>("SETTAB C=7", 0));
  prg_->SaveToProfile(empty);
  Make();
  prg_->LoadFromProfile(empty);
  EXPECT_FALSE(prg_->Loaded());
  EXPECT_EQ(prg_->TabC(), 7);
}

TEST_F(ProgramLoadTest, SourceLinesAndCodeSymbolsOfTheLoadedProgram) {
  int file = 0;
  int32_t row = 0;
  EXPECT_EQ(prg_->GetSourceFileName(0), "");
  EXPECT_EQ(prg_->FindSourceFile("COUNTER.S"), -1);

  ASSERT_EQ(Run("LOAD " + Copy(QENTRA_COUNTER_ELF, "counter.elf")), 1);
  const int main = prg_->FindSourceFile("counter.s");  // the name ignoring case
  const int step = prg_->FindSourceFile("COUNT_STEP.S");
  ASSERT_GE(main, 0);
  ASSERT_GE(step, 0);
  EXPECT_EQ(prg_->GetSourceFileName(static_cast<size_t>(main)), "COUNTER.S");
  EXPECT_EQ(prg_->FindSourceFile("S"), -1);
  // "1: callf add_step" is zero-based line 14 of counter.S, four bytes long.
  ASSERT_TRUE(prg_->FindLineOfAddress(0x8006, file, row, false));
  EXPECT_EQ(file, main);
  EXPECT_EQ(row, 14);
  uint32_t first = 0;
  ASSERT_TRUE(prg_->LineFirstAddress(static_cast<size_t>(main), 14, first));
  EXPECT_EQ(first, 0x8004u);

  std::string name;
  EXPECT_TRUE(prg_->CodeSymbolAt(0x8016, name));
  EXPECT_EQ(name, "add_step");
  EXPECT_TRUE(prg_->CodeSymbolAt(0x801A, name));  // an untyped label in the code
  EXPECT_EQ(name, "spare_label");
  uint32_t counter = 0;
  ASSERT_TRUE(prg_->FindSymbol("counter", counter));
  EXPECT_FALSE(prg_->CodeSymbolAt(counter, name));  // a data object
  EXPECT_FALSE(prg_->CodeSymbolAt(0x8004, name));

  uint32_t address = 0;
  EXPECT_TRUE(prg_->FindCodeSymbolInFile("add_step", static_cast<size_t>(step), address));
  EXPECT_EQ(address, 0x8016u);
  EXPECT_FALSE(prg_->FindCodeSymbolInFile("add_step", static_cast<size_t>(main), address));
  EXPECT_FALSE(prg_->FindCodeSymbolInFile("counter", static_cast<size_t>(main), address));
  EXPECT_FALSE(prg_->FindCodeSymbolInFile("ADD_STEP", static_cast<size_t>(step), address));
}

}  // namespace
