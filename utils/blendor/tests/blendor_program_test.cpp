// Runs of the built program: its commands, messages and exit codes, and the
// files it writes read back with the host's binutils.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testing/temp_folder.h"
#include "testing/child_run.h"

namespace {

using testing_support::ChildRun;

// Googletest builds a new fixture object for each test. Both helpers use temp_ as the working
// directory, so a plain file name in the arguments means the same file to the program, the host
// tools and temp_.
class BlendorProgram : public ::testing::Test {
 protected:
  ChildRun Run(const std::vector<std::string>& args) {
    return testing_support::RunChild(QENTRA_BLENDOR, args, temp_.Path());
  }
  // Returns the tool's standard output and drops its standard error. A non-zero exit is recorded
  // with EXPECT, so the test still goes on with whatever text came back.
  std::string Host(const std::vector<std::string>& argv) {
    platform::ProcessOptions o;
    o.argv = argv;
    o.cwd = temp_.Path();
    o.err = platform::StreamMode::kNull;
    std::string out;
    auto code = platform::RunAndCapture(o, out);
    EXPECT_EQ(code, 0) << argv[0];
    return out;
  }
  testing_support::TempFolder temp_;
};

TEST_F(BlendorProgram, NoCommandShowsTheUsage) {
  ChildRun r = Run({});
  // Failing commands give at most 254, as FailingPositionNeverReadsAsSuccess checks, so 255 stays
  // apart for a run without commands.
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Usage : Blendor.exe command...\n  [Command]\n    R/file.hex\n", 0), 0u);
  EXPECT_TRUE(r.err.ends_with("    W/file.bin@addr1-addr2\n"
                              "        Write addr1-addr2 of O-buf to binary-file\n"));
}

TEST_F(BlendorProgram, CommandsStopAtTheFirstFailure) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* err;
  } cases[] = {
      {{"X/abc"}, 1, "ERROR : Invalid command (X/abc)\n"},
      {{"V/NO", "R/abc.txt"}, 2, "ERROR : Invalid parameter (R/abc.txt)\n"},
      {{"V/maybe"}, 1, "ERROR : Invalid parameter (V/maybe)\n"},
      {{"C/100-1FF@2000", "c/200-100"}, 2, "ERROR : Invalid address (c/200-100)\n"},
      {{"C/0-1FFFFF@1"}, 1, "ERROR : Invalid address (C/0-1FFFFF@1)\n"},
      {{"F/1FF@0-1"}, 1, "ERROR : Invalid parameter (F/1FF@0-1)\n"},
      {{"C/0-1234567"}, 1, "ERROR : Invalid parameter (C/0-1234567)\n"},
      {{"R/missing.hex"}, 1, "ERROR : Fail to open missing.hex\n"},
      {{"R?missing.elf", "F/00@0-1FFFFF"}, 0, "ERROR : Fail to open missing.elf\n"},
      {{"W/nofolder/out.hex@0-F"}, 1,
       "ERROR : Fail to open nofolder/out.hex\n        (No such file or directory)\n"},
      {{"W/.@0-F"}, 1, "ERROR : Invalid parameter (W/.@0-F)\n"},
      {{"F/0@0-0", "W/first.bin@0-0", "Q/"}, 3, "ERROR : Invalid command (Q/)\n"},
  };
  for (const auto& c : cases) {
    ChildRun r = Run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
  }
  // Files written before the failing command stay.
  EXPECT_EQ(temp_.Read("first.bin"), std::string(1, '\0'));
}

TEST_F(BlendorProgram, FailingPositionNeverReadsAsSuccess) {
  // An exit status keeps only eight bits: position 256 returned as it is would read as 0, and 300
  // as 44. All three positions therefore have to come back as 254.
  for (size_t bad : {255u, 256u, 300u}) {
    std::vector<std::string> args(bad - 1, "F/1@0-0");
    args.push_back("Z/");
    EXPECT_EQ(Run(args).code, bad < 254 ? static_cast<int>(bad) : 254) << bad;
  }
  EXPECT_EQ(Run({"F/1@0-0", "bad"}).code, 2);
}

