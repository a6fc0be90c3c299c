// The unwinder on hand-built ".debug_frame" tables for the Qentra core's
// registers (R15 the stack pointer, R16 the return-address column), and on
// the host compiler's tables.
#include "debugger/program/dwarf/pd_frm.h"

#include <gtest/gtest.h>

#include <random>

#include "debugger/command/console.h"
#include "debugger/core/isa/length_table.h"
#include "debugger/program/dwarf/tests/dwarf_fixtures.h"
#include "formats/elf32.h"

namespace {

constexpr uint32_t kRa = 16;

// DW_CFA_ instruction bytes.
Bytes& DefCfa(Bytes& b, uint32_t r, uint32_t n) { return b.U8(0x0C).Uleb(r).Uleb(n); }
Bytes& Offset(Bytes& b, uint32_t r, uint32_t n) { return b.U8(0x80 | r).Uleb(n); }
Bytes& Advance(Bytes& b, uint32_t d) { return b.U8(0x40 | d); }

// The standard CIE: CFA = R15 + 0, return address at CFA - 4 (data
// alignment -2), code alignment 1.
Bytes CieInsns() {
  Bytes b;
  DefCfa(b, 15, 0);
  Offset(b, kRa, 2);
  return b;
}

std::vector<uint8_t> ImageWithFrames(const std::string& frames, const std::string& code = "") {
  std::vector<TestSection> sections;
  sections.push_back({".text", code.empty() ? std::string(0x100, '\0') : code,
                      formats::SHT_PROGBITS, formats::SHF_ALLOC | formats::SHF_EXECINSTR, 0x8000});
  sections.push_back({".debug_frame", frames});
  return BuildElf(sections);
}

struct Unwinder {
  explicit Unwinder(const std::string& frames, const std::string& code = "")
      : image(ImageWithFrames(frames, code)) {
    loaded = frm.Load(image.data(), static_cast<uint32_t>(image.size()));
  }
  // One step from PC with R15 = 0x200 and R13 = 0x300.
  bool Step(uint32_t pc) {
    regs = PdFrmRegisters{};
    regs.dwPc = pc;
    regs.adwReg[15] = 0x200;
    regs.adwReg[13] = 0x300;
    regs.adwReg[14] = 0x1414;
    regs.pRuleText = &rules;
    rules.clear();
    return frm.Unwind(regs);
  }
  std::vector<uint8_t> image;
  MapMemoryFrm frm;
  bool loaded = false;
  PdFrmRegisters regs;
  std::string rules;
};

// A function at 0x8000-0x8020 whose rules change at 0x8002, 0x8004 and 0x8008.
std::string StandardFrames() {
  FrameSection f;
  const uint32_t cie = f.Cie(1, -2, kRa, CieInsns());
  Bytes fde;
  Advance(fde, 2);
  fde.U8(0x0E).Uleb(4);  // def_cfa_offset 4
  Offset(fde, 14, 3);    // R14 at CFA - 6
  Advance(fde, 2);
  fde.U8(0x0A);           // remember_state
  fde.U8(0x0D).Uleb(13);  // def_cfa_register R13
  Advance(fde, 4);
  fde.U8(0x0B);       // restore_state
  fde.U8(0xC0 | 14);  // restore R14
  f.Fde(cie, 0x8000, 0x20, fde);
  f.Fde(cie, 0x8040, 0x20, CieInsns());
  return f.Data();
}

TEST(PdFrmTest, RulesFollowTheInstructionsUpToThePc) {
  Unwinder u(StandardFrames());
  ASSERT_TRUE(u.loaded);
  struct Case {
    uint32_t pc;
    const char* cfa;
    const char* r14;
  } cases[] = {
      {0x8000, "CFA=R15+00", " R14=SAME  "},
      // The advance to 0x8002 passes PC 0x8001: what follows it is not run.
      {0x8001, "CFA=R15+00", " R14=SAME  "},
      // An advance to exactly the PC goes on.
      {0x8002, "CFA=R15+04", " R14=[F-06]"},
      {0x8004, "CFA=R13+04", " R14=[F-06]"},
      {0x8007, "CFA=R13+04", " R14=[F-06]"},
      {0x8008, "CFA=R15+04", " R14=SAME  "},
      {0x801F, "CFA=R15+04", " R14=SAME  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pc);
    // The rule listing is filled before the saved values are read.
    u.frm.memory.clear();
    EXPECT_FALSE(u.Step(c.pc));
    EXPECT_EQ(u.rules.rfind(c.cfa, 0), 0u) << u.rules;
    EXPECT_NE(u.rules.find(c.r14), std::string::npos) << u.rules;
    EXPECT_NE(u.rules.find(" R16=[F-04]"), std::string::npos) << u.rules;
  }
}

TEST(PdFrmTest, UnwindReadsTheSavedValuesAndGivesTheCaller) {
  Unwinder u(StandardFrames());
  // At 0x8002: CFA = 0x204, return address (4 bytes) at 0x200, R14 (2 bytes) at 0x1FE.
  u.frm.Put32(0x200, 0x00012346);
  u.frm.Put16(0x1FE, 0xBEEF);
  u.frm.memory[0x1FD] = 0x77;  // only the register width is read
  ASSERT_TRUE(u.Step(0x8002));
  EXPECT_EQ(u.regs.dwPc, 0x12346u);
  EXPECT_EQ(u.regs.adwReg[14], 0xBEEFu);
  EXPECT_EQ(u.regs.dwCfa, 0x204u);
  EXPECT_EQ(u.regs.dwFunctionStart, 0x8000u);
  // SP has no rule: it becomes the address of the saved return address.
  EXPECT_EQ(u.regs.adwReg[15], 0x200u);
  EXPECT_EQ(u.regs.adwReg[13], 0x300u);

  TraceLog log;
  u.frm.memory.clear();
  EXPECT_FALSE(u.Step(0x8002));
  // Registers are restored in number order: R14 is read first.
  EXPECT_TRUE(log.Has("RestoreRegs : Fail to read MEM[0x000001FE]"));
}

TEST(PdFrmTest, OnlyAPcInsideAnFdeFindsIt) {
  Unwinder u(StandardFrames());
  u.frm.Put32(0x1FC, 0x9000);
  u.frm.Put32(0x200, 0x9000);
  EXPECT_TRUE(u.Step(0x8000));
  EXPECT_FALSE(u.Step(0x8020));  // the FDE's end
  EXPECT_FALSE(u.Step(0x8030));  // between two FDEs
  EXPECT_FALSE(u.Step(0x7FFF));
  EXPECT_TRUE(u.Step(0x8040));
  EXPECT_EQ(u.regs.dwFunctionStart, 0x8040u);
  EXPECT_FALSE(u.Step(0x8060));
}

TEST(PdFrmTest, OverlappingFdesResolveToTheFirstInTheSection) {
  // Random tables of overlapping, nested, empty and repeated ranges, probed
  // at every address against a scan of the FDEs in section order.
  std::mt19937 random(7);
  for (int table = 0; table < 200; ++table) {
    FrameSection f;
    const uint32_t cie = f.Cie(1, -2, kRa, CieInsns());
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    const int count = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      const uint32_t location = 0x8000 + 2 * (random() % 0x80);
      const uint32_t range = 2 * (random() % 0x20);
      ranges.emplace_back(location, range);
      f.Fde(cie, location, range, Bytes());
    }
    Unwinder u(f.Data());
    ASSERT_TRUE(u.loaded);
    u.frm.Put32(0x1FC, 0x9000);
    for (uint32_t pc = 0x7FF0; pc < 0x8150; ++pc) {
      const auto first = std::find_if(ranges.begin(), ranges.end(), [&](const auto& r) {
        return pc >= r.first && pc < r.first + r.second;
      });
      SCOPED_TRACE(testing::Message() << "table " << table << " pc " << std::hex << pc);
      ASSERT_EQ(u.Step(pc), first != ranges.end());
      if (first != ranges.end()) {
        ASSERT_EQ(u.regs.dwFunctionStart, first->first);
      }
    }
  }
}

std::string OneFde(const Bytes& fde, uint32_t ra = kRa, const std::string& augmentation = "") {
  FrameSection f;
  const uint32_t cie = f.Cie(2, -2, ra, CieInsns(), augmentation);
  f.Fde(cie, 0x8000, 0x40, fde);
  return f.Data();
}

// The rule listing at 0x8010 after one FDE's instructions.
std::string RulesAfter(const Bytes& fde) {
  Unwinder u(OneFde(fde));
  EXPECT_TRUE(u.loaded);
  u.Step(0x8010);
  return u.rules;
}

TEST(PdFrmTest, EveryRuleInstructionSetsItsRule) {
  struct Case {
    const char* name;
    Bytes insns;
    const char* expected;
  };
  std::vector<Case> cases = {
      {"def_cfa is unscaled", Bytes().U8(0x0C).Uleb(14).Uleb(6), "CFA=R14+06"},
      {"def_cfa_sf is scaled", Bytes().U8(0x12).Uleb(14).Sleb(3), "CFA=R14-06"},
      {"def_cfa_offset_sf is scaled", Bytes().U8(0x13).Sleb(-2), "CFA=R15+04"},
      {"offset_extended", Bytes().U8(0x05).Uleb(3).Uleb(5), " R03=[F-10]"},
      {"offset_extended_sf", Bytes().U8(0x11).Uleb(3).Sleb(-5), " R03=[F+10]"},
      {"val_offset", Bytes().U8(0x14).Uleb(4).Uleb(1), " R04=F-02  "},
      {"val_offset_sf", Bytes().U8(0x15).Uleb(4).Sleb(-1), " R04=F+02  "},
      {"register", Bytes().U8(0x09).Uleb(5).Uleb(21), " R05=Reg21 "},
      {"undefined", Bytes().U8(0x07).Uleb(6), " R06=UNDEF "},
      {"same_value after offset", Bytes().U8(0x87).Uleb(1).U8(0x08).Uleb(7), " R07=SAME  "},
      {"restore_extended takes the CIE's rule", Bytes().U8(0x05).Uleb(16).Uleb(9).U8(0x06).Uleb(16),
       " R16=[F-04]"},
      {"GNU_negative_offset_extended", Bytes().U8(0x2F).Uleb(8).Uleb(3), " R08=[F+06]"},
      {"GNU_args_size is read and ignored", Bytes().U8(0x2E).Uleb(300).U8(0x88).Uleb(1),
       " R08=[F-02]"},
      {"nop", Bytes().U8(0x00).U8(0x00).U8(0x89).Uleb(1), " R09=[F-02]"},
      // Code alignment 2: the advances below stay at or before 0x8010 ...
      {"advance_loc1", Bytes().U8(0x02).U8(8).U8(0x8A).Uleb(1), " R10=[F-02]"},
      {"advance_loc2", Bytes().U8(0x03).U16(8).U8(0x8A).Uleb(1), " R10=[F-02]"},
      {"advance_loc4", Bytes().U8(0x04).U32(8).U8(0x8A).Uleb(1), " R10=[F-02]"},
      {"set_loc", Bytes().U8(0x01).U32(0x8010).U8(0x8A).Uleb(1), " R10=[F-02]"},
      // ... and these pass it, so the rule after them is not set.
      {"advance_loc1 past the PC", Bytes().U8(0x02).U8(9).U8(0x8A).Uleb(1), " R10=SAME  "},
      {"set_loc past the PC", Bytes().U8(0x01).U32(0x8011).U8(0x8A).Uleb(1), " R10=SAME  "},
  };
  for (const Case& c : cases) {
    EXPECT_NE(RulesAfter(c.insns).find(c.expected), std::string::npos)
        << c.name << ": " << RulesAfter(c.insns);
  }
}

TEST(PdFrmTest, RefusedInstructionsFailTheUnwindWithTheirMessage) {
  struct Case {
    Bytes insns;
    const char* message;
  };
  std::vector<Case> cases = {
      {Bytes().U8(0x0F).U8(1).U8(0x9F), "DW_CFA_def_cfa_expression : NOT SUPPORTED"},
      {Bytes().U8(0x10).Uleb(1).U8(0), "DW_CFA_expression : NOT SUPPORTED"},
      {Bytes().U8(0x16).Uleb(1).U8(0), "DW_CFA_val_expression : NOT SUPPORTED"},
      {Bytes().U8(0x2D), "DW_CFA_GNU_window_save not implemented"},
      {Bytes().U8(0x3F), "ExecInst : DW_CFA_unknown(3F)"},
      {Bytes().U8(0x80 | 22).Uleb(1), "ExecInst : dReg >= MAX_FRM_REGISTER."},
      {Bytes().U8(0x09).Uleb(1).Uleb(22), "ExecInst : dReg >= MAX_FRM_REGISTER."},
      {Bytes().U8(0x0C).Uleb(22).Uleb(0), "ExecInst : dReg >= MAX_FRM_REGISTER."},
      {Bytes().U8(0x0B), "ExecInst : Rule Stack underflow."},
      // An operand cut by the entry's end.
      {Bytes().U8(0x04).U16(1), "ExecInst : instruction at 0x"},
  };
  for (const Case& c : cases) {
    Unwinder u(OneFde(c.insns));
    ASSERT_TRUE(u.loaded);
    u.frm.Put32(0x1FC, 0x9000);
    TraceLog log;
    EXPECT_FALSE(u.Step(0x8010)) << c.message;
    EXPECT_TRUE(log.Has(c.message)) << c.message;
  }
}

TEST(PdFrmTest, NineRememberedStatesFitTheTenthOverflows) {
  for (int depth : {9, 10}) {
    Bytes insns;
    for (int i = 0; i < depth; ++i) insns.U8(0x0A);
    for (int i = 0; i < depth; ++i) insns.U8(0x0B);
    Unwinder u(OneFde(insns));
    u.frm.Put32(0x1FC, 0x9000);
    TraceLog log;
    EXPECT_EQ(u.Step(0x8010), depth == 9) << depth;
    EXPECT_EQ(log.Has("ExecInst : Rule Stack overflow."), depth == 10);
  }
}

TEST(PdFrmTest, AReturnColumnBeyondTheRegistersFailsEveryUnwind) {
  Unwinder u(OneFde(Bytes(), 22));
  ASSERT_TRUE(u.loaded);
  TraceLog log;
  EXPECT_FALSE(u.Step(0x8000));
  EXPECT_TRUE(log.Has("Return address register > MAX_FRM_REGISTER"));
}

TEST(PdFrmTest, WithoutRulesForSpAndTheReturnAddressSpCannotBeRestored) {
  FrameSection f;
  Bytes cie;
  DefCfa(cie, 15, 0);
  f.Fde(f.Cie(1, -2, kRa, cie), 0x8000, 0x10, Bytes());
  Unwinder u(f.Data());
  TraceLog log;
  EXPECT_FALSE(u.Step(0x8000));
  EXPECT_TRUE(log.Has("No rule to restore SP"));
}

TEST(PdFrmTest, AnSpRuleWinsOverTheReturnAddressSlot) {
  Bytes fde;
  fde.U8(0x14).Uleb(15).Uleb(0);  // SP = CFA
  Unwinder u(OneFde(fde));
  u.frm.Put32(0x1FC, 0x9000);
  ASSERT_TRUE(u.Step(0x8010));
  EXPECT_EQ(u.regs.adwReg[15], 0x200u);
  EXPECT_EQ(u.regs.dwPc, 0x9000u);
}

TEST(PdFrmTest, DataCarryingAugmentationsAreRefused) {
  Unwinder plain(OneFde(Bytes(), kRa, "plain"));
  plain.frm.Put32(0x1FC, 0x9000);
  EXPECT_TRUE(plain.Step(0x8010));
  Unwinder z(OneFde(Bytes(), kRa, "zR"));
  ASSERT_TRUE(z.loaded);
  z.frm.Put32(0x1FC, 0x9000);
  TraceLog log;
  EXPECT_FALSE(z.Step(0x8010));
  EXPECT_TRUE(log.Has("augmentation \"zR\" NOT SUPPORTED"));
}

uint16_t FirstWordOfLength4() {
  for (uint32_t w = 0; w <= 0xFFFF; ++w)
    if (isa::LengthOfFirstWord(static_cast<uint16_t>(w)) == 4) return static_cast<uint16_t>(w);
  return 0;
}

std::string Code(const std::vector<uint16_t>& words) {
  Bytes b;
  for (uint16_t w : words) b.U16(w);
  while (b.Size() < 0x100) b.U16(0);
  return b.Data();
}

TEST(PdFrmTest, AnIretFunctionReadsItsReturnAddressOneWordLower) {
  ASSERT_EQ(isa::LengthOfFirstWord(0x0002), 2u);
  const uint16_t four = FirstWordOfLength4();
  ASSERT_NE(four, 0);
  FrameSection f;
  const uint32_t cie = f.Cie(1, -2, kRa, CieInsns());
  const uint32_t handler = f.Fde(cie, 0x8000, 0x08, Bytes());
  f.Fde(cie, 0x8010, 0x08, Bytes());  // 0x0002 only as a second word
  // 0x8000: a 4-byte instruction, then IRET; 0x8010: a 4-byte instruction
  // whose second word is 0x0002.
  std::vector<uint16_t> words(0x80, 0);
  words[0] = four;
  words[1] = 0x1234;
  words[2] = 0x0002;
  words[8] = four;
  words[9] = 0x0002;
  TraceLog log;
  Unwinder u(f.Data(), Code(words));
  ASSERT_TRUE(u.loaded);
  EXPECT_TRUE(log.Has("CheckIrqHandler : IRET found in 8000-8008"));
  EXPECT_EQ(u.frm.InterruptHandlers(), std::vector<uint32_t>{handler});

  u.frm.Put32(0x1FA, 0x8222);  // CFA - 4 - 2
  ASSERT_TRUE(u.Step(0x8004));
  EXPECT_EQ(u.regs.dwPc, 0x8222u);
  EXPECT_EQ(u.regs.adwReg[15], 0x1FAu);
  u.frm.memory.clear();
  u.frm.Put32(0x1FC, 0x8444);  // CFA - 4
  ASSERT_TRUE(u.Step(0x8010));
  EXPECT_EQ(u.regs.dwPc, 0x8444u);
  EXPECT_EQ(u.regs.adwReg[15], 0x1FCu);
}

TEST(PdFrmTest, AnFdeOutsideEveryCodeSectionIsNoHandler) {
  FrameSection f;
  f.Fde(f.Cie(1, -2, kRa, CieInsns()), 0x20000, 0x10, Bytes());
  TraceLog log;
  Unwinder u(f.Data());
  ASSERT_TRUE(u.loaded);
  EXPECT_TRUE(log.Has("CheckIrqHandler : Code section for 0x020000-0x020010 not found."));
  EXPECT_TRUE(u.frm.InterruptHandlers().empty());
}

TEST(PdFrmTest, LoadTakesNothingOrAFrameSection) {
  MapMemoryFrm frm;
  EXPECT_TRUE(frm.Load(nullptr, 0));
  EXPECT_FALSE(frm.Loaded());
  PdFrmRegisters regs;
  EXPECT_FALSE(frm.Unwind(regs));

  // A program without frame information loads with nothing to unwind; the
  // missing section is a level-0 trace, which the default level 3 hides.
  TraceLog log;
  std::vector<uint8_t> none = BuildElf({{".text", std::string(16, '\0'), formats::SHT_PROGBITS,
                                         formats::SHF_ALLOC | formats::SHF_EXECINSTR, 0x8000}});
  std::string error;
  for (int level : {3, 0}) {
    TheConsole().SetDebugLevel(level);
    log.Clear();
    EXPECT_TRUE(frm.Load(none.data(), static_cast<uint32_t>(none.size()), &error));
    EXPECT_EQ(log.Has("GetSection : WARNING! .debug_frame not found"), level == 0);
    // A good header is traced at the same level.
    EXPECT_EQ(log.Has("CheckElfHeader : e_entry=0x"), level == 0);
    EXPECT_EQ(log.Has("CheckElfHeader : e_flags=0x00000000"), level == 0);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_FALSE(frm.Loaded());
    EXPECT_FALSE(frm.Unwind(regs));
  }

  std::vector<uint8_t> good = ImageWithFrames(StandardFrames());
  ASSERT_TRUE(frm.Load(good.data(), static_cast<uint32_t>(good.size())));
  EXPECT_TRUE(log.Has("GetSection : .debug_frame 0x"));
  good[16] = 1;  // ET_REL: not a program
  EXPECT_FALSE(frm.Load(good.data(), static_cast<uint32_t>(good.size()), &error));
  EXPECT_FALSE(frm.Loaded());
  EXPECT_NE(error.find("CheckElfHeader"), std::string::npos) << error;
}

TEST(PdFrmTest, DamagedTablesFailTheLoadAndLeaveNothing) {
  struct Case {
    const char* name;
    std::string frames;
  };
  FrameSection good;
  const uint32_t fde = good.Fde(good.Cie(1, -2, kRa, CieInsns()), 0x8000, 0x10, Bytes());
  std::string longer = good.Data();
  longer[fde] = 0x7F;  // the FDE's length runs past the section
  std::string wrongCie = good.Data();
  wrongCie[fde + 4] = 0x04;  // its CIE pointer names no entry
  std::string wide = good.Data();
  wide.replace(fde, 4, std::string(4, '\xFF'));  // a 64-bit entry
  Bytes shortFde;
  shortFde.Raw(good.Data().substr(0, fde)).U32(8).U32(0).U32(0x8000);
  for (const Case& c : std::vector<Case>{{"length", longer},
                                         {"CIE pointer", wrongCie},
                                         {"64-bit", wide},
                                         {"short FDE", shortFde.Data() + std::string(8, '\0')}}) {
    std::vector<uint8_t> image = ImageWithFrames(c.frames);
    MapMemoryFrm frm;
    TraceLog log;
    std::string error;
    EXPECT_FALSE(frm.Load(image.data(), static_cast<uint32_t>(image.size()), &error)) << c.name;
    EXPECT_FALSE(frm.Loaded());
    EXPECT_NE(error.find(".debug_frame : "), std::string::npos) << c.name << ": " << error;
    EXPECT_TRUE(log.Has(".debug_frame : ")) << c.name;
  }
}

TEST(PdFrmTest, ATableCutAnywhereNeverReadsPastItsEnd) {
  std::vector<uint8_t> image = ImageWithFrames(StandardFrames());
  const uint32_t size = static_cast<uint32_t>(StandardFrames().size());
  for (uint32_t cut = 0; cut <= size; ++cut) {
    std::vector<uint8_t> cutImage = CutSection(image, ".debug_frame", cut);
    Unwinder u("");
    const bool ok = u.frm.Load(cutImage.data(), static_cast<uint32_t>(cutImage.size()));
    EXPECT_EQ(ok, u.frm.Loaded()) << cut;
    u.frm.Put32(0x1FC, 0x9000);
    u.frm.Put32(0x200, 0x9000);
    for (uint32_t pc = 0x8000; pc < 0x8060; pc += 3) u.Step(pc);
  }
}

#ifdef QENTRA_DWARF2_FIXTURE
// The host compiler's CIE: CFA = r4 + 4, return address (r8) at CFA - 4;
// its first function pushes r5 at 0x8000 and makes it the frame pointer at
// 0x8001.
TEST(PdFrmTest, TheHostCompilersTablesUnwind) {
  std::vector<uint8_t> image = ReadFileBytes(QENTRA_DWARF2_FIXTURE);
  MapMemoryFrm frm;
  ASSERT_TRUE(frm.Load(image.data(), static_cast<uint32_t>(image.size())));
  PdFrmRegisters regs;
  regs.dwReturnWidth = regs.dwRegisterWidth = 4;
  regs.dwSpRegister = 4;
  regs.dwPc = 0x8001;
  regs.adwReg[4] = 0x1000;
  frm.Put32(0x1004, 0x8123);  // CFA - 4
  frm.Put32(0x1000, 0x5555);  // CFA - 8
  std::string rules;
  regs.pRuleText = &rules;
  ASSERT_TRUE(frm.Unwind(regs));
  EXPECT_EQ(rules.rfind("CFA=R04+08", 0), 0u) << rules;
  EXPECT_EQ(regs.dwCfa, 0x1008u);
  EXPECT_EQ(regs.dwPc, 0x8123u);
  EXPECT_EQ(regs.adwReg[5], 0x5555u);
  EXPECT_EQ(regs.dwFunctionStart, 0x8000u);
}
#endif

}  // namespace
