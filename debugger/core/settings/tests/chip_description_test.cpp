#include "debugger/core/settings/chip_description.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/temp_folder.h"

namespace {

// Two chips, a third section without its Z line, SFR names in two banks, the
// launcher's digit keys, CR LF on some lines, trailing blanks and a byte with
// the top bit set.
std::string TwoChips() {
  return "; adapter description\n"
         "1:launcher key, not read here\n"
         "A:TQ710001\n"
         "B:D710001\r\n"
         "C:TQ710001/\n"
         "C:TQ710000/\n"
         "D:1000\n"
         "E:7E00-200/7F80-7FFF-55555555\n"
         "F:3F000\n"
         "G:12345\n"
         "H:3FFFF\n"
         "I:0\n"
         "J:3\n"
         "K:89ABCDEF\n"
         "L:10=0\n"
         "L:12=FF\n"
         "L:bad\n"
         "M:40\n"
         "N:2\n"
         "O:100000-10FFFF/108000-10BFFF\n"
         "O:!8000-80FF\n"
         "O:!9000-90FF\n"
         "P:D\n"
         "V:100-10F/200-20F/300-30F/400-40F\n"
         "!:5\n"
         "\":20=1234\n"
         "Z:\r\n"
         "A:TQ720000   \t\n"
         "B:D72\xC1\xB0\n"  // top bits cleared: "D72A0"
         "C:TQ720000/\n"
         "D:800\n"
         "E:7F00-100\n"  // only the first two numbers
         "I:1\n"
         "P:Rr\n"
         "\":22=5678\n"
         "O:!A000\n"
         "Z:\n"
         "A:TQ730000\n"
         "D:800\n"
         "a:7F02 FF IL1L\n"
         "a:7F03 F0 IL1H  \r\n"
         "z:\n"
         "a:7E00 0F BANKONENAMEISLONG\n"
         "a:7E01\n";
}

TEST(ChipDescription, TwoChipsFieldByField) {
  ChipTables t;
  ReadChipDescription(TwoChips(), t);
  ASSERT_EQ(t.count, 2);
  EXPECT_TRUE(t.problems.empty());

  const ChipRecord& a = t.records[0];
  EXPECT_STREQ(a.szName, "TQ710001");
  EXPECT_STREQ(a.szSubName, "D710001");
  EXPECT_STREQ(a.szChipList, "TQ710001/TQ710000/");
  EXPECT_EQ(a.dwRamEnd, 0x1000u);
  EXPECT_EQ(a.dwSfrStart, 0x7E00u);
  EXPECT_EQ(a.dwSfrSize, 0x200u);
  EXPECT_EQ(a.dwSfrFixedStart, 0x7F80u);
  EXPECT_EQ(a.dwSfrFixedEnd, 0x7FFFu);
  EXPECT_EQ(a.dwSfrFixedMask, 0x55555555u);
  EXPECT_EQ(a.dwRomSize, 0x3F000u);
  EXPECT_EQ(a.wRegMask, 0x2345u);  // low 16 bits
  EXPECT_EQ(a.dwH, 0x3FFFFu);
  EXPECT_EQ(a.nSfrBank, 0);
  EXPECT_EQ(a.nFlashType, 3);
  EXPECT_EQ(a.dwRegMask2, 0x89ABCDEFu);
  ASSERT_EQ(a.nInitPairs, 2);  // the line that does not scan is no pair
  EXPECT_EQ(a.adwInitAddr[0], 0x10u);
  EXPECT_EQ(a.adwInitValue[0], 0u);
  EXPECT_EQ(a.adwInitAddr[1], 0x12u);
  EXPECT_EQ(a.adwInitValue[1], 0xFFu);
  EXPECT_EQ(a.dwM, 0x40u);
  EXPECT_EQ(a.dwN, 2u);
  EXPECT_EQ(a.dwXStart, 0x100000u);
  EXPECT_EQ(a.dwXEnd, 0x10FFFFu);
  EXPECT_EQ(a.dwXSubStart, 0x108000u);
  EXPECT_EQ(a.dwXSubEnd, 0x10BFFFu);
  ASSERT_EQ(a.nResRanges, 2);
  EXPECT_EQ(a.adwResStart[0], 0x8000u);
  EXPECT_EQ(a.adwResEnd[0], 0x80FFu);
  EXPECT_EQ(a.adwResStart[1], 0x9000u);
  EXPECT_EQ(a.adwResEnd[1], 0x90FFu);
  EXPECT_EQ(a.dwIfValue, 5u);
  // Interface pairs of every chip gather in the first record.
  ASSERT_EQ(a.nIfRegPairs, 2);
  EXPECT_EQ(a.adwIfRegAddr[0], 0x20u);
  EXPECT_EQ(a.adwIfRegValue[0], 0x1234u);
  EXPECT_EQ(a.adwIfRegAddr[1], 0x22u);
  EXPECT_EQ(a.adwIfRegValue[1], 0x5678u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.adwDispStart[i], 0x100u * (i + 1));
    EXPECT_EQ(a.adwDispEnd[i], 0x100u * (i + 1) + 0xF);
  }
  EXPECT_EQ(a.bFlagD, 1);
  EXPECT_EQ(a.bFlagR, 0);
  EXPECT_EQ(a.bFlagr, 0);

