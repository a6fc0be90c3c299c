// Location expressions, location lists, range lists and the subprogram and
// variable steps, on a hand-written tree: a unit at 0x8000, a function at
// 0x8000-0x8100 whose frame base is R15 + 4, its locals, and lists.
#include <gtest/gtest.h>

#include "debugger/program/dwarf/dwarf_codes.h"
#include "debugger/program/dwarf/pd_format.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/dwarf/tests/dwarf_fixtures.h"

namespace {

// Loads the tree once per object and keeps each entry's offset from the unit header. The tests
// change m_dwScopePc and m_dwFrameBase on var directly, so each builds its own.
struct LocationTree {
  LocationTree() {
    const std::string abbrev = AbbrevTable({
        {1, DW_TAG_compile_unit, true, {{DW_AT_low_pc, DW_FORM_addr}}},
        {2,
         DW_TAG_subprogram,
         true,
         {{DW_AT_low_pc, DW_FORM_addr},
          {DW_AT_high_pc, DW_FORM_addr},
          {DW_AT_frame_base, DW_FORM_block1}}},
        {3, DW_TAG_variable, false, {{DW_AT_location, DW_FORM_block1}}},
        {4, DW_TAG_variable, false, {{DW_AT_location, DW_FORM_data4}}},
        {5, DW_TAG_lexical_block, false, {{DW_AT_ranges, DW_FORM_data4}}},
        {6, DW_TAG_subprogram, false, {{DW_AT_frame_base, DW_FORM_data4}}},
        {7, DW_TAG_variable, false, {}},
    });
    InfoUnit u(0);
    Bytes& b = u.Body();
    b.Uleb(1).U32(0x8000);
    // The offsets are taken while writing: 11 header bytes and the 5-byte unit entry put this one
    // at 16, and the next, 12 bytes later, at 28.
    sub = u.Here();
    b.Uleb(2).U32(0x8000).U32(0x8100).U8(2).U8(0x7F).U8(0x04);  // DW_OP_breg15 +4
    fbreg = u.Here();
    b.Uleb(3).U8(2).U8(0x91).U8(0x7C);  // DW_OP_fbreg -4
    listed = u.Here();
    b.Uleb(4).U32(0);
    block = u.Here();
    b.Uleb(5).U32(0);
    none = u.Here();
    // The 0 ends the subprogram's children. The four entries before it are therefore inside the
    // function, while the next one is its sibling.
    b.Uleb(7).U8(0);
    framed = u.Here();
    // The frame base is an offset into .debug_loc, pointing to the second list at 0x30.
    b.Uleb(6).U32(0x30).U8(0);
    // .debug_loc: 0x10-0x20 lit1; base 0x9000; 0-0x10 lit2; end. At 0x30: 0-0x100 lit9.
    Bytes loc;
    // Begin and end count from the unit's low_pc until a base entry changes that: this one covers
    // 0x8010-0x8020. A 2-byte length and the expression follow.
    loc.U32(0x10).U32(0x20).U16(1).U8(0x31);
    // A begin of 0xFFFFFFFF selects a new base address, so the next entry covers 0x9000-0x9010.
    loc.U32(0xFFFFFFFF).U32(0x9000);
    loc.U32(0x0).U32(0x10).U16(1).U8(0x32);
    loc.U32(0).U32(0);
    while (loc.Size() < 0x30) loc.U8(0);
    // With the unit's base this covers 0x8000-0x8100. The padding before it keeps the list at the
    // fixed offset 0x30.
    loc.U32(0).U32(0x100).U16(1).U8(0x39).U32(0).U32(0);
    // .debug_ranges: 0x40-0x50; base 0xA000; 0-0x8; end.
    Bytes ranges;
    ranges.U32(0x40).U32(0x50).U32(0xFFFFFFFF).U32(0xA000).U32(0).U32(8).U32(0).U32(0);
    // The data behind the memory operations: read little-endian, 2 bytes at 0x100 are 0x1234, 4
    // bytes are 0x56781234, and 2 bytes at 0x102 are 0x5678.
    image = BuildElf({{".data", std::string("\x34\x12\x78\x56\x9A\xBC\xDE\xF0", 8), 1, 3, 0x100},
                      {".debug_info", u.Data()},
                      {".debug_abbrev", abbrev},
                      {".debug_loc", loc.Data()},
                      {".debug_ranges", ranges.Data()}});
    info = SectionOffset(image, ".debug_info");
    std::string error;
    EXPECT_TRUE(var.Load(image.data(), static_cast<uint32_t>(image.size()), &error)) << error;
    // Stands for a selected frame; 0xFFFFFFFF would mean none, and register reads would then fail.
    // DW_OP_call_frame_cfa yields this value.
    var.m_dwFrameBase = 0x1234;
    var.m_dwScopePc = 0x8010;
  }
  // The result of GetTag is used unchecked, so offset must be the exact start of an entry.
  const PdTag& Tag(uint32_t offset) const { return *var.GetTag(info + offset); }
  // 11 is the size of the unit header, after which the unit's own entry begins.
  const PdTag& Unit() const { return Tag(11); }

