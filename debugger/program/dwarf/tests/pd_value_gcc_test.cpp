// Values of the host compiler's values program on a fake target: the text of
// every kind of type, writes from text, members, bit fields, array elements,
// pointers and what they point to, and locals of a stopped frame.
#include <gtest/gtest.h>

#include <cstring>

#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/tests/values_tree.h"

#if defined(QENTRA_VALUES2_FIXTURE)

namespace {

// Each test runs twice, once for each fixture file that the parameter picks, and loads it into a
// tree of its own, so nothing stored in the fake memory outlives the test. Within a test later
// steps often build on earlier writes. A full name is turned into a node id, Child or Children
// step down to members and pointees, and VarValue does the work: mode 0 reads for display, mode 1
// writes the text passed in, mode 2 is the read that commands use. Many writes are also checked
// against the raw target memory.
class ValueTest : public ::testing::TestWithParam<int> {
 protected:
  // The tree is built together with the fixture object, so loading is over by now. A fatal failure
  // here makes gtest skip the test body.
  void SetUp() override { ASSERT_TRUE(t.loaded) << t.error; }
  static const char* Path() {
    return GetParam() == 2 ? QENTRA_VALUES2_FIXTURE : QENTRA_VALUES3_FIXTURE;
  }
  // EXPECT is used because gtest's ASSERT macros compile only in functions that return void. After
  // a failed lookup the caller still goes on with the address returned.
  uint32_t Address(const std::string& fullName) {
    std::string name;
    uint32_t address = 0, size = 0;
    EXPECT_TRUE(t.var.GetVarAddress(t.Id(fullName), name, address, size)) << fullName;
    return address;
  }
  // The child of a tree item by its short name.
  std::string Child(const std::string& parent, const std::string& name) {
    // The first match wins. An unmatched name fails the test but does not stop it, and the caller
    // goes on with an empty id.
    for (const std::string& c : t.Children(parent))
      if (t.var.GetVarName(c, false, false) == name) return c;
    ADD_FAILURE() << name << " under " << parent;
    return {};
  }
  std::string Text(const std::string& id, int mode = 0, bool hex = false) {
    std::string text;
    t.var.VarValue(id, hex, text, mode, nullptr);
    return text;
  }
  ValuesTree t{Path()};
};

TEST_P(ValueTest, BaseTypesReadAsNumbersCharactersAndFloats) {
  // The hex column is the stored bit pattern at the full width of the type: -1 in two bytes is
  // FFFFh, and 1.5 is its single precision pattern 3FC00000h. A printable code is quoted, as 41h
  // gives 'A', while 0Ah is shown as the number 10.
  struct Row {
    const char* name;
    const char* text;
    const char* hex;
  } rows[] = {
      {"minus_one", "-1", "FFFFh"},       {"letter", "'A'", "41h"},
      {"newline", "10", "0Ah"},           {"ratio", "1.5", "3FC00000h"},
      {"precise", "-2.25", "C002000000000000h"}, {"level", "1", "00000001h"},
      {"x", "11", "0000000Bh"},
  };
  for (const Row& r : rows) {
    const std::string name = std::string("values_main.c:") + r.name;
    EXPECT_EQ(t.Read(name), r.text) << r.name;
    EXPECT_EQ(t.Read(name, 2), r.text) << r.name;
    EXPECT_EQ(t.Read(name, 0, true), r.hex) << r.name;
  }
  EXPECT_EQ(t.Read("values_main.c:single[0]"), "42");
  // Infinities and NaNs are no numbers.
  const uint32_t forever = Address("values_main.c:forever");
  // All exponent bits set with a zero fraction is infinity; 0x7FC00001 below has a non-zero
  // fraction and so is a NaN. A display read says Invalid, a command read gives an empty text.
  t.var.Put(forever, 0x7F800000, 4);
  EXPECT_EQ(t.Read("values_main.c:forever"), "Invalid");
  EXPECT_EQ(t.Read("values_main.c:forever", 2), "");
  t.var.Put(forever, 0x7FC00001, 4);
  EXPECT_EQ(t.Read("values_main.c:forever"), "Invalid");
}

TEST_P(ValueTest, BaseTypesAreWrittenFromText) {
  // The bytes column is the stored pattern taken as a little-endian number. Parsing skips leading
  // blanks and stops at the first character that does not fit, so "  -7xyz" stores -7, which is
  // FFFFFFF9h in four bytes.
  struct Row {
    const char* name;
    const char* text;
    bool hex;
    uint64_t bytes;
    uint32_t size;
    const char* reads;
  } rows[] = {
      {"letter", "'B'", false, 0x42, 1, "'B'"},
      {"newline", "200", false, 200, 1, "200"},
      {"minus_one", "-5", false, 0xFFFB, 2, "-5"},
      {"minus_one", "7fff", true, 0x7FFF, 2, "32767"},
      {"level", "  -7xyz", false, 0xFFFFFFF9, 4, "-7"},
      {"ratio", "0.25", false, 0x3E800000, 4, "0.25"},
      {"precise", "1e3", false, 0x408F400000000000, 8, "1000"},
  };
  for (const Row& r : rows) {
    const std::string name = std::string("values_main.c:") + r.name;
    ASSERT_TRUE(t.Write(name, r.text, r.hex)) << r.name;
    const uint32_t at = Address(name);
    uint64_t stored = 0;
    // Only the variable's own r.size bytes go into the zeroed 64-bit value, so its neighbours stay
    // out of the comparison. The low bytes come first, which matches a little-endian host.
    std::memcpy(&stored, t.var.memory.data() + at, r.size);
    EXPECT_EQ(stored, r.bytes) << r.name;
    EXPECT_EQ(t.Read(name), r.reads) << r.name;
  }
  // Text that is no number changes nothing.
  const int writes = t.var.memoryWrites;
  std::string log;
  EXPECT_FALSE(t.Write("values_main.c:level", "seven", false, &log));
  EXPECT_NE(log.find("Fail to convert string to value.\n"), std::string::npos);
  EXPECT_NE(log.find("Value Text to set : \"seven\"\n"), std::string::npos);
  EXPECT_FALSE(t.Write("values_main.c:ratio", "", false));
  EXPECT_EQ(t.var.memoryWrites, writes);
  // A running target refuses the write and keeps its memory.
  t.var.accessible = false;
  EXPECT_FALSE(t.Write("values_main.c:level", "3"));
  // -7 is what the level row above stored; reading still works while writes are refused.
  EXPECT_EQ(t.Read("values_main.c:level"), "-7");
}

TEST_P(ValueTest, EnumerationsReadAndWriteTheirNames) {
  const std::string paint = "values_main.c:paint";
  EXPECT_EQ(t.Read(paint), "GREEN");
  EXPECT_EQ(t.Read(paint, 0, true), "00000001h");
  const uint32_t at = Address(paint);
  t.var.Put(at, 7, 4);
  EXPECT_EQ(t.Read(paint), "BLUE");
  // The enumerators seen here are 0, 1 and 7, so 5 matches none. Display shows the number, a
  // command read gives an empty text.
  t.var.Put(at, 5, 4);
  EXPECT_EQ(t.Read(paint), "unknown(5)");
  EXPECT_EQ(t.Read(paint, 2), "");
  // An unmatched value is shown signed: FFFFFFFEh in four bytes is -2.
  t.var.Put(at, 0xFFFFFFFE, 4);
  EXPECT_EQ(t.Read(paint), "unknown(-2)");
  ASSERT_TRUE(t.Write(paint, "RED"));
  EXPECT_EQ(t.var.Get(at, 4), 0u);
  EXPECT_FALSE(t.Write(paint, "1"));       // a number needs the hexadecimal flag
  EXPECT_FALSE(t.Write(paint, "green"));   // names match with case
  ASSERT_TRUE(t.Write(paint, "7", true));
  EXPECT_EQ(t.Read(paint), "BLUE");
}

TEST_P(ValueTest, BitFieldsAndUnionMembers) {
  const std::string flags = t.Id("values_main.c:flags");
  EXPECT_EQ(Text(Child(flags, "low")), "5");
  EXPECT_EQ(Text(Child(flags, "mid")), "17");
  EXPECT_EQ(Text(Child(flags, "top")), "-3");
  EXPECT_EQ(Text(Child(flags, "wide")), "4660");
  EXPECT_EQ(Text(Child(flags, "mid"), 0, true), "11h");  // five valid bits: two digits
  // Writing a field keeps the bits around it.
  const uint32_t at = Address("values_main.c:flags");
  const uint32_t before = t.var.Get(at, 4);
  // VarValue takes its text by reference and a read replaces it, so a write needs a variable, set
  // afresh each time.
  std::string value = "9";
  ASSERT_TRUE(t.var.VarValue(Child(flags, "mid"), false, value, 1, nullptr));
  // The field mid covers bits 3 to 7, mask F8h. 9 is stored as 9 << 3 = 48h, and the other 27 bits
  // must equal the word read before the write.
  EXPECT_EQ(t.var.Get(at, 4), (before & ~0xF8u) | (9u << 3));
  EXPECT_EQ(Text(Child(flags, "low")), "5");
  EXPECT_EQ(Text(Child(flags, "top")), "-3");
  value = "-8";
  ASSERT_TRUE(t.var.VarValue(Child(flags, "top"), false, value, 1, nullptr));
  EXPECT_EQ(Text(Child(flags, "top")), "-8");
  EXPECT_EQ(Text(Child(flags, "mid")), "9");
  // A union's members all start at its start.
  const std::string shared = t.Id("values_main.c:shared");
  // 33 is 21h, so the low nibble a is 1, the high nibble b is 2, and the first byte as a character
  // is '!'.
  EXPECT_EQ(Text(Child(shared, "whole")), "33");
  const std::string nibbles = Child(shared, "nibbles");
  EXPECT_EQ(Text(Child(nibbles, "a")), "1");
  EXPECT_EQ(Text(Child(nibbles, "b")), "2");
  EXPECT_EQ(Text(t.Children(Child(shared, "bytes"))[0]), "'!'");
  // Structures, unions and arrays show where they are.
  EXPECT_EQ(Text(flags), PdFormat("(at %08Xh)", at));
  EXPECT_EQ(Text(flags, 2), "???");
  value = "1";
  EXPECT_FALSE(t.var.VarValue(flags, false, value, 1, nullptr));
  EXPECT_EQ(Text(nibbles), PdFormat("(at %08Xh)", Address("values_main.c:shared")));
}

TEST_P(ValueTest, ArrayElementsMoveByTheirElementSize) {
  const uint32_t numbers = Address("values_main.c:numbers");
  ASSERT_TRUE(t.Write("values_main.c:numbers[5]", "77"));
  // Element 5 of 4-byte elements lies 5 * 4 = 20 = 14h bytes past the start.
  EXPECT_EQ(t.var.Get(numbers + 0x14, 4), 77u);
  EXPECT_EQ(t.Read("values_main.c:numbers[1]"), "-2");
  const uint32_t grid = Address("values_main.c:grid");
  ASSERT_TRUE(t.Write("values_main.c:grid[2][3]", "-9"));
  // A row is four 2-byte elements, so grid[2][3] lies 2 * 8 + 3 * 2 = 22 bytes in. -9 in two bytes
  // is FFF7h.
  EXPECT_EQ(t.var.Get(grid + 2 * 8 + 3 * 2, 2), 0xFFF7u);
  // With one index left off the element is itself an array, so its text is the address of row 2.
  EXPECT_EQ(t.Read("values_main.c:grid[2]"), PdFormat("(at %08Xh)", grid + 16));
}

TEST_P(ValueTest, PointersAndWhatTheyPointTo) {
  const uint32_t greeting = Address("values_main.c:greeting");
  const std::string message = t.Id("values_main.c:message");
  EXPECT_EQ(Text(message), PdFormat("%08Xh", greeting));
  EXPECT_EQ(Text(message, 0, true), PdFormat("%08Xh", greeting));
  // The id reaches the pointee by way of the pointer, not by a fixed address. The pointer is read
  // again on each call, so this same id follows message when it is changed below.
  const std::string pointee = t.Children(message)[0];
  EXPECT_EQ(Text(pointee), "\"hello\"");
  // With the hexadecimal flag the bytes are a run of values.
  EXPECT_EQ(Text(pointee, 0, true).substr(0, 24), "68h 65h 6Ch 6Ch 6Fh 00h ");
  EXPECT_EQ(Text(pointee, 2), "'h'");  // commands read the one character
  // A string without its end stops at 200 characters.
  std::memset(t.var.memory.data() + 0x6000, 'a', 300);
  ASSERT_TRUE(t.Write("values_main.c:message", "6000h"));
  EXPECT_EQ(Text(message), "00006000h");
  // The cut string ends in dots and gets no closing quote.
  EXPECT_EQ(Text(pointee), "\"" + std::string(200, 'a') + "...");
  t.var.memory[0x6001] = 0x07;
  t.var.memory[0x6002] = 0;
  // The unprintable 07h shows as a dot, and the zero after it ends the string.
  EXPECT_EQ(Text(pointee), "\"a.\"");
  ASSERT_TRUE(t.Write("values_main.c:message", "0xFFFF"));
  EXPECT_EQ(Text(pointee), "???");  // runs off the memory
  // An int pointer shows the ints that follow, to 200 characters.
  const std::string run = Text(t.Children(t.Id("values_main.c:cursor"))[0]);
  EXPECT_EQ(run.substr(0, 10), "1 -2 3 0 0");
  EXPECT_GE(run.size(), 200u);
  // The longest 32-bit value, -2147483648, takes 11 characters and a space. Started at length 199
  // it ends at 211, still within the bound.
  EXPECT_LE(run.size(), 200u + 12);  // the last value may pass the limit
  EXPECT_EQ(run.back(), ' ');
  // Through a pointer to a structure, to the next one.
  const std::string first = t.Children(t.Id("values_main.c:list"))[0];
  EXPECT_EQ(Text(Child(first, "value")), "1");
  // Each step reads memory: list leads to the first structure, and the next member found there
  // leads to the second.
  const std::string second = t.Children(Child(first, "next"))[0];
  EXPECT_EQ(t.var.GetVarName(Child(second, "value"), false, true),
            "*(*(values_main.c:list).next).value");
  EXPECT_EQ(Text(Child(second, "value")), "2");
  EXPECT_EQ(Text(second), PdFormat("(at %08Xh)", Address("values_main.c:second")));
}

TEST_P(ValueTest, FunctionPointersNameTheirFunction) {
  const std::string handler = t.Id("values_main.c:handler");
  const uint32_t twice = t.Function("twice")->Attr(DW_AT_low_pc).dwValue;
  EXPECT_EQ(Text(handler), PdFormat("%08Xh", twice));
  const std::string function = t.Children(handler)[0];
  EXPECT_EQ(Text(function), "twice");
  std::string log;
  std::string value = "main";
  // The write fails because a function type has no value to set; only the pointer itself can be
  // changed.
  EXPECT_FALSE(t.var.VarValue(function, false, value, 1, &log));
  EXPECT_NE(log.find("DW_TAG_subroutine_type is not editable.\n"), std::string::npos);
  EXPECT_EQ(Text(function, 2), "???");
  ASSERT_TRUE(t.Write("values_main.c:handler", "1234"));
  EXPECT_EQ(Text(function), "???");  // no function starts there
}

TEST_P(ValueTest, LocalsOfAStoppedFrame) {
  const PdTag* main = t.Function("main");
  // 16 bytes past the entry, inside main, which the locals of main need in order to be readable.
  const uint32_t pc = main->Attr(DW_AT_low_pc).dwValue + 0x10;
  t.StopAt(pc);
  std::string id;
  ASSERT_TRUE(t.var.GetIdFromVarName(0xFFFFFFFF, "x'main", id));
  std::string log;
  std::string value = "123";
  ASSERT_TRUE(t.var.VarValue(id, false, value, 1, &log)) << log;
  EXPECT_EQ(Text(id), "123");
  EXPECT_NE(log.find(PdFormat("PC=0x%05X ID=", pc)), std::string::npos);
  EXPECT_NE(log.find("=========== End of calcurate location ==========\n"), std::string::npos);
  // An outer frame's local in memory is still written.
  t.var.m_bNow = 0;
  // With m_bNow at 0 the frame is an outer one. A write to a register would be refused there, but
  // x lies in memory.
  value = "124";
  ASSERT_TRUE(t.var.VarValue(id, false, value, 1, nullptr));
  EXPECT_EQ(Text(id, 2), "124");
  // With the PC outside main its locals cannot be read.
  t.var.m_dwScopePc = t.Function("other")->Attr(DW_AT_low_pc).dwValue;
  EXPECT_EQ(Text(id), "???");
  // No frame: nothing.
  t.var.m_dwFrameBase = 0xFFFFFFFF;
  EXPECT_EQ(Text(id), "???");
}

TEST_P(ValueTest, WhatIsNoVariableHasNoValue) {
  // The text starts as "keep" so that a cleared or replaced text can be told from one left alone.
  std::string log, text = "keep";
  EXPECT_FALSE(t.var.VarValue("%", false, text, 0, &log));
  EXPECT_EQ(text, "");
  EXPECT_EQ(log, "Node is not variable.\n");
  text = "keep";
  EXPECT_FALSE(t.var.VarValue(t.Children("%")[0], false, text, 2, nullptr));
  EXPECT_EQ(text, "???");
  // Created before the call whose trace message it has to catch. The trace names the method, the
  // log does not.
  TraceLog trace;
  log.clear();
  EXPECT_FALSE(t.var.VarValue("FFFFF!-%", false, text, 0, &log));
  EXPECT_EQ(log, "Invalid node ID FFFFF!-%\n");
  EXPECT_TRUE(trace.Has("VarValue: Invalid node ID FFFFF!-%"));
  // No image has been loaded into this object, so even a well-formed id finds nothing.
  CPdVar empty;
  text = "x";
  EXPECT_FALSE(empty.VarValue("1!-%", false, text, 0, nullptr));
  EXPECT_EQ(text, "???");
}

// These are the numbers Path compares; they also end the test names, giving Version2 and Version3.
INSTANTIATE_TEST_SUITE_P(Dwarf, ValueTest, ::testing::Values(2, 3),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

}  // namespace

#endif