  const ChipRecord& b = t.records[1];
  EXPECT_STREQ(b.szName, "TQ720000");  // trailing blanks cut
  EXPECT_STREQ(b.szSubName, "D72A0");
  EXPECT_STREQ(b.szChipList, "TQ720000/");
  EXPECT_EQ(b.dwRamEnd, 0x800u);
  EXPECT_EQ(b.dwSfrStart, 0x7F00u);
  EXPECT_EQ(b.dwSfrSize, 0x100u);
  EXPECT_EQ(b.dwSfrFixedStart, 0u);  // not in the value: unchanged
  EXPECT_EQ(b.nSfrBank, 1);
  EXPECT_EQ(b.nInitPairs, 0);  // the counters restart with each record
  ASSERT_EQ(b.nResRanges, 1);  // the range is taken with what scanned
  EXPECT_EQ(b.adwResStart[0], 0xA000u);
  EXPECT_EQ(b.adwResEnd[0], 0u);
  EXPECT_EQ(b.nIfRegPairs, 0);
  EXPECT_EQ(b.bFlagD, 0);
  EXPECT_EQ(b.bFlagR, 1);
  EXPECT_EQ(b.bFlagr, 1);

  // Bank 0 names the first chip's SFRs, bank 1 (after z) the second's.
  auto names0 = t.ChipSfrNames(a);
  ASSERT_EQ(names0.size(), 2u);
  EXPECT_STREQ(names0[0].name, "IL1L");
  EXPECT_EQ(names0[0].address, 0x7F02u);
  EXPECT_EQ(names0[0].mask, 0xFFu);
  EXPECT_STREQ(names0[1].name, "IL1H");
  EXPECT_EQ(names0[1].mask, 0xF0u);
  auto names1 = t.ChipSfrNames(b);
  ASSERT_EQ(names1.size(), 1u);  // the row that did not scan has no name and ends the list
  EXPECT_STREQ(names1[0].name, "BANKONENAMEISLO");  // 15 characters
  EXPECT_EQ(names1[0].address, 0x7E00u);
  EXPECT_EQ(names1[0].mask, 0x0Fu);
  EXPECT_EQ(t.sfrNames[2048 + 1].address, 0x7E01u);  // used although incomplete
  EXPECT_EQ(t.longestSfrName, 15);
}