  // Runs an expression owned by the unit on a fresh record.
  CExp Eval(const Bytes& ops, uint32_t frameBase = 0x0F00, std::string* log = nullptr) {
    // This frame base serves DW_OP_fbreg and is separate from var.m_dwFrameBase, which is why the
    // defaults differ: 0x0F00 here and 0x1234 there tell the two apart.
    CExp exp(frameBase);
    const std::string& d = ops.Data();
    var.ExpOpr(Unit(), {reinterpret_cast<const uint8_t*>(d.data()), d.size()}, exp, log);
    return exp;
  }
  // dwTop is the index of the newest entry; on an empty stack it is kExpStackBottom.
  uint32_t Top(const CExp& exp) const { return exp.adwStack[exp.dwTop]; }

  std::vector<uint8_t> image;
  CPdVar var;
  uint32_t info = 0, sub = 0, fbreg = 0, listed = 0, block = 0, none = 0, framed = 0;
};

// DW_OP_lit0 is 0x30 and DW_OP_lit31 is 0x4F, so values must lie in 0-31. The last value ends up
// on top.
Bytes Lits(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) b.U8(0x30 + v);
  return b;
}

TEST(PdExpTest, StackArithmeticAndComparisons) {
  LocationTree t;
  struct Case {
    const char* name;
    Bytes ops;
    // The newest stack entry after the last operation; what lies below it is not compared.
    uint32_t top;
  };
  // In binary operations the value pushed first is the left operand: {10, 12} minus gives -2. Some
  // inputs are chosen to separate two readings: -1 < 0 is 0 only when compared unsigned, and a
  // shift by 33 gives 3 << 1 = 6 only when the count is taken modulo 32. The tree has no pointer
  // type, so plain deref reads 2 bytes. The expected registers follow 0x300 + 2 * n, as in R15 =
  // 0x31E.
  std::vector<Case> cases = {
      {"lt", Lits({1, 2}).U8(0x2D), 1},
      {"lt is unsigned", Bytes().U8(0x11).Sleb(-1).U8(0x30).U8(0x2D), 0},
      {"not", Lits({5}).U8(0x20), static_cast<uint32_t>(-6)},
      {"neg", Lits({5}).U8(0x1F), static_cast<uint32_t>(-5)},
      {"abs", Bytes().U8(0x11).Sleb(-5).U8(0x19), 5},
      {"and", Lits({12, 10}).U8(0x1A), 8},
      {"or", Lits({12, 10}).U8(0x21), 14},
      {"xor", Lits({12, 10}).U8(0x27), 6},
      {"plus", Lits({12, 10}).U8(0x22), 22},
      {"minus", Lits({10, 12}).U8(0x1C), static_cast<uint32_t>(-2)},
      {"mul", Lits({12, 10}).U8(0x1E), 120},
      {"div toward zero", Bytes().U8(0x11).Sleb(-7).U8(0x32).U8(0x1B), static_cast<uint32_t>(-3)},
      {"mod takes the sign of A", Bytes().U8(0x11).Sleb(-7).U8(0x32).U8(0x1D),
       static_cast<uint32_t>(-1)},
      {"most negative by -1", Bytes().U8(0x0C).U32(0x80000000).U8(0x11).Sleb(-1).U8(0x1B),
       0x80000000},
      {"shl", Lits({3, 4}).U8(0x24), 48},
      {"shl counts modulo 32", Lits({3}).U8(0x08).U8(33).U8(0x24), 6},
      {"shr", Bytes().U8(0x11).Sleb(-8).U8(0x31).U8(0x25), 0x7FFFFFFC},
      {"shra", Bytes().U8(0x11).Sleb(-8).U8(0x31).U8(0x26), static_cast<uint32_t>(-4)},
      {"eq", Lits({3, 3}).U8(0x29), 1},
      {"ne", Lits({3, 3}).U8(0x2E), 0},
      {"le", Lits({3, 3}).U8(0x2C), 1},
      {"gt", Lits({4, 3}).U8(0x2B), 1},
      {"ge", Lits({2, 3}).U8(0x2A), 0},
      {"dup", Lits({7}).U8(0x12).U8(0x22), 14},
      {"over", Lits({7, 1}).U8(0x14), 7},
      {"swap", Lits({7, 1}).U8(0x16), 7},
      {"rot", Lits({1, 2, 3}).U8(0x17), 2},
      {"pick", Lits({9, 8, 7}).U8(0x15).U8(2), 9},
      {"drop", Lits({9, 8}).U8(0x13), 9},
      {"const1s", Bytes().U8(0x09).U8(0xFE), static_cast<uint32_t>(-2)},
      {"const2u", Bytes().U8(0x0A).U16(0xFFFE), 0xFFFE},
      {"const2s", Bytes().U8(0x0B).U16(0xFFFE), static_cast<uint32_t>(-2)},
      {"const8u keeps the low bits", Bytes().U8(0x0E).U32(5).U32(7), 5},
      {"constu", Bytes().U8(0x10).Uleb(300), 300},
      {"plus_uconst on a fresh record", Bytes().U8(0x23).Uleb(6), 6},
      {"fbreg", Bytes().U8(0x91).Sleb(-4), 0x0EFC},
      {"call_frame_cfa", Bytes().U8(0x9C), 0x1234},
      {"addr", Bytes().U8(0x03).U32(0x8123), 0x8123},
      {"deref reads the pointer size", Bytes().U8(0x03).U32(0x100).U8(0x06), 0x1234},
      {"deref_size", Bytes().U8(0x03).U32(0x101).U8(0x94).U8(1), 0x12},
      {"xderef_size", Lits({0}).U8(0x03).U32(0x100).U8(0x95).U8(4), 0x56781234},
      {"xderef", Lits({0}).U8(0x03).U32(0x102).U8(0x18), 0x5678},
      {"bra taken", Lits({1}).U8(0x28).U16(1).U8(0x37).U8(0x33), 3},
      {"bra not taken", Lits({0}).U8(0x28).U16(1).U8(0x37).U8(0x33), 3},
      {"skip", Bytes().U8(0x2F).U16(1).U8(0x37).U8(0x33), 3},
      {"breg", Bytes().U8(0x7F).Sleb(2), 0x31E + 2},
      {"bregx", Bytes().U8(0x92).Uleb(40).Sleb(-2), 0x33E - 2},
      {"nop keeps the kind", Lits({4}).U8(0x96), 4},
  };
  for (const Case& c : cases) {
    CExp exp = t.Eval(c.ops);
    EXPECT_FALSE(exp.bError) << c.name;
    // A value left on the stack counts as an address, whichever operation made it.
    EXPECT_EQ(exp.dwKind, kExpAddress) << c.name;
    EXPECT_EQ(t.Top(exp), c.top) << c.name;
  }
  // The taken branch passes over lit7: one entry; not taken: two.
  EXPECT_EQ(t.Eval(Lits({1}).U8(0x28).U16(1).U8(0x37).U8(0x33)).dwTop, kExpStackBottom + 1);
  // Both paths end with 3 on top, so the depth is what tells them apart: here lit7 was run and
  // lies below.
  EXPECT_EQ(t.Eval(Lits({0}).U8(0x28).U16(1).U8(0x37).U8(0x33)).dwTop, kExpStackBottom + 2);
}

