// Values on a hand-written tree with 2-byte pointers: objects in registers
// and in pieces, the bit field and union rules, the outer-frame write rule,
// and the cut and write of piece lists.
#include <gtest/gtest.h>

#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/tests/dwarf_fixtures.h"

namespace {

// A small DWARF unit is written byte by byte, wrapped in an ELF image and loaded into a fake
// target, so offsets, registers and memory are known exactly. Each test makes its own HandTree,
// finds a variable with Id, steps down with Child, and reads with Text or writes through VarValue
// in mode 1. The results are checked against the target's memory, its cached registers and the
// log. The last test leaves the tree's variables aside and hands piece lists straight to PickPart
// and SetExpVal.
constexpr uint32_t kRef = DW_FORM_ref4;

struct HandTree {
  HandTree() {
    // Each entry below starts with one of these codes and must then give its values in the order
    // and form listed here. A value added, dropped or resized on one side only shifts the reading
    // of everything after it.
    const std::string abbrev = AbbrevTable({
        {1, DW_TAG_compile_unit, true, {{DW_AT_name, DW_FORM_string}, {DW_AT_low_pc, DW_FORM_addr}}},
        {2, DW_TAG_base_type, false,
         {{DW_AT_name, DW_FORM_string}, {DW_AT_encoding, DW_FORM_data1}, {DW_AT_byte_size, DW_FORM_data1}}},
        {3, DW_TAG_pointer_type, false, {{DW_AT_byte_size, DW_FORM_data1}, {DW_AT_type, kRef}}},
        {4, DW_TAG_structure_type, true, {{DW_AT_byte_size, DW_FORM_data1}}},
        {5, DW_TAG_member, false,
         {{DW_AT_name, DW_FORM_string}, {DW_AT_type, kRef}, {DW_AT_data_member_location, DW_FORM_data1},
          {DW_AT_byte_size, DW_FORM_data1}, {DW_AT_bit_offset, DW_FORM_data1},
          {DW_AT_bit_size, DW_FORM_data1}}},
        {6, DW_TAG_member, false,
         {{DW_AT_name, DW_FORM_string}, {DW_AT_type, kRef}, {DW_AT_data_member_location, DW_FORM_data1}}},
        {7, DW_TAG_union_type, true, {{DW_AT_byte_size, DW_FORM_data1}}},
        {9, DW_TAG_reference_type, false, {{DW_AT_byte_size, DW_FORM_data1}, {DW_AT_type, kRef}}},
        {10, DW_TAG_unspecified_type, false, {{DW_AT_name, DW_FORM_string}}},
        {8, DW_TAG_variable, false,
         {{DW_AT_name, DW_FORM_string}, {DW_AT_type, kRef}, {DW_AT_location, DW_FORM_block1}}},
    });
    InfoUnit u(0);
    Bytes& b = u.Body();
    unit = u.Here();
    b.Uleb(1).Str("hand.c").U32(0x8000);
    // The offset is taken before the entry is written, so it is the entry's start, which is what a
    // DW_FORM_ref4 reference holds. Types therefore have to be written before the entries that
    // refer to them.
    const uint32_t s16 = u.Here();
    b.Uleb(2).Str("short").U8(DW_ATE_signed).U8(2);
    const uint32_t u32 = u.Here();
    b.Uleb(2).Str("unsigned").U8(DW_ATE_unsigned).U8(4);
    const uint32_t ptr = u.Here();
    // The size of 2 matches the pointer size the tests expect; addresses in the unit and in
    // locations are still written as four bytes.
    b.Uleb(3).U8(2).U32(s16);
    const uint32_t ref = u.Here();
    b.Uleb(9).U8(2).U32(s16);
    const uint32_t voidType = u.Here();
    b.Uleb(10).Str("void");
    const uint32_t voidPtr = u.Here();
    b.Uleb(3).U8(2).U32(voidType);
    const uint32_t complex = u.Here();
    // Encoding 3 is DW_ATE_complex_float, which the value code reports as unsupported.
    b.Uleb(2).Str("complex").U8(0x03).U8(8);
    const uint32_t rec = u.Here();
    b.Uleb(4).U8(4);
    // After the type come member offset 0, storage size 2, bit offset 10 and bit size 3. The bit
    // offset counts from the top of the storage.
    b.Uleb(5).Str("field").U32(s16).U8(0).U8(2).U8(10).U8(3);
    b.Uleb(6).Str("after").U32(s16).U8(2);
    // A zero code ends the list of children; without it the entries that follow would become
    // members of this structure.
    b.U8(0);
    const uint32_t uni = u.Here();
    b.Uleb(7).U8(2);
    // An offset of 2 lies outside this 2-byte union; the union test expects it to be ignored.
    b.Uleb(6).Str("odd").U32(s16).U8(2);
    b.Uleb(5).Str("bits").U32(s16).U8(0).U8(2).U8(10).U8(3);
    b.U8(0);
    // Records where the entry starts, for Id, then writes it. The location goes out as a block
    // with a one-byte length, so it must stay below 256 bytes.
    auto variable = [&](const char* name, uint32_t type, const Bytes& location) {
      vars[name] = u.Here();
      b.Uleb(8).Str(name).U32(type).U8(location.Size()).Raw(location.Data());
    };
    variable("reg", s16, Bytes().U8(0x54));  // DW_OP_reg4
    // R4's low half, then two bytes at 0x0F00.
    variable("split", u32, Bytes().U8(0x54).U8(0x93).Uleb(2).U8(0x03).U32(0x0F00).U8(0x93).Uleb(2));
    // 0x03 is DW_OP_addr, followed by a four-byte address.
    variable("rec", rec, Bytes().U8(0x03).U32(0x0F00));
    variable("regrec", rec, Bytes().U8(0x54));
    // 0x93 is DW_OP_piece, whose operand counts bytes: two bytes at 0x0F00, then two at 0x0F10.
    variable("pieces", rec,
             Bytes().U8(0x03).U32(0x0F00).U8(0x93).Uleb(2).U8(0x03).U32(0x0F10).U8(0x93).Uleb(2));
    variable("ptr", ptr, Bytes().U8(0x03).U32(0x0F20));
    variable("un", uni, Bytes().U8(0x03).U32(0x0F30));
    variable("ref", ref, Bytes().U8(0x03).U32(0x0F20));
    variable("vp", voidPtr, Bytes().U8(0x03).U32(0x0F20));
    variable("cplx", complex, Bytes().U8(0x03).U32(0x0F00));
    b.U8(0);
    // 40h bytes placed at 0x0F00. Bytes 20h and 21h hold 0x0F00 with the low byte first, so ptr,
    // ref and vp, which share address 0x0F20, all point to the start of the data.
    std::string data(0x40, '\0');
    data[0x20] = 0x00;
    data[0x21] = 0x0F;
    EXPECT_TRUE(var.LoadImage(BuildElf({{".data", data, 1, 3, 0x0F00},
                                        {".debug_info", u.Data()},
                                        {".debug_abbrev", abbrev}}),
                              &error))
        << error;
    // Node ids use offsets within the image, while the offsets noted above count from the start of
    // .debug_info. Id adds this to both.
    info = SectionOffset(var.image, ".debug_info");
    var.m_adwRegister[4] = 0xBEEF;
    var.m_dwFrameBase = 0x100;
  }
  // Builds the variable's offset, the unit's offset and the root "%", innermost first. A name the
  // constructor did not declare makes at() throw.
  std::string Id(const std::string& name) const {
    return PdFormat("%X!-%X-%%", info + vars.at(name), info + unit);
  }
  // EnumVar hands over only the child's own part, so the parent id is appended to get a full one.
  // The index n counts from 0, and one past the end fails the test and returns an empty id.
  std::string Child(const std::string& id, size_t n) {
    std::vector<std::string> all;
    var.EnumVar(id, [&](const std::string& c) {
      all.push_back(c + id);
      return 1;
    });
    EXPECT_LT(n, all.size());
    return n < all.size() ? all[n] : std::string();
  }
  std::string Text(const std::string& id, int mode = 0, std::string* log = nullptr) {
    std::string text;
    var.VarValue(id, false, text, mode, log);
    return text;
  }
  FakeTargetVar var;
  std::string error;
  uint32_t info = 0, unit = 0;
  std::map<std::string, uint32_t> vars;
};

TEST(HandValueTest, WhereStructuresLieIsTheirText) {
  HandTree t;
  ASSERT_EQ(t.var.PointerSize(), 2u);
  // Four digits, because pointers here have two bytes.
  EXPECT_EQ(t.Text(t.Id("rec")), "(at 0F00h)");
  EXPECT_EQ(t.Text(t.Id("regrec")), "(at R4)");
  // Only the first piece's address is shown; the dots stand for the rest.
  EXPECT_EQ(t.Text(t.Id("pieces")), "(at 0F00h . . . )");
  EXPECT_EQ(t.Text(t.Id("ptr")), "0F00h");
  std::string value = "0F02h";
  ASSERT_TRUE(t.var.VarValue(t.Id("ptr"), false, value, 1, nullptr));
  EXPECT_EQ(t.var.Get(0x0F20, 2), 0x0F02u);
  // Addresses are accepted with a trailing h or a leading 0x, and in either case. A lone "h" has
  // no digits and is refused.
  value = "0x0f00";
  ASSERT_TRUE(t.var.VarValue(t.Id("ptr"), false, value, 1, nullptr));
  EXPECT_EQ(t.var.Get(0x0F20, 2), 0x0F00u);
  value = "h";
  EXPECT_FALSE(t.var.VarValue(t.Id("ptr"), false, value, 1, nullptr));
}

TEST(HandValueTest, ReferencesUnspecifiedTypesAndUnsupportedEncodings) {
  HandTree t;
  // 0x0102 is 258, the value expected through the reference.
  t.var.Put(0x0F00, 0x0102, 2);
  std::string log;
  // A reference reads the object whose address it holds (0x0F20 holds 0x0F00).
  EXPECT_EQ(t.Text(t.Id("ref"), 0, &log), "258");
  EXPECT_NE(log.find("  Object address is 0x00000F00\n"), std::string::npos) << log;
  const std::string pointee = t.Child(t.Id("vp"), 0);
  EXPECT_EQ(t.Text(pointee), "(void)");
  EXPECT_EQ(t.Text(pointee, 2), "???");
  TraceLog trace;
  log.clear();
  EXPECT_EQ(t.Text(t.Id("cplx"), 0, &log), "???");
  EXPECT_NE(log.find("DW_ATE_complex_float isn't supported.\n"), std::string::npos) << log;
  EXPECT_TRUE(trace.Has("VvTextBase : DW_ATE_complex_float isn't supported."));
}

TEST(HandValueTest, BitFieldsCountFromTheTopOfTheirStorage) {
  HandTree t;
  // (2 + 0) * 8 - 3 - 10 = 3: bits 3 to 5 of the 16-bit unit.
  t.var.Put(0x0F00, 0b101000, 2);
  const std::string field = t.Child(t.Id("rec"), 0);
  std::string log;
  EXPECT_EQ(t.Text(field, 0, &log), "-3");
  EXPECT_NE(log.find("  PickPart( dLsb=3, dBits=3 )\n"), std::string::npos) << log;
  t.var.Put(0x0F00, 0xFFFF, 2);
  std::string value = "2";
  ASSERT_TRUE(t.var.VarValue(field, false, value, 1, &log));
  // The mask of bits 3 to 5 is 38h. FFFFh without it is FFC7h, and 2 << 3 = 10h added gives FFD7h.
  EXPECT_EQ(t.var.Get(0x0F00, 2), 0xFFD7u);  // the other bits kept
  // The whole field lies in the low byte, so one byte is read to keep its other bits.
  EXPECT_NE(log.find("  Read(0x00000F00,1Bytes) => 0xFF\n"), std::string::npos) << log;
  EXPECT_EQ(t.Text(t.Child(t.Id("rec"), 1)), "0");  // after, at offset 2
}

TEST(HandValueTest, UnionMembersStartAtTheUnion) {
  HandTree t;
  t.var.Put(0x0F30, 0x1234, 2);
  std::string log;
  // Memory at the declared offset 2 is zero, so 4660 (1234h) can only come from the start of the
  // union.
  EXPECT_EQ(t.Text(t.Child(t.Id("un"), 0), 0, &log), "4660");
  EXPECT_NE(log.find("  !!! Offset of member in union must be 0\n  !!!   but Offset=2.\n"
                     "  !!! Force to make Offset=0.\n"),
            std::string::npos)
      << log;
  log.clear();
  // The low three bits of 1234h are 100b, which is -4. Taken from bit 3 they would be 110b, or -2.
  EXPECT_EQ(t.Text(t.Child(t.Id("un"), 1), 0, &log), "-4");  // 3 signed bits of 0x1234
  EXPECT_NE(log.find("  !!!   but LSB=3.\n"), std::string::npos) << log;
}

TEST(HandValueTest, RegistersOfAnOuterFrameAreNeitherWrittenNorUsedByCommands) {
  HandTree t;
  EXPECT_EQ(t.Text(t.Id("reg")), "-16657");  // 0xBEEF
  std::string value = "5";
  ASSERT_TRUE(t.var.VarValue(t.Id("reg"), false, value, 1, nullptr));
  EXPECT_EQ(t.var.m_adwRegister[4], 5u);
  EXPECT_EQ(t.var.registerWrites, 1);
  t.var.m_bNow = 0;
  TraceLog trace;
  std::string log;
  value = "6";
  EXPECT_FALSE(t.var.VarValue(t.Id("reg"), false, value, 1, &log));
  EXPECT_NE(log.find("Unable to set, because register is used.\n"), std::string::npos);
  EXPECT_TRUE(trace.Has("VarValue : Unable to set, because register is used."));
  EXPECT_EQ(t.Text(t.Id("reg"), 2), "???");
  EXPECT_EQ(t.Text(t.Id("reg"), 0), "5");
  EXPECT_EQ(t.var.registerWrites, 1);
  // A target that refuses the register leaves the cache as it was.
  t.var.m_bNow = 1;
  t.var.accessible = false;
  value = "7";
  EXPECT_FALSE(t.var.VarValue(t.Id("reg"), false, value, 1, &log));
  // 5 is from the first write; the cache must not take a value the target did not accept.
  EXPECT_EQ(t.var.m_adwRegister[4], 5u);
}

TEST(HandValueTest, ARegisterPieceThenAMemoryPieceMakeOneValue) {
  HandTree t;
  t.var.Put(0x0F00, 0x1234, 2);
  // R4 holds the low half.
  EXPECT_EQ(t.Text(t.Id("split")), PdFormat("%u", 0x1234BEEFu));
  std::string value = "2882400001";  // 0xABCDEF01
  ASSERT_TRUE(t.var.VarValue(t.Id("split"), false, value, 1, nullptr));
  // The first piece takes the low bits: of ABCDEF01h, EF01h goes to R4 and ABCDh to memory.
  EXPECT_EQ(t.var.m_adwRegister[4], 0xEF01u);
  EXPECT_EQ(t.var.Get(0x0F00, 2), 0xABCDu);
}

TEST(HandValueTest, PickPartCutsThePieceList) {
  HandTree t;
  CExp exp;
  exp.dwKind = kExpPieces;
  exp.dwPieces = 3;
  // The fields are kind, address, register, lowest bit and bit count. The list runs from the low
  // end of the value, here 16 + 8 + 8 = 32 bits.
  exp.aPiece[0] = {kPieceRegister, 0, 4, 0, 16};
  exp.aPiece[1] = {kPieceMemory, 0x0F00, 0, 4, 8};
  exp.aPiece[2] = {kPieceMemory, 0x0F10, 0, 0, 8};
  t.var.PickPart(exp, 10, 20, nullptr);  // bits 20-29: 4 of piece 1, 6 of piece 2
  ASSERT_EQ(exp.dwPieces, 2u);
  EXPECT_EQ(exp.aPiece[0].dwAddress, 0x0F00u);
  // Skipping 20 bits uses up the 16 of the register piece and 4 of the next, so that piece now
  // starts at 4 + 4 = 8 with 4 bits left.
  EXPECT_EQ(exp.aPiece[0].dwLsb, 8u);
  EXPECT_EQ(exp.aPiece[0].dwBits, 4u);
  EXPECT_EQ(exp.aPiece[1].dwBits, 6u);
  EXPECT_EQ(exp.dwValidBits, 10u);
  // The register piece was cut away, so the result no longer counts as using a register.
  EXPECT_EQ(exp.bRegisterUsed, 0u);
  // Asking past the end leaves fewer valid bits; none asked, no piece.
  CExp more = exp;
  t.var.PickPart(more, 64, 0, nullptr);
  EXPECT_EQ(more.dwValidBits, 10u);
  t.var.PickPart(more, 0, 0, nullptr);
  EXPECT_EQ(more.dwPieces, 0u);
  // An empty location has nothing to pick.
  CExp empty;
  t.var.PickPart(empty, 8, 0, nullptr);
  EXPECT_EQ(empty.dwKind, kExpEmpty);
  // A write into pieces stops at the first refusal; those before it stay.
  CExp write;
  write.dwKind = kExpPieces;
  write.dwPieces = 2;
  write.aPiece[0] = {kPieceMemory, 0x0F00, 0, 0, 8};
  // There is no register 40, so the second piece fails after the first has already been written.
  write.aPiece[1] = {kPieceRegister, 0, 40, 0, 8};
  std::string log;
  TraceLog trace;
  EXPECT_FALSE(t.var.SetExpVal(0x5A5A, write, &log));
  EXPECT_TRUE(trace.Has("SetRegData : Reg40 is invalid."));
  EXPECT_EQ(t.var.memory[0x0F00], 0x5A);
  EXPECT_NE(log.find("  Write(0x00000F00,1Bytes) <= 0x5A\n"), std::string::npos) << log;
}

}  // namespace