void ExpectBuiltIn(const ChipTables& t) {
  ASSERT_EQ(t.count, 1);
  const ChipRecord& r = t.records[0];
  EXPECT_STREQ(r.szName, "TQ710000");
  EXPECT_STREQ(r.szSubName, "");  // no companion program to load
  EXPECT_STREQ(r.szChipList, "TQ710000/");
  EXPECT_EQ(r.dwRamEnd, 0x800u);
  EXPECT_EQ(r.dwSfrStart, 0x7F00u);
  EXPECT_EQ(r.dwSfrSize, 0x100u);
  EXPECT_EQ(r.dwSfrFixedStart, 0x7F80u);
  EXPECT_EQ(r.dwSfrFixedEnd, 0x7FFFu);
  EXPECT_EQ(r.dwSfrFixedMask, 0x55555555u);
  EXPECT_EQ(r.dwRomSize, 0x78000u);
  EXPECT_EQ(r.wRegMask, 0xFFFF);
  EXPECT_EQ(r.dwH, 0x7FFFFu);
  ASSERT_EQ(r.nInitPairs, 2);
  EXPECT_EQ(r.adwInitAddr[0], 0x10u);
  EXPECT_EQ(r.adwInitValue[0], 0u);
  EXPECT_EQ(r.adwInitAddr[1], 0x2u);
  EXPECT_EQ(r.adwInitValue[1], 0u);
  // Every other field is 0.
  ChipRecord rest = r;
  std::memset(rest.szName, 0, sizeof rest.szName);
  std::memset(rest.szSubName, 0, sizeof rest.szSubName);
  std::memset(rest.szChipList, 0, sizeof rest.szChipList);
  rest.dwRamEnd = rest.dwSfrStart = rest.dwSfrSize = rest.dwSfrFixedStart = 0;
  rest.dwSfrFixedEnd = rest.dwSfrFixedMask = rest.dwRomSize = rest.dwH = 0;
  rest.wRegMask = 0;
  rest.nInitPairs = 0;
  rest.adwInitAddr[0] = rest.adwInitAddr[1] = 0;
  const ChipRecord zero{};
  EXPECT_EQ(std::memcmp(&rest, &zero, sizeof zero), 0);
  for (int i = 1; i < kMaxChipRecords; ++i) {
    EXPECT_EQ(std::memcmp(&t.records[i], &zero, sizeof zero), 0) << i;
  }

  auto names = t.ChipSfrNames(r);
  ASSERT_EQ(names.size(), 33u);
  EXPECT_STREQ(names[0].name, "IL1L");
  EXPECT_EQ(names[0].address, 0x7F02u);
  EXPECT_STREQ(names[7].name, "OCR1");
  EXPECT_EQ(names[7].mask, 0xB7u);
  EXPECT_STREQ(names[19].name, "SDT0H");
  EXPECT_EQ(names[19].address, 0x7F33u);
  EXPECT_EQ(names[19].mask, 0xF7u);
  EXPECT_STREQ(names[32].name, "ALMCR");
  EXPECT_EQ(names[32].address, 0x7F70u);
  for (size_t i = 33; i < t.sfrNames.size(); ++i) ASSERT_EQ(t.sfrNames[i].name[0], '\0') << i;
  EXPECT_EQ(t.longestSfrName, 8);
}

TEST(ChipDescription, NoChipGivesTheBuiltInChip) {
  testing_support::TempFolder temp;
  {
    SCOPED_TRACE("missing file");
    ChipTables t;
    LoadChipDescriptionFile(temp.File("none.zld"), t);
    ExpectBuiltIn(t);
    EXPECT_TRUE(t.problems.empty());  // no message for a missing file
  }
  {
    SCOPED_TRACE("no ZLD_FILE at all");
    ChipTables t;
    LoadChipDescriptionFile("", t);
    ExpectBuiltIn(t);
  }
  {
    SCOPED_TRACE("a file without a Z line");
    ChipTables t;
    LoadChipDescriptionFile(temp.Write("noz.zld", "A:TQ799999\nD:400\na:7F00 FF XX\n"), t);
    ExpectBuiltIn(t);
  }
  {
    SCOPED_TRACE("a folder in place of the file");
    ChipTables t;
    LoadChipDescriptionFile(temp.Path(), t);
    ExpectBuiltIn(t);
  }
  {
    SCOPED_TRACE("a real file");
    ChipTables t;
    LoadChipDescriptionFile(temp.Write("two.zld", TwoChips()), t);
    EXPECT_EQ(t.count, 2);
    // Read again without a file: nothing of the first description stays.
    SCOPED_TRACE("the same tables read again");
    LoadChipDescriptionFile("", t);
    ExpectBuiltIn(t);
  }
}