TEST(PdExpTest, RegistersAndPieces) {
  LocationTree t;
  CExp reg3 = t.Eval(Bytes().U8(0x53));
  EXPECT_EQ(reg3.dwKind, kExpRegister);
  EXPECT_EQ(reg3.dwRegister, 3u);
  // A register location pushes nothing; the register number is held in dwRegister instead.
  EXPECT_EQ(reg3.dwTop, kExpStackBottom);
  // Register numbers above 31 come out as 31.
  EXPECT_EQ(t.Eval(Bytes().U8(0x90).Uleb(40)).dwRegister, 31u);

  std::string log;
  // Each DW_OP_piece turns the location named just before it into a piece and counts its size in
  // bytes, so 2 becomes 16 bits.
  CExp pair = t.Eval(Bytes().U8(0x51).U8(0x93).Uleb(2).U8(0x52).U8(0x93).Uleb(2), 0, &log);
  ASSERT_FALSE(pair.bError);
  EXPECT_EQ(pair.dwKind, kExpPieces);
  ASSERT_EQ(pair.dwPieces, 2u);
  EXPECT_EQ(pair.aPiece[0].dwKind, kPieceRegister);
  EXPECT_EQ(pair.aPiece[0].dwRegister, 1u);
  EXPECT_EQ(pair.aPiece[1].dwRegister, 2u);
  EXPECT_EQ(pair.aPiece[1].dwBits, 16u);
  EXPECT_NE(log.find("          PIECE : REGISTER=R1 LSB=0 BITS=16\n"
                     "                  REGISTER=R2 LSB=0 BITS=16\n"),
            std::string::npos)
      << log;
  // R1 = 0x302 and R2 = 0x304 assembled lowest first.
  EXPECT_EQ(t.var.GetExpVal(pair, true), 0x03040302u);

  // Four bits at bit offset 12 from 0x100: 12 / 8 moves the address on by one byte to 0x101, and
  // the remaining 4 is the lowest bit in that byte. The byte is 0x12, so the value is 1.
  CExp bits = t.Eval(Bytes().U8(0x03).U32(0x100).U8(0x9D).Uleb(4).Uleb(12));
  ASSERT_FALSE(bits.bError);
  EXPECT_EQ(bits.aPiece[0].dwKind, kPieceMemory);
  EXPECT_EQ(bits.aPiece[0].dwAddress, 0x101u);
  EXPECT_EQ(bits.aPiece[0].dwLsb, 4u);
  EXPECT_EQ(t.var.GetExpVal(bits, true), 0x1u);  // bits 12-15 of 0x1234

  // Evaluations append to the log, so it is emptied before each new comparison.
  log.clear();
  // Neither piece has a location in front of it. Such a piece is refused.
  CExp none = t.Eval(Bytes().U8(0x93).Uleb(2).U8(0x93).Uleb(2), 0, &log);
  EXPECT_TRUE(none.bError);
  EXPECT_NE(log.find("          ERROR : Type is not LOC nor REG\n"), std::string::npos);

  Bytes many;
  // One piece more than the record holds. The error comes with the count still at kExpMaxPieces,
  // so the extra piece was not stored.
  for (int i = 0; i < 17; ++i) many.U8(0x51).U8(0x93).Uleb(1);
  CExp seventeen = t.Eval(many);
  EXPECT_TRUE(seventeen.bError);
  EXPECT_EQ(seventeen.dwPieces, kExpMaxPieces);
}

