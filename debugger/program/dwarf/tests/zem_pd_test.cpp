// The providers on a fake target: register and memory writes only while
// stopped, with their events; the far-jump map; the call heuristic of the
// unwinder; and the frame the tree follows after each event.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "debugger/command/notify_codes.h"
#include "debugger/program/dwarf/dwarf_info.h"
#include "debugger/program/dwarf/zem_pd.h"
#include "debugger/target/tests/fake_io.h"
#include "formats/elf32_reader.h"
#include "platform/file.h"

namespace {

struct Bound {
  Bound() {
    target.io->SetRunState(CIo::BREAK);
    PdBindTarget(target.io.get(), &target.host, [this](uint32_t a, int& file, int32_t& row) {
      auto it = rows.find(a);
      if (it == rows.end()) return false;
      file = it->second.first;
      row = it->second.second;
      return true;
    });
  }
  ~Bound() { PdBindTarget(nullptr, nullptr, {}); }
  void Registers(uint32_t pc, uint16_t sp) {
    ::DtIodReg block{};
    block.dwPC = pc;
    block.awR[15] = sp;
    block.awR[4] = 0x1111;
    ASSERT_EQ(target.io->DtIodReg(&block, CIo::kOpSet), 1);
  }
  void Write(uint32_t address, std::vector<uint8_t> bytes) {
    ASSERT_EQ(target.io->AccessMemory(CIo::kOpSet, bytes.data(), address,
                                      static_cast<int>(bytes.size())),
              1);
  }
  FakeTarget target;
  std::map<uint32_t, std::pair<int, int32_t>> rows;
};

TEST(ZemPdTest, AStopWithoutFrameInformationUnwindsThroughTheCall) {
  Bound b;
  // A call at 0x8100 to 0x8200 returns to 0x8104; the stop is at 0x8210.
  b.Write(0x8100, {0x00, 0x01, 0x82, 0x00});
  b.Write(0x3FC, {0x04, 0x81, 0x00, 0x00});
  b.rows[0x8210] = {0, 20};
  b.rows[0x8200] = {0, 10};
  b.Registers(0x8210, 0x400);
  PdOnNotify(ZN_STOPPED, 0);
  CPdVar& tree = ThePdVar();
  EXPECT_EQ(&tree, &TheZemPdVar());
  EXPECT_EQ(tree.m_dwFrameBase, 0u);  // the caller's frame address is unknown
  EXPECT_EQ(tree.m_dwScopePc, 0x8210u);
  EXPECT_EQ(tree.m_dwInnermostSp, 0x400u);
  EXPECT_EQ(tree.m_bNow, 1u);
  EXPECT_EQ(tree.m_adwRegister[4], 0x1111u);
  ::DtIodReg block{};
  block.dwPC = 0x8210;
  block.awR[15] = 0x400;
  uint32_t start = 0;
  ASSERT_TRUE(PdUnwindFrame(block, start));
  EXPECT_EQ(block.dwPC, 0x8104u);
  EXPECT_EQ(block.awR[15], 0x3FCu);
  EXPECT_EQ(start, 0x8200u);
  // Return addresses outside the code, a called function after the stop's
  // row, and another file all end the heuristic.
  for (std::vector<uint8_t> ret : {std::vector<uint8_t>{0x03, 0x80, 0, 0}, {0, 0, 0x10, 0}}) {
    b.Write(0x3FC, ret);
    ::DtIodReg copy{};
    copy.dwPC = 0x8210;
    copy.awR[15] = 0x400;
    EXPECT_FALSE(PdUnwindFrame(copy, start));
    EXPECT_EQ(copy.dwPC, 0x8210u);
  }
  b.Write(0x3FC, {0x04, 0x81, 0x00, 0x00});
  b.rows[0x8200] = {1, 10};
  block = {};
  block.dwPC = 0x8210;
  block.awR[15] = 0x400;
  EXPECT_FALSE(PdUnwindFrame(block, start));
  // A failed unwind leaves the frame base at the stop's SP.
  PdOnNotify(ZN_STOPPED, 0);
  EXPECT_EQ(tree.m_dwFrameBase, 0x400u);
}

TEST(ZemPdTest, WritesGoToTheTargetOnlyWhileItIsStopped) {
  Bound b;
  b.Registers(0x8000, 0x400);
  PdOnNotify(ZN_STOPPED, 0);
  CZemPdVar& tree = TheZemPdVar();
  ASSERT_TRUE(tree.SetRegister(4, 0xABCD));
  ::DtIodReg block{};
  b.target.io->DtIodReg(&block, CIo::kOpGet);
  EXPECT_EQ(block.awR[4], 0xABCD);
  const uint8_t value[2] = {0x12, 0x34};
  ASSERT_TRUE(tree.WriteMemory(value, 0x100, 2));
  ASSERT_TRUE(tree.WriteMemory(value, 0x8000, 2));
  EXPECT_EQ(b.target.host.events,
            (std::vector<NotifyCode>{ZN_REGISTERS_CHANGED, ZN_MEMORY_CHANGED, ZN_MEMORY_RELOADED}));
  uint8_t back[2] = {};
  ASSERT_TRUE(tree.ReadMemory(back, 0x100, 2));
  EXPECT_EQ(back[1], 0x34);
  // Once seen running: no writes, no frame; reads still work.
  b.target.io->SetRunState(CIo::RUN);
  PdOnNotify(ZN_MEMORY_CHANGED, 0);
  EXPECT_EQ(tree.m_dwFrameBase, 0xFFFFFFFFu);
  EXPECT_FALSE(tree.SetRegister(4, 1));
  EXPECT_FALSE(tree.WriteMemory(value, 0x100, 2));
  EXPECT_TRUE(tree.ReadMemory(back, 0x100, 2));
  // Accessible by the last event, but running by now: the register is refused.
  b.target.io->SetRunState(CIo::BREAK);
  PdOnNotify(ZN_MEMORY_CHANGED, 0);
  b.target.io->SetRunState(CIo::RUN);
  EXPECT_FALSE(tree.SetRegister(4, 2));
}

TEST(ZemPdTest, AnOuterFrameShownFromTheStackIsNotTheInnermost) {
  Bound b;
  b.Registers(0x8000, 0x400);
  PdOnNotify(ZN_STOPPED, 0);
  ::DtIodReg outer{};
  outer.dwPC = 0x8100;
  outer.awR[15] = 0x410;
  outer.dwSpare = 0x420;
  PdOnNotify(ZN_SHOW_IN_CODE, reinterpret_cast<intptr_t>(&outer));
  CPdVar& tree = ThePdVar();
  EXPECT_EQ(tree.m_dwScopePc, 0x8100u);
  EXPECT_EQ(tree.m_dwFrameBase, 0x420u);
  EXPECT_EQ(tree.m_bNow, 0u);
  outer.awR[15] = 0x400;
  PdOnNotify(ZN_SHOW_IN_CODE, reinterpret_cast<intptr_t>(&outer));
  EXPECT_EQ(tree.m_bNow, 1u);
}

TEST(ZemPdTest, FarJumpEntriesMapToTheirFunction) {
  Bound b;
  CZemPdVar& tree = TheZemPdVar();
  const uint8_t jump[4] = {0x34, 0x02, 0x12, 0x01};
  std::copy(jump, jump + 4, tree.m_abImage.begin() + 0x9000);
  std::copy(jump, jump + 4, tree.m_abImage.begin() + 0xFFFC);
  EXPECT_EQ(tree.MapAddress(0x9000), 0x11234u);
  EXPECT_EQ(tree.MapAddress(0xFFFC), 0x11234u);
  tree.m_abImage[0xFFFE] = 0x02;
  EXPECT_EQ(tree.MapAddress(0xFFFD), 0xFFFDu);
  EXPECT_EQ(tree.MapAddress(0x7FFC), 0x7FFCu);
  EXPECT_EQ(tree.MapAddress(0x9002), 0x9002u);
}

TEST(ZemPdTest, TheSampleRoutineUnwindsToItsCaller) {
  // The delivered sample program with its own frame information, stopped in
  // its routine as the simulator leaves the stack after CALLF: the return
  // address pushed low word first, SP four bytes higher.
  std::string file;
  ASSERT_TRUE(platform::ReadWholeFile(QENTRA_SAMPLE_PROGRAM, file));
  const std::vector<uint8_t> image(file.begin(), file.end());
  formats::Elf32Reader elf;
  ASSERT_TRUE(elf.Parse(image)) << elf.Error();
  std::vector<formats::Elf32SymbolEntry> symbols;
  ASSERT_TRUE(elf.ReadSymbols(symbols));
  uint32_t routine = 0, spare = 0;
  for (const formats::Elf32SymbolEntry& s : symbols) {
    if (s.name == "add_step") routine = s.symbol.value;
    if (s.name == "spare_label") spare = s.symbol.value;
  }
  ASSERT_NE(routine, 0u);
  // The caller's CALLF add_step: its 4-byte form names the target.
  const formats::Elf32Section* text = elf.FindSection(".text");
  ASSERT_NE(text, nullptr);
  const std::span<const uint8_t> code = elf.SectionData(*text);
  uint32_t call = 0;
  for (size_t i = 0; i + 4 <= code.size() && call == 0; i += 2) {
    if (code[i] == (routine & 0xFF) && code[i + 1] == 0x01 &&
        code[i + 2] == ((routine >> 8) & 0xFF) && code[i + 3] == (routine >> 16))
      call = text->header.addr + static_cast<uint32_t>(i);
  }
  ASSERT_NE(call, 0u);
  const uint32_t ret = call + 4;

  Bound b;
  std::string error;
  ASSERT_TRUE(LoadDwarfInfo(image, &error)) << error;
  constexpr uint16_t kCallerSp = 0x200;
  b.Write(kCallerSp, {static_cast<uint8_t>(ret), static_cast<uint8_t>(ret >> 8),
                      static_cast<uint8_t>(ret >> 16), static_cast<uint8_t>(ret >> 24)});
  for (uint32_t pc : {routine, routine + 2}) {  // at its first instruction and at RET
    ::DtIodReg block{};
    block.dwPC = pc;
    block.awR[15] = kCallerSp + 4;
    uint32_t start = 0;
    ASSERT_TRUE(PdUnwindFrame(block, start)) << std::hex << pc;
    EXPECT_EQ(block.dwPC, ret) << std::hex << pc;
    EXPECT_EQ(block.awR[15], kCallerSp) << std::hex << pc;
    EXPECT_EQ(block.dwSpare, kCallerSp) << std::hex << pc;  // the caller's frame
    EXPECT_EQ(start, routine) << std::hex << pc;
  }
  // Past the routine's end its frame information no longer applies.
  ::DtIodReg outside{};
  outside.dwPC = spare;
  outside.awR[15] = kCallerSp + 4;
  uint32_t start = 0;
  EXPECT_FALSE(PdUnwindFrame(outside, start));
  ClearDwarfInfo();
}

}  // namespace