// A chip whose values would size or index past the debugger's tables is
// refused with a message; the chip after it takes its place.
TEST(ChipDescription, HostileValuesRefuseTheRecord) {
  struct Case {
    const char* line;
    bool refused;
  } cases[] = {
      {"I:7", true},          {"I:-1", true},         {"I:3", false},
      {"F:FFFFFF", true},     {"F:100000000", true},  {"F:F8000", false},
      {"M:3", true},          {"M:100", true},        {"M:80", false},
      {"M:0", false},         {"N:5", true},          {"N:2", false},
      {"D:9000", true},       {"D:8000", false},      {"E:7F00-200", true},
      {"E:FFFFFF00-200", true}, {"E:7F00-100", false},
      {"O:100000-1FFFFF", true}, {"O:200000-100000", true}, {"O:100000-10FFFF", false},
      {"J:1\nF:3FF", true},   {"J:1\nF:400", false},  {"J:0\nF:0", false},
      {"A:ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", false},
      {"B:ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ChipTables t;
    ReadChipDescription(std::string("A:BAD\n!:7\n\":30=1\n") + c.line + "\nZ:\nA:GOOD\nZ:\n", t);
    if (c.refused) {
      ASSERT_EQ(t.count, 1);
      EXPECT_STREQ(t.records[0].szName, "GOOD");
      ASSERT_EQ(t.problems.size(), 1u);
      EXPECT_NE(t.problems[0].find("not used"), std::string::npos) << t.problems[0];
      // What the file gives the first record alone survives the refusal.
      EXPECT_EQ(t.records[0].dwIfValue, 7u);
      EXPECT_EQ(t.records[0].nIfRegPairs, 1);
    } else {
      EXPECT_EQ(t.count, 2);
      EXPECT_TRUE(t.problems.empty()) << t.problems[0];
    }
  }
  // The only chip refused: the built-in chip stands in, the message stays.
  ChipTables t;
  ReadChipDescription("A:ONLY\nI:9\nZ:\n", t);
  ExpectBuiltIn(t);
  EXPECT_EQ(t.problems.size(), 1u);
}

// A long chip name is cut to its field without a word; the companion
// program's file keeps its whole path.
TEST(ChipDescription, LongNamesAreCopiedNotRefused) {
  const std::string name(40, 'N');
  const std::string path = "/a/folder/deep/enough/to/pass/thirty-one/characters/TQ71F000.elf";
  ChipTables t;
  ReadChipDescription("A:" + name + "\nB:" + path + "\nZ:\n", t);
  ASSERT_EQ(t.count, 1);
  EXPECT_EQ(std::string(t.records[0].szName), name.substr(0, 31));
  EXPECT_EQ(std::string(t.records[0].szSubName), path);
  EXPECT_TRUE(t.problems.empty()) << t.problems[0];
}

TEST(ChipDescription, TheTraceDepthMessageSaysItsBase) {
  ChipTables t;
  ReadChipDescription("A:X\nM:100\nZ:\n", t);
  ASSERT_EQ(t.problems.size(), 1u);
  EXPECT_NE(t.problems[0].find("trace depth 100h is not a power of two of at most 80h (128)"),
            std::string::npos)
      << t.problems[0];
}

TEST(ChipDescription, LimitsCutTheTablesNeverOverrun) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "L:" + std::to_string(i) + "=1\n";
  for (int i = 0; i < 40; ++i) text += "O:!" + std::to_string(i) + "-1\n";
  for (int i = 0; i < 3; ++i) text += "C:" + std::string(400, 'c') + "\n";
  for (int i = 0; i < 120; ++i) text += "\":1=" + std::to_string(i) + "\n";
  for (int i = 0; i < 2100; ++i) text += "a:7F00 FF R" + std::to_string(i) + "\n";
  for (int i = 0; i < 5; ++i) text += "z:\na:7F00 FF BANK" + std::to_string(i + 1) + "\n";
  for (int i = 0; i < 12; ++i) text += "A:CHIP" + std::to_string(i) + "\nZ:\n";
  ChipTables t;
  ReadChipDescription(text, t);
  ASSERT_EQ(t.count, 10);
  EXPECT_STREQ(t.records[9].szName, "CHIP9");
  EXPECT_EQ(t.records[0].nInitPairs, 100);
  EXPECT_EQ(t.records[0].adwInitAddr[99], 0x99u);
  EXPECT_EQ(t.records[0].nResRanges, 32);
  EXPECT_EQ(std::strlen(t.records[0].szChipList), 800u);
  EXPECT_EQ(t.records[0].nIfRegPairs, 100);
  EXPECT_EQ(t.ChipSfrNames(t.records[0]).size(), 2048u);
  EXPECT_STREQ(t.sfrNames[2047].name, "R2047");
  EXPECT_STREQ(t.sfrNames[3 * 2048].name, "BANK3");
  EXPECT_FALSE(t.problems.empty());
}

TEST(ChipDescription, LongLinesAreCutNotSplit) {
  // Read in pieces of 1023 characters, the tail would become a Z line.
  ChipTables t;
  ReadChipDescription("A:ONE\nC:" + std::string(1021, 'x') + "Z:\n", t);
  ExpectBuiltIn(t);
  // A line of 1023 characters with CR LF is whole and needs no cut.
  ReadChipDescription("C:" + std::string(1021, 'x') + "\r\nZ:\r\n", t);
  ASSERT_EQ(t.count, 1);
  EXPECT_EQ(std::strlen(t.records[0].szChipList), 1021u);
  EXPECT_TRUE(t.problems.empty());
  // A NUL ends a line.
  ReadChipDescription(std::string("A:TW\0O\nZ:\n", 10), t);
  ASSERT_EQ(t.count, 1);
  EXPECT_STREQ(t.records[0].szName, "TW");
}

}  // namespace