TEST(PdExpTest, RefusedAndRunawayExpressionsEndWithAnError) {
  LocationTree t;
  struct Case {
    const char* name;
    Bytes ops;
    // A part of the trace line that must appear, not the whole line.
    const char* trace;
  };
  // The offset 0xFFFD is -3, which takes the skip back over its own opcode and operand. It would
  // loop for good, and the limit on operations is what ends it. The literals in front of div, mod
  // and pick fill the stack, so that the named error is met and not an underflow.
  std::vector<Case> cases = {
      {"drop on empty", Bytes().U8(0x13), "ExpOpr : Stack underflow"},
      {"stack_value", Lits({1}).U8(0x9F), "ExpOpr : Invalid DW_OP_?[0x9F)"},
      {"0x00", Bytes().U8(0x00), "ExpOpr : Invalid DW_OP_?[0x00)"},
      {"push_object_address", Bytes().U8(0x97),
       "ExpOpr : DW_OP_push_object_address is not implemented."},
      {"form_tls_address", Lits({1}).U8(0x9B),
       "ExpOpr : DW_OP_form_tls_address is not implemented."},
      {"div by zero", Lits({1, 0}).U8(0x1B), "ExpOpr : DW_OP_div by zero."},
      {"mod by zero", Lits({1, 0}).U8(0x1D), "ExpOpr : DW_OP_mod by zero."},
      {"pick below the record", Lits({1}).U8(0x15).U8(200), "reaches below the stack"},
      {"skip forever", Bytes().U8(0x2F).U16(0xFFFD), "ExpOpr : more than 10000 operations."},
      {"skip outside", Bytes().U8(0x2F).U16(0x40), "ExpOpr : Skip leaves the expression."},
      {"cut operand", Bytes().U8(0x0C).U16(1), "runs past its expression"},
  };
  for (const Case& c : cases) {
    // A new catcher for every case, or a line from an earlier case could satisfy this one.
    TraceLog traces;
    CExp exp = t.Eval(c.ops);
    EXPECT_TRUE(exp.bError) << c.name;
    EXPECT_TRUE(traces.Has(c.trace)) << c.name;
  }
  Bytes pushes;
  // 53 literals are the most that fit; the same expression with one more must overflow.
  for (int i = 0; i < 53; ++i) pushes.U8(0x31);
  EXPECT_FALSE(t.Eval(pushes).bError);
  TraceLog traces;
  pushes.U8(0x31);
  std::string log;
  EXPECT_TRUE(t.Eval(pushes, 0, &log).bError);
  EXPECT_TRUE(traces.Has("ExpOpr : Stack overflow"));
  EXPECT_NE(log.find("      Stack overflow\n"), std::string::npos);
}

TEST(PdExpTest, RegistersNeedASelectedFrame) {
  LocationTree t;
  CExp exp;
  EXPECT_EQ(t.var.RegData(15, exp), 0x31Eu);
  EXPECT_FALSE(exp.bError);
  TraceLog traces;
  // RegData itself does not limit the number: 32 is refused with value 0, unlike the operand 40 of
  // DW_OP_bregx, which is read as 31.
  EXPECT_EQ(t.var.RegData(32, exp), 0u);
  EXPECT_TRUE(exp.bError);
  EXPECT_TRUE(traces.Has("RegData : Reg32 is invalid."));
  // From here no frame is selected, and even a valid register number is an error, both directly
  // and through DW_OP_breg15.
  t.var.m_dwFrameBase = 0xFFFFFFFF;
  CExp noFrame;
  t.var.RegData(15, noFrame);
  EXPECT_TRUE(noFrame.bError);
  EXPECT_TRUE(t.Eval(Bytes().U8(0x7F).Sleb(0)).bError);
}

TEST(PdExpTest, TheLogNamesEveryStepAndTheState) {
  LocationTree t;
  std::string log;
  // The dump lists the stack down to its bottom entry, which reads as 0.
  t.Eval(Bytes().U8(0x91).Sleb(-4).U8(0x06), 0x0F00, &log);
  // An exact comparison of name, detail and stack for every step. 0xF00 - 4 is 0xEFC, and deref
  // replaces that entry, so the depth stays the same.
  EXPECT_EQ(log,
            "      DW_OP_fbreg offset=-4\n"
            "          FRAME(=0xF00) + -4 => 0xEFC\n"
            "          STACK : 0x00000EFC 0x00000000\n"
            "      DW_OP_deref\n"
            "          MEM[0xEFC] => 0x202\n"
            "          STACK : 0x00000202 0x00000000\n");
  log.clear();
  // The condition is 0, so the branch falls through to lit1. The skip starts at byte 5 and takes 3
  // bytes, so the position after it is 8, and an offset of 0 leads to the same place.
  t.Eval(Lits({0}).U8(0x28).U16(1).U8(0x31).U8(0x2F).U16(0), 0, &log);
  EXPECT_NE(log.find("      DW_OP_bra constant=1\n          Condition=FALSE\n"), std::string::npos);
  EXPECT_NE(log.find(PdFormat("      DW_OP_skip constant=0\n          Skip 0x%X => 0x%X\n",
                              t.info + 8, t.info + 8)),
            std::string::npos)
      << log;
  log.clear();
  CExp broken;
  // A record marked as failed is dumped as one fixed line in place of its stack.
  broken.bError = 1;
  CExp::Dump(broken, &log);
  EXPECT_EQ(log, "          CExp is invalis state\n");
}

