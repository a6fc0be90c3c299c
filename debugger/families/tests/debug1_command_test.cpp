// R, PORT and HBP against the recording target.
#include <algorithm>
#include <string>
#include <vector>

#include "debugger/families/tests/family_fixture.h"
#include "platform/strformat.h"

namespace {

// Every register starts with a value that tells its number, so a listing that mixes up two
// registers fails. R14 is replaced by a chosen PSW, and R15 keeps 100F, which the listing shows as
// SP.
class Debug1Test : public FamilyTest {
 protected:
  explicit Debug1Test(std::vector<ChipRecord> list = {TestChip()}) : FamilyTest(std::move(list)) {
    ::DtIodReg reg{};
    for (int i = 0; i < 16; ++i) reg.awR[i] = static_cast<uint16_t>(0x1000 + i);
    reg.awR[14] = 0x2C84;  // N=2 WS=1 IL=4 IE=1 OV=0 HC=0 CY=1 Z16=0 Z8=0
    reg.dwPC = 0x8124;
    // Two different bytes show which one is printed: the listing gives EXTIN=34, the low byte.
    reg.wExtIn = 0x1234;
    io->DtIodReg(&reg, CIo::kOpSet);
  }
  ::DtIodReg Reg() {
    ::DtIodReg reg{};
    io->DtIodReg(&reg, CIo::kOpGet);
    return reg;
  }
  ::DtIodTcn Tcn() {
    ::DtIodTcn tcn{};
    io->DtIodTcn(&tcn, CIo::kOpGet);
    return tcn;
  }
};

ChipRecord ChipWithoutR13() {
  ChipRecord chip = TestChip();
  // Bit n of the mask stands for Rn, so clearing bit 13 hides R13 alone.
  chip.wRegMask = static_cast<uint16_t>(chip.wRegMask & ~(1u << 13));
  return chip;
}

class Debug1NoR13Test : public Debug1Test {
 protected:
  Debug1NoR13Test() : Debug1Test({ChipWithoutR13()}) {}
};

TEST_F(Debug1Test, RegisterListing) {
  // The full listing below holds only for a chip whose mask has bits 0 to 14 set, so this is
  // checked first.
  ASSERT_EQ(io->CurrentChip().wRegMask & 0x7FFF, 0x7FFF) << "test chip shows R0-R13";
  EXPECT_EQ(Run("R"),
            "* PC=008124 SP=100F PSW=2C84\n"
            "* N=2 WS=1 IL=4 IE=1 S=0 PT=0 OV=0 HC=0 CY=1 Z16=0 Z8=0\n"
            "* R0=1000 R1=1001 R2=1002 R3=1003 R4=1004\n"
            "* R5=1005 R6=1006 R7=1007 R8=1008 R9=1009\n"
            "* R10=100A R11=100B R12=100C R13=100D\n"
            "* EXTIN=34\n");
}

TEST_F(Debug1Test, RegisterFieldsPrintAndAssign) {
  EXPECT_EQ(Run("R PC SP IL CY EXTIN"),
            "* PC=008124\n* SP=100F\n* IL=4\n* CY=1\n* EXTIN=34\n");
  // Printing several fields leaves the last one, EXTIN, as the command's value.
  EXPECT_EQ(CommandEnv().last_value, 0x34u);
  host.events.clear();
  Run("R R3=1234");
  EXPECT_EQ(Reg().awR[3], 0x1234);
  EXPECT_EQ(host.events, (std::vector<NotifyCode>{ZN_REGISTERS_CHANGED}));
  host.events.clear();
  Run("R PC=8200 IL=7 Z8=3");
  EXPECT_EQ(Reg().dwPC, 0x8200u);
  // From 2C84, IL=7 fills bits 10 to 8 and gives 2F84. Z8=3 keeps only its lowest bit, which gives
  // 2F85.
  EXPECT_EQ(Reg().awR[14], 0x2F85);  // IL cut to three bits, Z8 to one
  // Setting the PC also asks for the address to be shown, which the assignment to R3 above did not
  // do.
  EXPECT_EQ(host.events, (std::vector<NotifyCode>{ZN_REGISTERS_CHANGED, ZN_SHOW_ADDRESS}));
  // A refused token applies nothing of the line.
  std::string text = Run("R R4=1 BOGUS");
  EXPECT_NE(text.find("Code:21051"), std::string::npos) << text;
  EXPECT_NE(text.find("BOGUS"), std::string::npos);
  EXPECT_EQ(Reg().awR[4], 0x1004);
  EXPECT_EQ(LastErrorCode(Run("R PC=8201")), 21051);  // not an instruction address
}

TEST_F(Debug1NoR13Test, MaskedRegistersAreNeitherShownNorSet) {
  const std::string text = Run("R");
  EXPECT_EQ(text.find("R13="), std::string::npos) << text;
  EXPECT_NE(text.find("R12=100C"), std::string::npos) << text;
  EXPECT_EQ(LastErrorCode(Run("R R13=0")), 21051);
}

// While the target runs, the PC is still listed and the other registers appear as asterisks.
// Naming such a register is refused as a bad parameter, 21051, while PORT is refused as a whole
// with 21055.
TEST_F(Debug1Test, RunningTargetShowsOnlyWhatItCan) {
  io->SetRunStateTo(CIo::RUN);
  const std::string text = Run("R");
  EXPECT_TRUE(text.starts_with("* PC=008124 SP=**** PSW=****\n* N=* WS=* IL=*")) << text;
  EXPECT_NE(text.find(" R3=****"), std::string::npos) << text;
  EXPECT_EQ(LastErrorCode(Run("R R3=1")), 21051);
  EXPECT_EQ(LastErrorCode(Run("R SP")), 21051);
  EXPECT_EQ(LastErrorCode(Run("PORT")), 21055);
}

TEST_F(Debug1Test, PortRowsBitByBit) {
  const auto rows = chips.ChipSfrNames(io->CurrentChip());
  ASSERT_FALSE(rows.empty());
  const SfrNameRow& row = rows[0];
  const std::string all = Run("PORT");
  EXPECT_EQ(static_cast<size_t>(std::count(all.begin(), all.end(), '\n')), rows.size());
  host.events.clear();
  Run(std::string("PORT ") + row.name + "=A5");
  EXPECT_EQ(host.events, (std::vector<NotifyCode>{ZN_MEMORY_CHANGED}));
  uint8_t byte = 0;
  // The byte is read back from the target instead of assuming A5, so the expected row follows what
  // the memory really holds after the write.
  io->AccessMemory(CIo::kOpGet, &byte, row.address, 1);
  std::string bits;
  // Bits run from 7 down to 0, with a dot for each one outside the row's mask. A mask of F0 with
  // the byte A5 would give 1010 and four dots.
  for (int bit = 7; bit >= 0; --bit) {
    bits += (row.mask >> bit & 1) == 0 ? '.' : (byte >> bit & 1) ? '1' : '0';
  }
  EXPECT_EQ(Run(std::string("PORT ") + row.name),
            platform::StrPrintf("* %-8s=%sY\n", row.name, bits.c_str()));
  EXPECT_EQ(LastErrorCode(Run("PORT NOSUCHPORT")), 21051);
}

TEST_F(Debug1Test, HbpKeywordStates) {
  host.events.clear();
  EXPECT_EQ(Run("HBP TG0 READ ADDRESS:8100 DATA:1X0X00001111XXXX"), "");
  ::DtIodTcn tcn = Tcn();
  EXPECT_EQ(tcn.group[0].dwKind, 1u);
  EXPECT_EQ(tcn.group[0].dwAddress, 0x8100u);
  // An X clears its bit in both data and mask. 1X0X00001111XXXX therefore gives 80F0 as data and
  // AFF0 as mask.
  EXPECT_EQ(tcn.group[0].dwData & 0xFFFF, 0x80F0u);
  EXPECT_EQ(tcn.group[0].dwMask & 0xFFFF, 0xAFF0u);
  EXPECT_EQ(host.events, (std::vector<NotifyCode>{ZN_HBP_CHANGED}));

  struct Case {
    const char* line;
    const char* token;
  };
  // Each line breaks the keyword grammar at one token, and the report must name exactly that
  // token. READ, for instance, is accepted before ADDRESS but not after it.
  const Case refused[] = {
      {"HBP TG0 ADDRESS:8100 READ", "READ"},
      {"HBP CONDITION:2 LIST", "LIST"},
      {"HBP IGNORE", "IGNORE"},
      {"HBP TG1 ADDRESS:XYZ", "ADDRESS:XYZ"},
  };
  for (const Case& c : refused) {
    const std::string text = Run(c.line);
    EXPECT_EQ(LastErrorCode(text), 21051) << c.line;
    EXPECT_NE(text.find(std::string("Paramater : ") + c.token), std::string::npos) << text;
  }
  EXPECT_EQ(Tcn().group[0].dwKind, 1u);  // nothing of a refused line applied

  // Three keyword and state pairs share one line, with the middle one set differently, so a state
  // applied to the wrong exception shows up.
  Run("HBP OUTRANGE BREAK ODDADDRESS IGNORE UDINSTRUCTION BREAK");
  tcn = Tcn();
  EXPECT_EQ(tcn.bBreakOutOfRange, 1u);
  EXPECT_EQ(tcn.bBreakOddAddress, 0u);
  EXPECT_EQ(tcn.bBreakUndefined, 1u);
  host.events.clear();
  Run("HBP DISABLE");
  // The master switch reports ZN_HBP_WINDOW, while a change to a trigger above reports
  // ZN_HBP_CHANGED.
  EXPECT_EQ(host.events, (std::vector<NotifyCode>{ZN_HBP_WINDOW}));
}

TEST_F(Debug1Test, HbpList) {
  Run("HBP TG1 WRITE ADDRESS:7F10 DATA:1111000010101010");
  const std::string text = Run("HBP LIST");
  EXPECT_TRUE(text.starts_with("* Hardwere Triger  : Break\n* Condition Number : 1\n")) << text;
  EXPECT_NE(text.find("* TG0 : Disable\n"), std::string::npos) << text;
  // The 16 data bits are listed as two bytes, the high one at the odd address: 11110000 at 7F11
  // and 10101010 at 7F10.
  EXPECT_NE(text.find("* TG1 : Write:007F11=1111-0000/007F10=1010-1010\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("* Out-Of-Range Exception : IGNORE\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("* Break if WAIT asserted : IGNORE\n")) << text;
}

TEST_F(Debug1Test, TraceArmsAndClears) {
  host.events.clear();
  Run("TRACE STOP");
  EXPECT_EQ(io->GetTraceState(), CIo::TRC_STOP);
  Run("TRACE START");
  EXPECT_EQ(io->GetTraceState(), CIo::TRC_WAIT);
  ::DtIodTrcInfo trc{};
  // A valid trace is put in place first, so that TRACE CLEAR has something to reset.
  trc.bValid = 1;
  trc.dwWordCount = 4;
  io->SetTrace(trc);
  Run("TRACE CLEAR");
  EXPECT_EQ(io->Trace().bValid, 0u);
  // Three commands give three codes: STOP and START both send ZN_TRACE_STARTED, and only CLEAR
  // sends ZN_TRACE_CHANGED.
  EXPECT_EQ(host.events,
            (std::vector<NotifyCode>{ZN_TRACE_STARTED, ZN_TRACE_STARTED, ZN_TRACE_CHANGED}));
  EXPECT_EQ(LastErrorCode(Run("TRACE BACKWARDS")), 21051);
  io->SetRunStateTo(CIo::RUN);
  EXPECT_EQ(LastErrorCode(Run("TRACE CLEAR")), 21055);
}

TEST_F(Debug1Test, PreviousSetFollowsTheProgram) {
  // The set is written with the profile and read back from it.
  const std::string path = temp.File("hbp.zds");
  {
    // The writing profile lives only in this block and is closed before the file is opened again,
    // so the restore reads what reached the disk.
    CProfile out;
    out.Open(path, false, true);
    out.SelectApPrefix("sample.elf", "/work/sample", "1");
    context.default_profile = &out;
    Run("HBP CONDITION:2");
    Run("HBP TG0 READ ADDRESS:8100");
    ASSERT_TRUE(out.Close());
  }
  CProfile in;
  ASSERT_TRUE(in.Open(path, true, false));
  // The same prefix as in the writing block, since the stored set is looked up under the selected
  // program.
  in.SelectApPrefix("sample.elf", "/work/sample", "1");
  context.default_profile = &in;
  // Another program's settings, set behind the command's back.
  ::DtIodBcn other{1, 0, 3};
  io->DtIodBcn(&other, CIo::kOpSet);
  debug1->RestoreHbpSet(4);  // the same program again
  ::DtIodBcn bcn{};
  io->DtIodBcn(&bcn, CIo::kOpGet);
  // The condition is stored from 0, so CONDITION:2 comes back as 1.
  EXPECT_EQ(bcn.dwCondition, 1u);
  EXPECT_EQ(Tcn().group[0].dwAddress, 0x8100u);

  debug1->RestoreHbpSet(1);  // another program: the defaults
  io->DtIodBcn(&bcn, CIo::kOpGet);
  EXPECT_EQ(bcn.dwCondition, 0u);
  EXPECT_EQ(bcn.dwHardwareTrigger, 1u);
  EXPECT_EQ(Tcn().group[0].dwKind, 0u);
  // Points back to the fixture's profile before the local one is destroyed at the end of the test.
  context.default_profile = &profile.profile;
}

}  // namespace
