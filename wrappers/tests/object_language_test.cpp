// The link driver's look into its inputs: the DWARF 2 language walk, the
// chip option object and inputs that are not (sound) objects.
#include <gtest/gtest.h>

#include <string>

#include "wrappers/object_language.h"
#include "wrappers/tests/test_objects.h"

namespace {

using namespace wrappers;
using namespace wrappers_test;

// Bytes of a literal, embedded NULs included.
template <size_t N>
std::string B(const char (&s)[N]) {
  return std::string(s, N - 1);
}

std::span<const uint8_t> Span(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

int Walk(const std::string& abbrev, const std::string& info, std::string* why = nullptr) {
  return ReadDwarfLanguage(Span(info), Span(abbrev), why);
}

TEST(ObjectLanguage, LanguageOfTheCompileUnit) {
  struct Case {
    int dw_lang;
    int version;
    int expected;
  } cases[] = {
      {1, 2, kLanguageC},          // C89
      {2, 2, kLanguageC},          // C
      {4, 2, kLanguageCxx},        // C++
      {0x0C, 2, kLanguageAssembler},  // C99 counts as assembler
      {0x8001, 2, kLanguageAssembler},
      {1, 3, kLanguageAssembler},  // DWARF 3: no language (-1), linked as assembler
      {kNoLanguage, 2, kLanguageAssembler},
      {kNoDwarf, 2, kLanguageAssembler},
  };
  for (const Case& c : cases) {
    std::string object = DwarfObject(c.dw_lang, c.version);
    ObjectInfo info = ReadObjectBytes("x.o", Span(object));
    EXPECT_EQ(info.result, c.expected) << "language " << c.dw_lang << " version " << c.version;
    EXPECT_FALSE(info.chip_option);
  }
}

TEST(ObjectLanguage, WalksEveryFormBeforeTheLanguage) {
  // Compile unit with one attribute of each kind of form before
  // DW_AT_language, which itself comes through DW_FORM_indirect as udata.
  std::string abbrev = B("\x01\x11\x01"
      "\x11\x01"  // low_pc addr
      "\x01\x0a"  // block1
      "\x02\x03"  // block2
      "\x03\x04"  // block4
      "\x04\x09"  // block (uleb length)
      "\x05\x0c"  // flag
      "\x06\x0d"  // sdata
      "\x07\x0e"  // strp
      "\x08\x10"  // ref_addr
      "\x09\x11\x0a\x12\x0b\x13\x0c\x14\x0d\x15"  // ref1, ref2, ref4, ref8, ref_udata
      "\x0e\x07"  // data8
      "\x13\x16"  // language, indirect
      "\x00\x00"
      "\x00");
  std::string body = B(
      "\x00"                    // a zero code before the entry is skipped
      "\x01"
      "\x00\x80\x00\x00"        // addr
      "\x02\xAA\xBB"            // block1
      "\x01\x00\xCC"            // block2
      "\x01\x00\x00\x00\xDD"    // block4
      "\x03\x01\x02\x03"        // block
      "\x01"                    // flag
      "\x7f"                    // sdata -1
      "\x00\x00\x00\x00"        // strp
      "\x00\x00\x00\x00"        // ref_addr
      "\x01" "\x02\x00" "\x03\x00\x00\x00" "\x04\x00\x00\x00\x00\x00\x00\x00" "\x85\x01"
      "\x01\x02\x03\x04\x05\x06\x07\x08"  // data8
      "\x0f\x04");              // indirect: udata 4 (C++)
  EXPECT_EQ(Walk(abbrev, UnitBytes(2, 0, 4, body)), kLanguageCxx);
}

TEST(ObjectLanguage, BadDebuggingDataCountsAsNoLanguage) {
  std::string abbrev = B("\x01\x11\x00\x13\x0b\x00\x00\x00");
  std::string good_body = B("\x01\x01");
  ASSERT_EQ(Walk(abbrev, UnitBytes(2, 0, 4, good_body)), kLanguageC);

  std::string long_unit = UnitBytes(2, 0, 4, good_body);
  long_unit[0] = '\x40';  // the unit claims more bytes than the section has
  std::string unknown_form = B("\x01\x11\x00\x25\x1f\x13\x0b\x00\x00\x00");
  std::string huge_block = B("\x01\x11\x00\x01\x09\x13\x0b\x00\x00\x00");
  struct Case {
    const char* what;
    std::string abbrev, info;
  } cases[] = {
      {"unit longer than the section", abbrev, long_unit},
      {"abbreviation offset outside", abbrev, UnitBytes(2, 100, 4, good_body)},
      {"unknown abbreviation code", abbrev, UnitBytes(2, 0, 4, B("\x02\x01"))},
      {"unknown form", unknown_form, UnitBytes(2, 0, 4, B("\x01\x00\x01"))},
      {"block past the unit", huge_block,
       UnitBytes(2, 0, 4, B("\x01\xff\xff\xff\x0f\x01"))},
      {"value past the unit", abbrev, UnitBytes(2, 0, 4, B("\x01"))},
      {"bad address size", abbrev, UnitBytes(2, 0, 3, good_body)},
      {"unterminated abbreviations", B("\x01\x11\x00\x13"),
       UnitBytes(2, 0, 4, good_body)},
      {"empty sections", "", ""},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(Walk(c.abbrev, c.info, &why), -1) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(ObjectLanguage, LaterUnitDecidesWhenTheFirstHasNoLanguage) {
  std::string abbrev = B("\x01\x11\x00\x03\x08\x00\x00\x00"
                     "\x01\x11\x00\x13\x0b\x00\x00\x00");
  std::string info = UnitBytes(2, 0, 4, B("\x01x\0")) +
                     UnitBytes(2, 8, 4, B("\x01\x04"));
  EXPECT_EQ(Walk(abbrev, info), kLanguageCxx);
}

TEST(ObjectLanguage, ChipOptionObject) {
  std::string opt = OptionObject("TQ710000");
  ObjectInfo info = ReadObjectBytes("Chip.OPT", Span(opt));
  EXPECT_TRUE(info.chip_option);
  EXPECT_EQ(info.chip_name, "TQ710000");
  EXPECT_EQ(info.result, kLanguageAssembler);

  // Any other size is no chip block: the object is an ordinary one.
  std::string short_opt = OptionObject("TQ710000", 255);
  info = ReadObjectBytes("chip.opt", Span(short_opt));
  EXPECT_FALSE(info.chip_option);
  EXPECT_EQ(info.result, kLanguageAssembler);
  // Only the .opt extension makes a chip option object.
  info = ReadObjectBytes("chip.o", Span(opt));
  EXPECT_FALSE(info.chip_option);
}

TEST(ObjectLanguage, InputsThatAreNotRelocatables) {
  std::string exec = DwarfObject(1);
  exec[16] = 2;  // ET_EXEC
  EXPECT_EQ(ReadObjectBytes("a.o", Span(exec)).result, kNotAnObject);
  EXPECT_EQ(ReadObjectBytes("a.o", Span(std::string("!<arch>\n"))).result, kNotAnObject);
  EXPECT_EQ(ReadObjectInfo("/no/such/file.o").result, kNoSuchFile);
}

TEST(ObjectLanguage, EveryTruncationOfAnObjectIsReadSafely) {
  // A cut anywhere leaves either no object or an object without a language
  // (or the whole C unit at the full length); the reads stay in bounds.
  std::string object = DwarfObject(1);
  for (size_t n = 0; n <= object.size(); ++n) {
    std::string cut = object.substr(0, n);
    ObjectInfo info = ReadObjectBytes("x.o", Span(cut));
    if (n == object.size()) EXPECT_EQ(info.result, kLanguageC);
    else EXPECT_LE(info.result, kLanguageC) << n;
  }
}

}  // namespace