TEST(PdExpTest, LocationListsPickTheEntryThatHoldsTheScopePc) {
  LocationTree t;
  const PdTag& listed = t.Tag(t.listed);
  // Ends are exclusive: 0x801F is inside and 0x8020 is not. 0x8005 would match the second entry
  // under the old base, and 0x9015 the first under the new one, so these two catch a base applied
  // to the wrong entries.
  struct Case {
    uint32_t pc;
    bool ok;
    uint32_t top;
  } cases[] = {
      {0x8010, true, 1},
      {0x801F, true, 1},
      {0x9000, true, 2},
      {0x900F, true, 2},
      // The base change counts for the entries after it only.
      {0x8005, false, 0},
      {0x9015, false, 0},
      {0x8020, false, 0},
      {0xFFFFFFFF, false, 0},
  };
  for (const Case& c : cases) {
    // The list is searched by this value, so it must be set before the evaluation.
    t.var.m_dwScopePc = c.pc;
    std::string log;
    CExp exp;
    t.var.VarValLocation(listed, exp, &log);
    EXPECT_EQ(!exp.bError, c.ok) << std::hex << c.pc << log;
    if (c.ok)
      EXPECT_EQ(t.Top(exp), c.top) << std::hex << c.pc;
    else
      EXPECT_NE(log.find("    ExpOprLocList : No matched address range.\n"), std::string::npos);
  }
  // The first entry does not hold this address, so the log has to show the rejected entry, the
  // base change and then the match, in list order.
  t.var.m_dwScopePc = 0x9003;
  std::string log;
  CExp exp;
  t.var.VarValLocation(listed, exp, &log);
  EXPECT_EQ(log,
            "  DW_AT_location : loclist\n"
            "    0x08010-0x08020 : Not match\n"
            "    ExpOprLocList : Change BaseAddr=0x09000\n"
            "    0x09000-0x09010 : Match\n"
            "      DW_OP_lit2\n"
            "          STACK : 0x00000002 0x00000000\n");
}

