// The image readers and writers on small hand-made files.
#include "utils/blendor/blendor_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/elf32.h"
#include "formats/elf32_writer.h"

namespace blendor {
namespace {

std::vector<uint8_t> Blank() { return std::vector<uint8_t>(kBufferSize, 0xFF); }

TEST(BlendorHexReader, AcceptsRecordsAndAddressForms) {
  std::vector<uint8_t> buf = Blank();
  const std::string text =
      "junk without a record\r\n"
      "  :0300100001020 3E7\n"  // a blank inside: not hexadecimal
      "";
  EXPECT_EQ(LoadHexText(text, "a.hex", buf).message, "ERROR : Invalid data at line-2 of a.hex\n");

  const std::string good =
      "; a comment line\r\n"
      "xx:03001000010203E7\r\n"      // the record starts at the ':'
      ":020000021000EC\n"            // segment 0x1000: base 0x10000
      ":02fffe00aabb9c\n"            // lower-case digits, base + offset unwrapped
      ":0400000300000000F9\n"        // start records are ignored
      ":020000040020DA\n"            // linear 0x0020: base 0x200000, past the buffer
      ":0100000055AA\n"              // dropped without an error
      ":020000041FFFDC\n"            // far outside the 32-bit sum's reach of the buffer
      ":02FFFF001122CD\n"
      ":00000001FF\n"
      ":010020007768\n";             // after the end: not read
  buf = Blank();
  LoadResult r = LoadHexText(good, "g.hex", buf);
  EXPECT_EQ(r.status, LoadStatus::kLoaded) << r.message;
  EXPECT_EQ(buf[0x10], 1);
  EXPECT_EQ(buf[0x12], 3);
  EXPECT_EQ(buf[0x1FFFE], 0xAA);
  EXPECT_EQ(buf[0x1FFFF], 0xBB);
  EXPECT_EQ(buf[0x20], 0xFF);
  EXPECT_EQ(buf[0], 0xFF);
}

TEST(BlendorHexReader, ReportsTheFailingLineAndMissingParts) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {":0100000055AB\n:00000001FF\n", "ERROR : Invalid data at line-1 of f.hex\n"},  // checksum
      {":00000001FF\n:0100000G55AA\n", "ERROR : No valid data in f.hex\n"},  // end stops reading
      {"\n:0100000055AA\n:01000001FFFF\n", "ERROR : Invalid data at line-3 of f.hex\n"},  // 01 len
      {":0100000055AA\n:0100000200FD\n", "ERROR : Invalid data at line-2 of f.hex\n"},  // 02 len
      {":0100000055AA\n:0100000400FB\n", "ERROR : Invalid data at line-2 of f.hex\n"},  // 04 len
      {":0100000655A4\n", "ERROR : Invalid data at line-1 of f.hex\n"},                 // type 06
      {":01000000\n", "ERROR : Invalid data at line-1 of f.hex\n"},                     // short
      {"no records at all\n", "ERROR : No valid data in f.hex\n"},
      {":020000021000EC\n:00000001FF\n", "ERROR : No valid data in f.hex\n"},
      {":0100000055AA\n", "ERROR : No EOD in f.hex\n"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> buf = Blank();
    LoadResult r = LoadHexText(c.text, "f.hex", buf);
    EXPECT_EQ(r.status, LoadStatus::kFailed) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
  }
  // Lines are read 1023 characters at a time: the rest of a longer line is
  // a piece of its own, skipped without a ':', read as a record with one.
  // The line numbers are the file's.
  struct Long {
    std::string text;
    const char* message;  // "" when the file loads
    uint8_t at_0, at_1;
  } longs[] = {
      {":0100000055AA" + std::string(1010, ' ') + "\n:00000001FF\n", "", 0x55, 0xFF},
      {":0100000055AA" + std::string(1500, ' ') + "xyz\r\n:00000001FF\n", "", 0x55, 0xFF},
      {std::string(1500, ' ') + ":010001006698\n:0100000055AA\n:00000001FF\n", "", 0x55, 0x66},
      {":0100000055AA" + std::string(2100, ' ') + "\n:01000100zzA8\n:00000001FF\n",
       "ERROR : Invalid data at line-2 of f.hex\n", 0x55, 0xFF},
  };
  for (const Long& c : longs) {
    SCOPED_TRACE(c.text.size());
    std::vector<uint8_t> buf = Blank();
    LoadResult r = LoadHexText(c.text, "f.hex", buf);
    EXPECT_EQ(r.status, *c.message ? LoadStatus::kFailed : LoadStatus::kLoaded);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(buf[0], c.at_0);
    EXPECT_EQ(buf[1], c.at_1);
  }
}

// An executable with one PT_LOAD of `data` at `paddr`.
std::string Executable(uint32_t paddr, const std::string& data) {
  formats::Elf32Writer w(formats::ET_EXEC);
  uint32_t text = w.AddSection(".text", formats::SHT_PROGBITS,
                               formats::SHF_ALLOC | formats::SHF_EXECINSTR, paddr, data);
  formats::Elf32ProgramHeader ph;
  ph.type = formats::PT_LOAD;
  ph.vaddr = 0x00FE0000;  // placed by the physical address, not this one
  ph.paddr = paddr;
  ph.filesz = ph.memsz = static_cast<uint32_t>(data.size());
  w.AddSegment(ph, text);
  return w.Write();
}

void PutU32(std::string& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(v >> (8 * i));
}

LoadResult LoadElf(const std::string& file, std::vector<uint8_t>& buf) {
  return LoadElfBytes({reinterpret_cast<const uint8_t*>(file.data()), file.size()}, "p.elf", buf);
}

TEST(BlendorElfReader, LoadsSegmentsByPhysicalAddress) {
  std::vector<uint8_t> buf = Blank();
  ASSERT_EQ(LoadElf(Executable(0x8000, "\x01\x02\x03"), buf).status, LoadStatus::kLoaded);
  EXPECT_EQ(buf[0x8000], 1);
  EXPECT_EQ(buf[0x8002], 3);
  EXPECT_EQ(buf[0x8003], 0xFF);
  // The last byte that may be loaded is 0x1FFFFE: the end must stay below 0x1FFFFF.
  EXPECT_EQ(LoadElf(Executable(0x1FFFFD, "ab"), buf).status, LoadStatus::kLoaded);
  EXPECT_EQ(buf[0x1FFFFE], 'b');
}

TEST(BlendorElfReader, RefusesBadFilesWithoutTouchingTheBuffer) {
  const std::string good = Executable(0x100, "xyz");
  ASSERT_GT(good.size(), 52u);
  const uint32_t phoff = static_cast<uint8_t>(good[28]) | static_cast<uint8_t>(good[29]) << 8;
  std::vector<std::pair<const char*, std::string>> cases;
  cases.push_back({"too short", good.substr(0, 10)});
  cases.push_back({"bad magic", "\x7F" "ELG" + good.substr(4)});
  std::string rel = good;
  rel[16] = formats::ET_REL;
  cases.push_back({"relocatable", rel});
  cases.push_back({"ends at 2 MB", Executable(0x1FFFFE, "ab")});
  std::string wrap = good;  // 0xFFFFF000 + 0x2000 wraps in 32 bits
  PutU32(wrap, phoff + 12, 0xFFFFF000);
  PutU32(wrap, phoff + 16, 0x2000);
  cases.push_back({"wrapping address", wrap});
  std::string past = good;
  PutU32(past, phoff + 4, static_cast<uint32_t>(good.size()) - 1);
  cases.push_back({"data past the file", past});
  std::string table = good;
  PutU32(table, 28, static_cast<uint32_t>(good.size()) - 8);
  cases.push_back({"headers past the file", table});
  for (const auto& [what, file] : cases) {
    std::vector<uint8_t> buf = Blank();
    LoadResult r = LoadElf(file, buf);
    EXPECT_EQ(r.status, LoadStatus::kFailed) << what;
    EXPECT_EQ(r.message, "ERROR : Invalid file format p.elf\n") << what;
    EXPECT_EQ(buf, Blank()) << what;
  }
  // No program headers at all: accepted, nothing loaded.
  std::string none = good;
  none[44] = none[45] = 0;
  std::vector<uint8_t> buf = Blank();
  EXPECT_EQ(LoadElf(none, buf).status, LoadStatus::kLoaded);
  EXPECT_EQ(buf, Blank());
}

TEST(BlendorWriters, HexRecordsFollowBlocksAndSixteenByteBoundaries) {
  std::vector<uint8_t> buf = Blank();
  EXPECT_EQ(FormatHexImage(buf, 0xFFF8, 0x10007),
            ":020000020000FC\r\n"
            ":08FFF800FFFFFFFFFFFFFFFF09\r\n"
            ":020000021000EC\r\n"
            ":08000000FFFFFFFFFFFFFFFF00\r\n"
            ":00000001FF\r\n");
  EXPECT_EQ(FormatHexImage(buf, 0x100000, 0x10000F),
            ":020000040010EA\r\n"
            ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n"
            ":00000001FF\r\n");
  buf[0x105] = 1;
  buf[0x106] = 2;
  buf[0x107] = 3;
  const std::string text = FormatHexImage(buf, 0x105, 0x120);
  EXPECT_TRUE(text.starts_with(":020000020000FC\r\n:0B010500010203FFFFFFFFFFFFFFFFF1\r\n")) << text;
  EXPECT_NE(text.find("\r\n:10011000"), std::string::npos);
  EXPECT_NE(text.find("\r\n:01012000FFDF\r\n:00000001FF\r\n"), std::string::npos);
  // What the writer writes, the reader reads back.
  std::vector<uint8_t> back = Blank();
  back[0x104] = 0;
  ASSERT_EQ(LoadHexText(text, "r.hex", back).status, LoadStatus::kLoaded);
  EXPECT_EQ(back[0x104], 0);
  EXPECT_TRUE(std::equal(buf.begin() + 0x105, buf.begin() + 0x121, back.begin() + 0x105));
}

TEST(BlendorWriters, CsvLinesOfSixteenBytes) {
  std::vector<uint8_t> buf(kBufferSize, 0);
  for (int i = 0; i < 40; ++i) buf[0x10 + i] = static_cast<uint8_t>(i);
  std::string row1;
  for (char digit : std::string("0123456789ABCDEF")) row1 += std::string("0x0") + digit + ",";
  EXPECT_EQ(FormatCsvImage(buf, 0x10, 0x11), "0x00,0x01,");
  EXPECT_EQ(FormatCsvImage(buf, 0x10, 0x1F), row1 + "\r\n");
  const std::string three = FormatCsvImage(buf, 0x10, 0x30);
  EXPECT_EQ(three.substr(three.size() - 5), "0x20,");
  EXPECT_EQ(std::count(three.begin(), three.end(), '\n'), 2);
}

}  // namespace
}  // namespace blendor