TEST_F(BlendorProgram, VerboseLines) {
  temp_.Write("in.bin", "0123456789abcdef");
  // V/yes turns the lines on and v/No turns them off again, so the last two commands print
  // nothing. q.bin still has to appear, holding the four bytes that C/0-3@100 put at 0x100.
  ChildRun r = Run({"V/yes", "R/in.bin", "F/5a@10-1F", "C/0-F", "C/0-3@100",
                      "W/o.bin@0-1F", "v/No", "C/0-1", "W/q.bin@100-103"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Read data from \"in.bin\"\n"
            "Fill 0x000010-0x00001F with 0x5A\n"
            "Copy 0x000000-0x00000F\n"
            "Copy 0x000000-0x000003@0x000100\n"
            "Write 0x000000-0x00001F to o.bin\n");
  EXPECT_EQ(temp_.Read("o.bin"), "0123456789abcdef" + std::string(16, 'Z'));
  EXPECT_EQ(temp_.Read("q.bin"), "0123");
}

TEST_F(BlendorProgram, MergesAHexImageAndWritesEveryForm) {
  temp_.Write("part.hex",
              ":020000021000EC\r\n"
              ":040010001122334442\r\n"
              ":00000001FF\r\n");
  // The type 02 record sets the base 0x1000 * 16 = 0x10000, so the data lands at 0x10010. The copy
  // moves its four bytes to 0x20-0x23 and the fill adds 0x24-0x27, the eight bytes that the three
  // output forms must show.
  ChildRun r = Run({"R/part.hex", "C/10010-10013@20", "F/A5@24-27", "W/out.hex@20-27",
                      "W/out.csv@20-27", "W/out.o@20-27", "R?none.bin", "C/0-1",
                      "W/ff.bin@0-1"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(temp_.Read("out.hex"),
            ":020000020000FC\r\n:0800200011223344A5A5A5A59A\r\n:00000001FF\r\n");
  EXPECT_EQ(temp_.Read("out.csv"), "0x11,0x22,0x33,0x44,0xA5,0xA5,0xA5,0xA5,");
  // A missing optional file still clears the input buffer to 0xFF.
  EXPECT_EQ(temp_.Read("ff.bin"), "\xFF\xFF");

  const std::string object = temp_.Read("out.o");
  ASSERT_EQ(object.size(), 364u + 8u);
  const std::string header = Host({"readelf", "-hW", "out.o"});
  EXPECT_NE(header.find("REL (Relocatable file)"), std::string::npos) << header;
  // The machine number itself, as the host's tools read it.
  EXPECT_EQ(Host({"od", "-An", "-tx2", "-j18", "-N2", "out.o"}), " ad45\n");
  EXPECT_NE(header.find("Flags:                             0x2"), std::string::npos) << header;
  const std::string sections = Host({"readelf", "-SW", "out.o"});
  // [Nr] Name Type Address Off Size ES Flg Lk Inf Al
  std::istringstream lines(sections);
  std::string line, blendor_row;
  while (std::getline(lines, line))
    if (line.find(".blendor") != std::string::npos) blendor_row = line;
  // readelf pads a one-digit index as "[ 1]", which would split into two words, so reading starts
  // after the bracket. Without a matching row, npos + 1 wraps to 0 and the empty string gives no
  // words, which the size check catches.
  std::istringstream fields(blendor_row.substr(blendor_row.find(']') + 1));
  std::vector<std::string> f;
  for (std::string w; fields >> w;) f.push_back(w);
  ASSERT_EQ(f.size(), 10u) << sections;
  EXPECT_EQ(f[0], ".blendor");
  EXPECT_EQ(f[1], "PROGBITS");
  EXPECT_EQ(f[3], "00016c");
  EXPECT_EQ(f[4], "000008");
  EXPECT_EQ(f[6], "AX");
  EXPECT_EQ(f[9], "1");
  // The one entry is the null symbol that an ELF symbol table starts with, so the object defines
  // no symbols of its own.
  EXPECT_NE(Host({"readelf", "-sW", "out.o"}).find("contains 1 entry"), std::string::npos);
  // elf32-little is the generic 32-bit little-endian format, so objcopy can extract the section
  // without knowing the machine number.
  Host({"objcopy", "-I", "elf32-little", "-O", "binary", "-j", ".blendor", "out.o", "data.bin"});
  EXPECT_EQ(temp_.Read("data.bin"), "\x11\x22\x33\x44\xA5\xA5\xA5\xA5");
}

// A record on a line that runs on past 1023 characters is read: the rest
// of the line holds no record and is skipped.
TEST_F(BlendorProgram, ARecordOnALongLineIsRead) {
  temp_.Write("long.hex", ":020010001122BB" + std::string(1500, ' ') + "\r\n:00000001FF\r\n");
  ChildRun r = Run({"R/long.hex", "C/10-11", "W/out.bin@10-11"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(temp_.Read("out.bin"), "\x11\x22");
}

TEST_F(BlendorProgram, ReadsTheLoadSegmentsOfAnExecutable) {
  // The range is inclusive, hence 0x1FFFFF bytes. It stops at 0x1FFFFE because the ELF reader
  // loads nothing beyond that address.
  ChildRun r = Run({"R/" QENTRA_BLENDOR_SAMPLE_ELF, "C/0-1FFFFE", "W/all.bin@0-1FFFFE"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string image = temp_.Read("all.bin");
  ASSERT_EQ(image.size(), 0x1FFFFFu);
  std::FILE* f = std::fopen(QENTRA_BLENDOR_SAMPLE_ELF, "rb");
  ASSERT_NE(f, nullptr);
  std::string elf;
  for (int c; (c = std::fgetc(f)) != EOF;) elf.push_back(static_cast<char>(c));
  std::fclose(f);
  // Type Offset VirtAddr PhysAddr FileSiz MemSiz Flg Align, from binutils.
  std::istringstream lines(Host({"readelf", "-lW", QENTRA_BLENDOR_SAMPLE_ELF}));
  int loads = 0;
  size_t loaded = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string type, offset, vaddr, paddr, filesz;
    if (!(words >> type >> offset >> vaddr >> paddr >> filesz) || type != "LOAD") continue;
    ++loads;
    const size_t off = std::stoul(offset, nullptr, 16), at = std::stoul(paddr, nullptr, 16);
    const size_t n = std::stoul(filesz, nullptr, 16);
    EXPECT_EQ(image.substr(at, n), elf.substr(off, n)) << line;
    loaded += n;
  }
  // Without these two checks a listing with no LOAD row, or only empty ones, would pass with
  // nothing compared.
  EXPECT_GE(loads, 1);
  EXPECT_GT(loaded, 0u);
}

}  // namespace