TEST(PdExpTest, RangesAndTheSubprogramsCodeAndFrameBase) {
  LocationTree t;
  const PdTag& block = t.Tag(t.block);
  // The list means 0x8040-0x8050 and, after its base entry, 0xA000-0xA008. 0x8000 is outside,
  // though it would be inside the last range if the base change were ignored.
  for (auto [pc, inside] : {std::pair{0x8040u, true},
                            {0x804Fu, true},
                            {0x8050u, false},
                            {0xA000u, true},
                            {0xA008u, false},
                            {0x8000u, false}}) {
    t.var.m_dwScopePc = pc;
    EXPECT_EQ(t.var.CheckRanges(block, 0, nullptr), inside) << std::hex << pc;
  }

  const PdTag& sub = t.Tag(t.sub);
  t.var.m_dwScopePc = 0x8010;
  std::string log;
  // Starts with a frame base of 0x100 so that the replacement by R15 + 4 = 0x322 can be seen.
  CExp exp(0x100);
  t.var.VarValSubProg(sub, exp, &log);
  EXPECT_FALSE(exp.bError) << log;
  EXPECT_EQ(exp.dwFrameBase, 0x31Eu + 4);  // R15 + 4
  EXPECT_NE(log.find("  DW_AT_low_pc : 0x00008000\n  DW_AT_high_pc : 0x00008100\n"
                     "  DW_AT_frame_base : block\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("      New-Frmae=0x00000322\n"), std::string::npos) << log;

  // A local then sits below that frame base.
  t.var.VarValLocation(t.Tag(t.fbreg), exp, nullptr);
  // 0x322 - 4 = 0x31E. This depends on the order: VarValSubProg first writes the frame base into
  // the record, and VarValLocation then uses the same record.
  EXPECT_EQ(t.Top(exp), 0x31Eu);

  // The address just past the function, since DW_AT_high_pc is exclusive, and one below its start.
  for (uint32_t pc : {0x8100u, 0x7FFEu}) {
    t.var.m_dwScopePc = pc;
    log.clear();
    CExp out;
    t.var.VarValSubProg(sub, out, &log);
    EXPECT_TRUE(out.bError);
    EXPECT_NE(log.find(PdFormat("      PC(=0x%08X) is out of range.\n", pc)), std::string::npos);
  }

  // A frame base from a location list.
  t.var.m_dwScopePc = 0x8010;
  CExp listed;
  t.var.VarValSubProg(t.Tag(t.framed), listed, nullptr);
  EXPECT_FALSE(listed.bError);
  // The entry at 0x30 holds 0x8010 and its expression is lit9; the value on the stack becomes the
  // frame base as it is.
  EXPECT_EQ(listed.dwFrameBase, 9u);
  // Outside the one entry of that list (0x8000-0x8100), so no frame base can be found.
  t.var.m_dwScopePc = 0x8200;
  TraceLog traces;
  log.clear();
  CExp missing;
  t.var.VarValSubProg(t.Tag(t.framed), missing, &log);
  EXPECT_TRUE(missing.bError);
  EXPECT_NE(log.find("      DW_AT_frame_base has no valid value.\n"), std::string::npos);
  EXPECT_TRUE(traces.Has("VarValSubProg : DW_AT_frame_base has no valid value."));

  t.var.m_dwFrameBase = 0xFFFFFFFF;
  CExp noFrame;
  t.var.VarValSubProg(sub, noFrame, nullptr);
  EXPECT_TRUE(noFrame.bError);
}

TEST(PdExpTest, CallsRunAnotherEntrysLocation) {
  LocationTree t;
  CExp exp(0x0F00);
  Bytes call;
  // DW_OP_call2 takes a 2-byte offset from the unit header, the same kind of offset the fixture
  // stores.
  call.U8(0x98).U16(t.fbreg);
  const std::string& d = call.Data();
  std::string log;
  t.var.ExpOpr(t.Unit(), {reinterpret_cast<const uint8_t*>(d.data()), d.size()}, exp, &log);
  EXPECT_FALSE(exp.bError) << log;
  // The called expression, fbreg -4, runs on the caller's record and therefore with its frame
  // base: 0x0F00 - 4.
  EXPECT_EQ(t.Top(exp), 0x0EFCu);
  // An entry without a location changes nothing; a missing one fails.
  CExp unchanged(0x0F00);
  t.var.VarValLocation(t.Tag(t.none), unchanged, nullptr);
  EXPECT_FALSE(unchanged.bError);
  // kExpEmpty shows that nothing was evaluated; a computed value would have left kExpAddress.
  EXPECT_EQ(unchanged.dwKind, kExpEmpty);
  TraceLog traces;
  // One byte past the start of an entry names no entry.
  EXPECT_TRUE(t.Eval(Bytes().U8(0x99).U32(t.fbreg + 1)).bError);
}

TEST(PdExpTest, WithoutListSectionsOrATreeNothingIsEvaluated) {
  // The smallest tree that loads: one unit with neither attributes nor children.
  const std::string abbrev = AbbrevTable({{1, DW_TAG_compile_unit, false, {}}});
  InfoUnit u(0);
  u.Body().Uleb(1);
  std::vector<uint8_t> image = BuildElf({{".debug_info", u.Data()}, {".debug_abbrev", abbrev}});
  CPdVar var;
  ASSERT_TRUE(var.Load(image.data(), static_cast<uint32_t>(image.size()), nullptr));
  const PdTag& unit = *var.GetTag(var.FirstUnit());
  TraceLog traces;
  std::string log;
  CExp exp;
  var.ExpOprLocList(unit, 0, exp, &log);
  EXPECT_TRUE(exp.bError);
  // Without the section the message is the whole log, so the search stopped before reading any
  // entry.
  EXPECT_EQ(log, "ExpOprLocList : No .debug_loc section\n");
  log.clear();
  EXPECT_FALSE(var.CheckRanges(unit, 0, &log));
  EXPECT_EQ(log, "CheckRanges : No .debug_ranges section\n");
  EXPECT_TRUE(traces.Has("CheckRanges : No .debug_ranges section"));

  // Copied because unit refers to a record held by var, which is reset next.
  PdTag copy = unit;
  var.Reset();
  CExp after;
  // A valid expression by itself, so the error can only come from the tree being gone.
  const uint8_t lit1 = 0x31;
  var.ExpOpr(copy, {&lit1, 1}, after, nullptr);
  EXPECT_TRUE(after.bError);
}

}  // namespace

namespace {

// The log of an evaluation without its stack dumps (those are checked above).
std::string StepLines(const std::string& log) {
  std::string out;
  size_t at = 0;
  while (at < log.size()) {
    const size_t end = log.find('\n', at);
    // The newline belongs to the line it ends. A last line without one is taken up to the end of
    // the log.
    const std::string line = log.substr(at, end == std::string::npos ? end : end - at + 1);
    // The prefix is matched at the start of the line, with its indentation, so other lines pass
    // through unchanged.
    if (line.rfind("          STACK :", 0) != 0) out += line;
    at = end == std::string::npos ? log.size() : end + 1;
  }
  return out;
}

TEST(PdExpTest, EveryOperationLogsItsNameOperandsAndDetail) {
  LocationTree t;
  struct Case {
    const char* name;
    Bytes ops;
    // A string rather than a literal, because the branch and call cases insert offsets taken from
    // the tree; that is why t is built before the table.
    std::string log;
  };
  // Branch positions are t.info plus the offset in the expression. In "bra taken" the byte after
  // the branch is 4 and the target 4 + 1 = 5. In "skip back" the branch goes from 4 to 7, over the
  // skip, so the skip must not show up in the log. A call logs the called entry's steps after its
  // own line, but a call to no entry logs just its name and operand. The 8-byte constants show
  // their low 32 bits.
  std::vector<Case> cases = {
      {"lit", Lits({0, 31}), "      DW_OP_lit0\n      DW_OP_lit31\n"},
      {"addr", Bytes().U8(0x03).U32(0x8123), "      DW_OP_addr address=0x08123\n"},
      {"deref", Bytes().U8(0x03).U32(0x100).U8(0x06),
       "      DW_OP_addr address=0x00100\n      DW_OP_deref\n          MEM[0x100] => 0x1234\n"},
      {"xderef", Lits({0}).U8(0x03).U32(0x102).U8(0x18),
       "      DW_OP_lit0\n      DW_OP_addr address=0x00102\n      DW_OP_xderef\n"
       "          MEM[0x102] => 0x5678\n"},
      {"deref_size", Bytes().U8(0x03).U32(0x101).U8(0x94).U8(1),
       "      DW_OP_addr address=0x00101\n      DW_OP_deref_size size=1\n"
       "          MEM[0x101] => 0x12\n"},
      {"xderef_size", Lits({0}).U8(0x03).U32(0x100).U8(0x95).U8(4),
       "      DW_OP_lit0\n      DW_OP_addr address=0x00100\n      DW_OP_xderef_size size=4\n"
       "          MEM[0x100] => 0x56781234\n"},
      {"constants",
       Bytes()
           .U8(0x08)
           .U8(0xFF)
           .U8(0x09)
           .U8(0xFE)
           .U8(0x0A)
           .U16(0xFFFE)
           .U8(0x0B)
           .U16(0xFFFE)
           .U8(0x0C)
           .U32(0x80000000)
           .U8(0x0D)
           .U32(0xFFFFFFF0)
           .U8(0x0E)
           .U32(5)
           .U32(7)
           .U8(0x0F)
           .U32(0xFFFFFFFD)
           .U32(0xFFFFFFFF)
           .U8(0x10)
           .Uleb(300)
           .U8(0x11)
           .Sleb(-300),
       "      DW_OP_const1u constant=255\n      DW_OP_const1s constant=-2\n"
       "      DW_OP_const2u constant=65534\n      DW_OP_const2s constant=-2\n"
       "      DW_OP_const4u constant=2147483648\n      DW_OP_const4s constant=-16\n"
       "      DW_OP_const8u constant=5\n      DW_OP_const8s constant=-3\n"
       "      DW_OP_constu constant=300\n      DW_OP_consts constant=-300\n"},
      {"stack operations",
       Lits({1, 2, 3}).U8(0x12).U8(0x13).U8(0x14).U8(0x16).U8(0x17).U8(0x15).U8(1),
       "      DW_OP_lit1\n      DW_OP_lit2\n      DW_OP_lit3\n      DW_OP_dup\n      DW_OP_drop\n"
       "      DW_OP_over\n      DW_OP_swap\n      DW_OP_rot\n      DW_OP_pick index=1\n"},
      {"abs neg not", Bytes().U8(0x11).Sleb(-5).U8(0x19).U8(0x35).U8(0x1F).U8(0x35).U8(0x20),
       "      DW_OP_consts constant=-5\n      DW_OP_abs\n          ABS[-5] => 5\n"
       "      DW_OP_lit5\n      DW_OP_neg\n          -5 => -5\n"
       "      DW_OP_lit5\n      DW_OP_not\n          ~5 => -6\n"},
      {"plus_uconst", Lits({1}).U8(0x23).Uleb(6),
       "      DW_OP_lit1\n      DW_OP_plus_uconst addend=6\n          0x1 + 6 => 0x7\n"},
      {"bra taken", Lits({1}).U8(0x28).U16(1).U8(0x37).U8(0x33),
       "      DW_OP_lit1\n      DW_OP_bra constant=1\n" +
           PdFormat("          Branch 0x%X => 0x%X\n", t.info + 4, t.info + 5) +
           "      DW_OP_lit3\n"},
      {"skip back", Lits({1}).U8(0x28).U16(3).U8(0x2F).U16(0xFFF8).U8(0x30),
       "      DW_OP_lit1\n      DW_OP_bra constant=3\n" +
           PdFormat("          Branch 0x%X => 0x%X\n", t.info + 4, t.info + 7) +
           "      DW_OP_lit0\n"},
      {"reg", Bytes().U8(0x53), "      DW_OP_reg3\n          REGISTER : R3\n"},
      {"regx", Bytes().U8(0x90).Uleb(40),
       "      DW_OP_regx register=31\n          REGISTER : R31\n"},
      {"breg", Bytes().U8(0x7F).Sleb(2),
       "      DW_OP_breg15 offset=2\n          REG[15](=0x31E) + 2 => 0x320\n"},
      {"bregx", Bytes().U8(0x92).Uleb(40).Sleb(-2),
       "      DW_OP_bregx register=31 offset=-2\n          REG[31](=0x33E) + -2 => 0x33C\n"},
      {"fbreg", Bytes().U8(0x91).Sleb(8),
       "      DW_OP_fbreg offset=8\n          FRAME(=0xF00) + 8 => 0xF08\n"},
      {"call_frame_cfa and nop", Bytes().U8(0x9C).U8(0x96),
       "      DW_OP_call_frame_cfa\n      DW_OP_nop\n"},
      {"piece", Bytes().U8(0x51).U8(0x93).Uleb(2),
       "      DW_OP_reg1\n          REGISTER : R1\n      DW_OP_piece size=2\n"
       "          PIECE : REGISTER=R1 LSB=0 BITS=16\n"},
      {"bit_piece", Bytes().U8(0x03).U32(0x100).U8(0x9D).Uleb(4).Uleb(12),
       "      DW_OP_addr address=0x00100\n      DW_OP_bit_piece bits=4 bit-offset=12\n"
       "          PIECE : ADDR=0x00000101 LSB=4 BITS=4\n"},
      {"call2", Bytes().U8(0x96).U8(0x98).U16(t.fbreg),
       PdFormat("      DW_OP_nop\n      DW_OP_call2 offset=%u\n", t.fbreg) +
           "  DW_AT_location : block\n      DW_OP_fbreg offset=-4\n"
           "          FRAME(=0xF00) + -4 => 0xEFC\n"},
      {"call4 to nothing", Bytes().U8(0x99).U32(t.fbreg + 1),
       PdFormat("      DW_OP_call4 offset=%u\n", t.fbreg + 1)},
      {"call_ref", Bytes().U8(0x9A).U32(t.fbreg),
       PdFormat("      DW_OP_call_ref offset=%u\n", t.fbreg) +
           "  DW_AT_location : block\n      DW_OP_fbreg offset=-4\n"
           "          FRAME(=0xF00) + -4 => 0xEFC\n"},
      {"push_object_address", Bytes().U8(0x97),
       "      DW_OP_push_object_address\n          ERROR : Not implemented\n"},
      {"form_tls_address", Lits({1}).U8(0x9B),
       "      DW_OP_lit1\n      DW_OP_form_tls_address\n          ERROR : Not implemented\n"},
      {"invalid", Lits({1}).U8(0xE0), "      DW_OP_lit1\n      Invalid DW_OP_?[0xE0)\n"},
      {"underflow", Bytes().U8(0x13), "      DW_OP_drop\n      Stack underflow\n"},
      {"piece of nothing", Bytes().U8(0x93).Uleb(1),
       "      DW_OP_piece size=1\n          ERROR : Type is not LOC nor REG\n"},
      {"cut operand", Bytes().U8(0x0A).U8(1),
       "      DW_OP_const2u constant=0\n          ERROR : Expression ends inside an operation\n"},
  };
  for (const Case& c : cases) {
    std::string log;
    // The error flag is not looked at, since the table mixes good and refused expressions; the log
    // text is what is compared.
    t.Eval(c.ops, 0x0F00, &log);
    EXPECT_EQ(StepLines(log), c.log) << c.name;
  }
  // The binary operations: A = 12 below B = 10.
  struct Binary {
    uint8_t code;
    const char* name;
    // Operations on signed values (div, mod, shra) print decimal operands; the others print
    // hexadecimal, with shift counts still in decimal. So 12 << 10 reads "0xC << 10 => 0x3000".
    const char* detail;
  } binaries[] = {
      {0x1A, "and", "0xC & 0xA => 0x8"},    {0x21, "or", "0xC | 0xA => 0xE"},
      {0x27, "xor", "0xC ^ 0xA => 0x6"},    {0x22, "plus", "0xC + 0xA => 0x16"},
      {0x1C, "minus", "0xC - 0xA => 0x2"},  {0x1E, "mul", "0xC * 0xA => 0x78"},
      {0x1B, "div", "12 / 10 => 1"},        {0x1D, "mod", "12 % 10 => 2"},
      {0x24, "shl", "0xC << 10 => 0x3000"}, {0x25, "shr", "0xC >> 10 => 0x0"},
      {0x26, "shra", "12 >> 10 => 0"},      {0x29, "eq", "0xC == 0xA => 0"},
      {0x2E, "ne", "0xC != 0xA => 1"},      {0x2D, "lt", "0xC < 0xA => 0"},
      {0x2C, "le", "0xC <= 0xA => 0"},      {0x2B, "gt", "0xC > 0xA => 1"},
      {0x2A, "ge", "0xC >= 0xA => 1"},
  };
  for (const Binary& b : binaries) {
    std::string log;
    t.Eval(Lits({12, 10}).U8(b.code), 0x0F00, &log);
    // The two literals appear first in every log, so the expected text is built from them and the
    // operation's name and detail.
    EXPECT_EQ(StepLines(log), std::string("      DW_OP_lit12\n      DW_OP_lit10\n      DW_OP_") +
                                  b.name + "\n          " + b.detail + "\n")
        << b.name;
  }
}

// Every kind of operand cut short by the end of the expression.
TEST(PdExpTest, AnOperandCutByTheEndIsAnError) {
  // The cuts differ by operand kind: fixed-size operands lack bytes, a LEB128 such as 0x80 ends
  // with its continuation bit set, and bregx and bit_piece have their first operand but not the
  // second. Operations that need stack entries get literals first, so the cut is what fails and
  // not an underflow.
  LocationTree t;
  struct Case {
    const char* name;
    Bytes ops;
    // The opcode the trace must name: that of the cut operation, not of the ones run before it.
    uint8_t code;
  } cases[] = {
      {"addr", Bytes().U8(0x03).U16(0x100), 0x03},
      {"const1u", Bytes().U8(0x08), 0x08},
      {"const4s", Bytes().U8(0x0D).U16(1), 0x0D},
      {"const8u", Bytes().U8(0x0E).U32(1), 0x0E},
      {"constu", Bytes().U8(0x10).U8(0x80), 0x10},
      {"consts", Bytes().U8(0x11), 0x11},
      {"pick", Lits({1}).U8(0x15), 0x15},
      {"plus_uconst", Lits({1}).U8(0x23).U8(0xFF), 0x23},
      {"skip", Bytes().U8(0x2F).U8(1), 0x2F},
      {"bra", Lits({1}).U8(0x28).U8(1), 0x28},
      {"breg", Bytes().U8(0x71), 0x71},
      {"regx", Bytes().U8(0x90), 0x90},
      {"fbreg", Bytes().U8(0x91).U8(0x80), 0x91},
      {"bregx", Bytes().U8(0x92).Uleb(3), 0x92},
      {"piece", Bytes().U8(0x51).U8(0x93), 0x93},
      {"bit_piece", Bytes().U8(0x51).U8(0x9D).Uleb(8), 0x9D},
      {"deref_size", Lits({1}).U8(0x94), 0x94},
      {"xderef_size", Lits({1, 2}).U8(0x95), 0x95},
      {"call2", Bytes().U8(0x98).U8(1), 0x98},
      {"call4", Bytes().U8(0x99).U16(1), 0x99},
      {"call_ref", Bytes().U8(0x9A).U8(1), 0x9A},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so each case has to produce its own trace line.
    TraceLog traces;
    std::string log;
    CExp exp = t.Eval(c.ops, 0x0F00, &log);
    EXPECT_TRUE(exp.bError) << c.name;
    EXPECT_TRUE(traces.Has(PdFormat("ExpOpr : operation 0x%02X runs past its expression.", c.code)))
        << c.name;
    // The error has to be the last thing logged: no stack dump and no further operation may follow
    // it.
    EXPECT_TRUE(log.ends_with("          ERROR : Expression ends inside an operation\n"))
        << c.name << log;
  }
}

}  // namespace
