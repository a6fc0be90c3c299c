// Runs of the built program: the HEX it writes read back by the host's
// objcopy, the Flash-BIOS object read by readelf and objcopy, and every exit
// code with its message.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "formats/chip_info.h"
#include "formats/elf32_reader.h"
#include "platform/file.h"
#include "platform/text.h"
#include "utils/hexora/tests/program_runner.h"
#include "utils/hexora/tests/test_elf.h"

namespace hexora_test {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The bytes a HEX file holds, from address 0, as the host's objcopy reads
// them. objcopy knows no comment lines: the header's ';' lines are left out.
std::string HexToBinary(const ProgramFolder& folder, const std::string& hex) {
  std::string records;
  for (const std::string& line : platform::SplitString(folder.Read(hex), '\n'))
    if (!line.starts_with(";") && !line.empty()) records += line + "\n";
  const std::string bin = folder.File("objcopy.bin");
  RunResult r = RunTool({"objcopy", "-I", "ihex", "-O", "binary",
                         folder.Write("records.hex", records), bin});
  EXPECT_EQ(r.code, 0) << r.err;
  std::string bytes;
  platform::ReadWholeFile(bin, bytes);
  return bytes;
}

// What the program's loadable segments put into `size` bytes of ROM, read
// with the shared ELF reader; data RAM segments hold nothing of it.
std::string ExpectedImage(const std::string& elf, size_t size, uint8_t fill) {
  formats::Elf32Reader reader;
  EXPECT_TRUE(reader.Parse(Bytes(elf))) << reader.Error();
  std::string image(size, static_cast<char>(fill));
  formats::ForEachLoadByte(reader, [&](uint32_t address, uint8_t byte) {
    if (address < size) image[address] = static_cast<char>(byte);
  });
  return image;
}

std::string Sample() {
  std::string elf;
  EXPECT_TRUE(platform::ReadWholeFile(HEXORA_SAMPLE_ELF, elf));
  return elf;
}

TEST(HexoraProgram, TheStandInProgramReadsBackAsItsRomBytes) {
  ProgramFolder folder;
  const std::string elf = Sample();
  folder.Write("build/prog.elf", elf);
  RunResult r = folder.Run({"-BIOSOBJ", "build/prog.elf", "out.hex"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");

  // 32 KB of ROM and the BIOS area's end at 0xD000: 64 KB.
  const std::string rom = HexToBinary(folder, "out.hex");
  const std::string expected = ExpectedImage(elf, 0x10000, 0xFF);
  ASSERT_EQ(rom.size(), expected.size());
  EXPECT_TRUE(rom == expected);
  // The first values of the data lie in ROM after the code, as linked.
  EXPECT_NE(expected.find(std::string("\x34\x12Qentra", 8)), std::string::npos);
  EXPECT_EQ(rom.substr(0x7FD0, 8), "TQ710000");

  // The BIOS area as an object beside the HEX file.
  const std::string object = folder.File("prog_TQ710000_BIOS.o");
  ASSERT_TRUE(platform::FileExists(object));
  RunResult text = RunTool({"objcopy", "-I", "elf32-little", "-O", "binary", "-j", ".bios.text",
                            object, folder.File("bios.bin")});
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_TRUE(folder.Read("bios.bin") == rom.substr(0xC000, 0x1000));
  EXPECT_NE(rom.substr(0xC000, 0x10), std::string(0x10, '\xFF'));

  // The machine is the Qentra core's number.
  const std::string object_bytes = folder.Read("prog_TQ710000_BIOS.o");
  EXPECT_EQ(object_bytes.substr(18, 2), "\x45\xAD");
  RunResult elf_view = RunTool({"readelf", "-W", "-h", "-S", "-s", object});
  ASSERT_EQ(elf_view.code, 0) << elf_view.err;
  for (const char* expected_text :
       {"REL (Relocatable file)", "Number of section headers:         5",
        "Section header string table index: 1", "  [ 4] .bios.text        PROGBITS        "
        "00000000 00018c 001000 00  AX  0   0  2",
        "1: 00000000     0 NOTYPE  GLOBAL DEFAULT    4 __bios_entry"}) {
    EXPECT_NE(elf_view.out.find(expected_text), std::string::npos)
        << expected_text << "\n" << elf_view.out;
  }
}

TEST(HexoraProgram, HeaderShowsTheInputNameTimeAndChip) {
  ProgramFolder folder;
  const std::string input = folder.Write("in/prog.elf", Sample());
  // 2 January 2017, 09:05:30 UTC.
  const struct timespec times[2] = {{1483347930, 0}, {1483347930, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, input.c_str(), times, 0), 0);
  RunResult r = folder.Run({"in/prog.elf"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The default output lies in the current folder.
  EXPECT_FALSE(platform::FileExists(folder.File("in/prog.hex")));
  const std::string hex = folder.Read("prog.hex");
  EXPECT_EQ(hex.substr(0, hex.find(":")),
            ";\r\n"
            "; ***************************************************\r\n"
            "; **                                               **\r\n"
            "; ** [File name] prog.elf                          **\r\n"
            "; ** [Timestamp] Jan- 2-2017 09-05-30              **\r\n"
            "; ** [Chip name] TQ710000                          **\r\n"
            "; **                                               **\r\n"
            "; ***************************************************\r\n"
            ";\r\n");
  // Without BIOSOBJ and with another output name no object is written.
  EXPECT_FALSE(platform::FileExists(folder.File("prog_TQ710000_BIOS.o")));
}

TEST(HexoraProgram, BackslashesSeparateFoldersToo) {
  ProgramFolder folder;
  folder.Write("in/prog.elf", Sample());
  ASSERT_TRUE(platform::MakeDirectories(folder.File("out")));
  RunResult r = folder.Run({"-BIOSOBJ", "in\\prog.elf", "out\\rebios.hex"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(platform::FileExists(folder.File("out/rebios.hex")));
  EXPECT_TRUE(platform::FileExists(folder.File("out/prog_TQ710000_BIOS.o")));
}

TEST(HexoraProgram, FillByteWithoutHeader) {
  ProgramFolder folder;
  TestChip chip;
  chip.rom_bcd = 0x0064;  // 64 KB: a 128 KB file
  chip.option_pos = 0;
  const std::string elf =
      MakeProgram(chip, {{0x8000, Pattern(0x123, 1)}, {0x1F000, Pattern(0x20, 2)},
                         {0xFE0100, Pattern(0x40, 3)}});
  folder.Write("p.elf", elf);
  RunResult r = folder.Run({"-F=100", "-h", "p.elf", "p.hex"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string hex = folder.Read("p.hex");
  EXPECT_EQ(hex.substr(0, 17), ":020000020000FC\r\n");
  EXPECT_EQ(hex.substr(hex.size() - 13), ":00000001FF\r\n");
  const std::string rom = HexToBinary(folder, "p.hex");
  ASSERT_EQ(rom.size(), 0x20000u);
  EXPECT_TRUE(rom == ExpectedImage(elf.substr(0), 0x20000, 0x00));
}

// An executable without a section table gives the records of the same
// program with one; a fill option whose rest holds no hexadecimal digits
// fills with 00.
TEST(HexoraProgram, AProgramWithoutSectionsAndAnEmptyFill) {
  ProgramFolder folder;
  TestChip chip;
  chip.rom_bcd = 0x0064;
  chip.option_pos = 0;
  std::string elf = MakeProgram(chip, {{0x8000, Pattern(0x123, 1)}});
  folder.Write("full.elf", elf);
  PatchHeader32(elf, 32, 0);
  PatchHeader16(elf, 48, 0);
  PatchHeader16(elf, 50, 0);
  folder.Write("bare.elf", elf);
  for (const char* fill : {"-F=", "-F=zz"}) {
    SCOPED_TRACE(fill);
    RunResult full = folder.Run({fill, "-H", "full.elf", "full.hex"});
    ASSERT_EQ(full.code, 0) << full.err;
    RunResult bare = folder.Run({fill, "-H", "bare.elf", "bare.hex"});
    ASSERT_EQ(bare.code, 0) << bare.err;
    EXPECT_EQ(bare.out + bare.err, "");
    EXPECT_EQ(folder.Read("bare.hex"), folder.Read("full.hex"));
    EXPECT_TRUE(HexToBinary(folder, "bare.hex") == ExpectedImage(elf, 0x20000, 0x00));
  }
}

TEST(HexoraProgram, RebiosOutputWritesTheObjectWithoutTheOption) {
  ProgramFolder folder;
  TestChip chip;
  chip.option_pos = 0xA000;
  chip.bios_start = 0x9000;
  const std::string bios = Pattern(0x1000, 7);
  folder.Write("src/boot.elf", MakeProgram(chip, {{0x9000, bios}}));
  ASSERT_TRUE(platform::MakeDirectories(folder.File("out")));
  RunResult r = folder.Run({"src/boot.elf", "out/ReBios.hex"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string object = folder.Read("out/boot_TQ710000_BIOS.o");
  ASSERT_EQ(object.size(), 396u + 0x1000u);
  EXPECT_TRUE(object.substr(396) == bios);

  // A chip without a BIOS area writes none, even when asked.
  TestChip plain;
  folder.Write("plain.elf", MakeProgram(plain, {}));
  r = folder.Run({"-BIOSOBJ", "plain.elf", "REBIOS.hex"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(platform::FileExists(folder.File("plain_TQ710000_BIOS.o")));
}

TEST(HexoraProgram, TraceGoesToStandardOutput) {
  ProgramFolder folder;
  TestChip chip;
  chip.option_pos = 0xC000;
  chip.bios_start = 0xB000;
  std::string elf = MakeProgram(chip, {{0xFE0000, Pattern(0x10, 1)}});
  const std::string input = folder.Write("t.elf", elf);
  const struct timespec times[2] = {{1483347930, 0}, {1483347930, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, input.c_str(), times, 0), 0);
  formats::Elf32Reader reader;
  ASSERT_TRUE(reader.Parse(Bytes(elf)));
  RunResult r = folder.Run({"-BIOSOBJ", "t.elf"}, {"KIWAN_GCC_STUB_DEBUG="});
  ASSERT_EQ(r.code, 0) << r.err;
  char expected[2048];
  std::snprintf(expected, sizeof expected,
                "Fill data   : FF\n"
                "No header   : 0\n"
                "Input file  : t.elf\n"
                "Output file : t.hex\n"
                "Input name  : t.elf\n"
                "Input file size : %zu\n"
                "Timestamp : Jan- 2-2017 09-05-30\n"
                "Number of program header : 2\n"
                "Index : 0\n    p_offset : %06X\n    p_paddr  : 007F00\n    p_filesz : 000100\n"
                "Index : 1\n    p_offset : %06X\n    p_paddr  : FE0000\n    p_filesz : 000010\n"
                " Data Ram Erea Check\n"
                "Chip name : TQ710000\n"
                "ROM size : 32KB\n"
                "Option Pos : C000\n"
                "Hex size : 010000\n"
                "This chip has BIOS ROM\n"
                "Bios-obj file name : t_TQ710000_BIOS.o\n",
                elf.size(), reader.ProgramHeaders()[0].offset,
                reader.ProgramHeaders()[1].offset);
  EXPECT_EQ(r.out, expected);
}

struct ErrorCase {
  const char* what;
  std::vector<std::string> args;
  int code;
  const char* err;
};

// One program for each way a run can fail, in a fresh folder each.
void Prepare(const ProgramFolder& folder) {
  folder.Write("prog.elf", MakeProgram(TestChip{}, {{0x8000, Pattern(0x10, 1)}}));
  folder.Write("notelf.elf", "this is no program\n");
  folder.Write("object.elf", MakeProgram(TestChip{}, {}, 1));
  std::string wide = MakeProgram(TestChip{}, {{0x8000, Pattern(0x10, 1)}});
  wide[4] = 2;  // 64-bit class
  folder.Write("wide.elf", wide);
  std::string big_endian = MakeProgram(TestChip{}, {{0x8000, Pattern(0x10, 1)}});
  big_endian[5] = 2;
  folder.Write("bigendian.elf", big_endian);
  std::string foreign = MakeProgram(TestChip{}, {{0x8000, Pattern(0x10, 1)}});
  PatchHeader16(foreign, 18, 0x3E);
  folder.Write("foreign.elf", foreign);
  std::string cut = MakeProgram(TestChip{}, {{0x8000, Pattern(0x10, 1)}});
  cut.resize(cut.size() - 8);
  folder.Write("cut.elf", cut);
  std::string bare = MakeProgram(TestChip{}, {{0x8000, Pattern(0x10, 1)}});
  PatchHeader32(bare, 32, 0);  // no section table
  PatchHeader16(bare, 48, 0);
  PatchHeader16(bare, 50, 0);
  folder.Write("bare.elf", bare);
  TestChip other;
  other.name = "XQ710000";
  folder.Write("otherchip.elf", MakeProgram(other, {}));
  TestChip lower;
  lower.name = "tq710000";
  folder.Write("lower.elf", MakeProgram(lower, {}));
  folder.Write("ramover.elf", MakeProgram(TestChip{}, {{0xFFF000, Pattern(0x2000, 1)}}));
  folder.Write("tomb.elf", MakeProgram(TestChip{}, {{0xFFFF0, Pattern(0x10, 1)}}));
  TestChip big;
  big.rom_bcd = 0x0993;  // 993 KB + 32 KB: more than the 1 MB space
  folder.Write("big.elf", MakeProgram(big, {}));
  TestChip sneaky;
  sneaky.name = "TQ/../../x";
  sneaky.option_pos = 0xA000;
  sneaky.bios_start = 0x9000;
  folder.Write("sneaky.elf", MakeProgram(sneaky, {}));
  TestChip bios;
  bios.option_pos = 0xA000;
  bios.bios_start = 0x9000;
  folder.Write("bios.elf", MakeProgram(bios, {}));
  platform::MakeDirectories(folder.File("bios_TQ710000_BIOS.o"));  // in the object's way
  platform::MakeDirectories(folder.File("adir.elf"));
  ::mkfifo(folder.File("fifo.elf").c_str(), 0600);  // refused, not waited on
  // Past what an ELF32 file can address; sparse, so it costs no disk.
  const std::string huge = folder.Write("huge.elf", "\x7F" "ELF");
  if (::truncate(huge.c_str(), (off_t{4} << 30) + 1) != 0) ADD_FAILURE() << "cannot grow " << huge;
}

TEST(HexoraProgram, ExitCodesAndMessages) {
  const ErrorCase cases[] = {
      {"unknown option", {"-Q", "prog.elf"}, 255, "ERROR : Unknown paramater : -Q\n"},
      {"third file", {"prog.elf", "a.hex", "b.hex"}, 255, "ERROR : Unknown paramater : b.hex\n"},
      {"missing input", {"nothere.elf"}, 1, "ERROR : Input file not found : nothere.elf\n"},
      {"folder as input", {"adir.elf"}, 1, "ERROR : Fail to open input file : adir.elf\n"},
      {"FIFO as input", {"fifo.elf"}, 1, "ERROR : Fail to open input file : fifo.elf\n"},
      {"input too large", {"huge.elf"}, 1,
       "ERROR : Fail to read input file : huge.elf (larger than 4 GB, the limit of an ELF32 "
       "file)\n"},
      {"not ELF", {"notelf.elf"}, 2, "ERROR : Invalid file format : notelf.elf\n"},
      {"relocatable", {"object.elf"}, 2, "ERROR : Invalid file format : object.elf\n"},
      // Of the header only the magic and e_type count, and the section
      // table is not read.
      {"64-bit class", {"wide.elf"}, 0, ""},
      {"big-endian", {"bigendian.elf"}, 0, ""},
      {"other machine", {"foreign.elf"}, 0, ""},
      {"section table cut short", {"cut.elf"}, 0, ""},
      {"no section table", {"bare.elf"}, 0, ""},
      {"other chip", {"otherchip.elf"}, 2, "ERROR : Invalid file format : otherchip.elf\n"},
      {"lower-case chip", {"lower.elf"}, 0, ""},
      {"RAM segment past 16 MB", {"ramover.elf"}, 2, "ERROR : Invalid file format : ramover.elf\n"},
      {"segment ending at 1 MB", {"tomb.elf"}, 2, "ERROR : Invalid file format : tomb.elf\n"},
      {"HEX size above 1 MB", {"big.elf"}, 2, "ERROR : Invalid file format : big.elf\n"},
      {"chip name leading out", {"-BIOSOBJ", "sneaky.elf"}, 2,
       "ERROR : Invalid file format : sneaky.elf\n"},
      {"HEX folder missing", {"prog.elf", "nodir/p.hex"}, 3,
       "ERROR : Fail to open output file : nodir/p.hex\n        (No such file or directory)\n"},
      {"object cannot be written", {"-BIOSOBJ", "bios.elf"}, 4,
       "ERROR : Fail to open output file : bios_TQ710000_BIOS.o\n        (Is a directory)\n"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder folder;
    Prepare(folder);
    RunResult r = folder.Run(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    if (c.code == 1 || c.code == 2 || c.code == 3) {
      // Nothing half written is left behind.
      for (const char* name : {"prog.hex", "nodir", "notelf.hex", "object.hex", "otherchip.hex",
                               "ramover.hex", "tomb.hex", "big.hex", "nothere.hex", "adir.hex",
                               "huge.hex", "wide.hex", "bigendian.hex", "foreign.hex", "cut.hex"})
        EXPECT_FALSE(platform::FileExists(folder.File(name))) << name;
    }
  }
  // Nothing of the sneaky name reaches outside the folder.
  ProgramFolder folder;
  Prepare(folder);
  folder.Run({"-BIOSOBJ", "sneaky.elf"});
  EXPECT_FALSE(platform::FileExists(folder.File("../x_BIOS.o")));
}

// The output opens but the disk fills: the message says the write failed
// and why, and nothing half written is left.
TEST(HexoraProgram, FullDiskIsAWriteFailure) {
  ProgramFolder folder;
  Prepare(folder);
  RunResult r = folder.RunOnFullDisk({"prog.elf", "p.hex"}, 64);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.err, "ERROR : Fail to write output file : p.hex (File too large)\n");
  EXPECT_FALSE(platform::FileExists(folder.File("p.hex")));
}

// The output is a FIFO whose reader opened it and reads nothing: the write
// ends with a message once the reader has taken nothing for a long while,
// instead of holding the build for ever.
TEST(HexoraProgram, AFifoNobodyReadsFromEndsTheWrite) {
  ProgramFolder folder;
  Prepare(folder);
  const std::string fifo = folder.File("out.hex");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading (and writing, so the open does not wait), never read.
  const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  RunResult r = folder.RunWithin({"prog.elf", "out.hex"}, 300);
  ::close(reader);
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_EQ(r.err,
            "ERROR : Fail to write output file : out.hex (the program reading it took nothing "
            "for 30 seconds)\n");
  struct stat st {};
  EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// The reader of a FIFO output takes the first lines and goes: a write
// failure with its reason, not the end of the program by a signal.
TEST(HexoraProgram, AFifoReaderThatGoesIsAWriteFailure) {
  ProgramFolder folder;
  Prepare(folder);
  const std::string fifo = folder.File("out.hex");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::thread take_some([reader] {
    size_t taken = 0;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (taken < 1000 && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{reader, POLLIN, 0};
      if (::poll(&ready, 1, 1000) <= 0) continue;
      const ssize_t n = ::read(reader, buffer, sizeof buffer);
      if (n > 0) taken += static_cast<size_t>(n);
    }
    ::close(reader);
  });
  RunResult r = folder.RunWithin({"prog.elf", "out.hex"}, 300);
  take_some.join();
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_EQ(r.err, "ERROR : Fail to write output file : out.hex (Broken pipe)\n");
}

TEST(HexoraProgram, NoArgumentsShowTheUsage) {
  ProgramFolder folder;
  RunResult r = folder.Run({});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out,
            "Qentra Series ELF-file to HEX-file converter  Version 2.02\n"
            "        Usage: HEXORA [options] ELF_filename [HEX_filename]\n"
            "        Options: -H    ..... omit file header.\n"
            "                 -F=xx ..... fill unused space with xx.\n"
            "                 -BIOSOBJ .. Create Flash-BIOS obj file.\n");
  EXPECT_EQ(r.err, "");
}

TEST(HexoraProgram, StopBuildAbortsBeforeAnything) {
  ProgramFolder folder;
  folder.Write("prog.elf", MakeProgram(TestChip{}, {}));
  folder.AddAbortAtom();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"prog.elf"}, std::vector<std::string>{}}) {
    RunResult r = folder.Run(args);
    EXPECT_EQ(r.code, 128);
    EXPECT_EQ(r.out, "** Program Aborted!\n");
    EXPECT_EQ(r.err, "");
  }
  EXPECT_FALSE(platform::FileExists(folder.File("prog.hex")));
}

}  // namespace
}  // namespace hexora_test
