/*
 * Ties the variable tree and the unwinder to one live target, held in g_target. PdBindTarget comes
 * first: with no target bound, reads and writes fail and PdOnNotify does nothing. Each event then
 * passes through PdOnNotify, which records whether the target is stopped and, for a stop, a reset
 * or a shown frame, copies the registers into the tree and sets its frame base. Writes depend on
 * that recorded state and broadcast an event once they succeed.
 */
#include "debugger/program/dwarf/zem_pd.h"

#include <cstring>

#include "debugger/command/notify_codes.h"
#include "debugger/target/io_host.h"
#include "debugger/target/io_lock.h"

namespace {

// Differs from 0, which the tree gets when a caller was found but its frame address is not known.
constexpr uint32_t kNoFrame = 0xFFFFFFFF;

// The pointers are borrowed: they must stay valid until PdBindTarget replaces them.
struct Binding {
  CIo* io = nullptr;
  IoHost* host = nullptr;
  PdLineFinder findLine;
};
Binding g_target;

CZemPdFrm& TheZemPdFrm() {
  static CZemPdFrm frm;
  return frm;
}

// Has no run-state test, unlike the writes, so a running target can still be read.
bool ReadTarget(void* destination, uint32_t address, uint32_t count) {
  if (!g_target.io) return false;
  return g_target.io->AccessMemory(CIo::kOpGet, static_cast<uint8_t*>(destination), address,
                                   static_cast<int>(count)) == 1;
}

void Broadcast(NotifyCode event) {
  if (g_target.host) g_target.host->Broadcast(event, 0);
}

uint32_t Le32(const uint8_t* b) {
  return b[0] | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

}  // namespace

CZemPdVar& TheZemPdVar() {
  static CZemPdVar var;
  return var;
}

void PdBindTarget(CIo* io, IoHost* host, PdLineFinder findLine) {
  g_target = {io, host, std::move(findLine)};
  InstallPdVar(io ? &TheZemPdVar() : nullptr);
  InstallPdFrm(io ? &TheZemPdFrm() : nullptr);
}

bool CZemPdVar::SetRegister(uint32_t index, uint32_t value) {
  // The flag dates from the last event, so the run state is tested again under the lock below.
  if (!m_bTargetAccessible || !g_target.io || index >= 16) return false;
  CIo& io = *g_target.io;
  ::DtIodReg block{};
  // The set replaces the whole block, so the other registers must first be read to keep their
  // values.
  io.DtIodReg(&block, CIo::kOpGet);
  block.awR[index] = static_cast<uint16_t>(value);
  {
    // The run-state test and the replacement are one step.
    IoLockGuard guard(io.Lock);
    if (io.GetRunState() != CIo::BREAK || io.DtIodReg(&block, CIo::kOpSet) != 1) return false;
  }
  // The guard's scope has ended, so this call no longer holds the I/O lock while listeners are
  // told.
  Broadcast(ZN_REGISTERS_CHANGED);
  return true;
}

bool CZemPdVar::ReadMemory(void* destination, uint32_t address, uint32_t count) {
  return ReadTarget(destination, address, count);
}

bool CZemPdVar::WriteMemory(const void* source, uint32_t address, uint32_t count) {
  if (!m_bTargetAccessible || !g_target.io) return false;
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(source),
                             static_cast<const uint8_t*>(source) + count);
  if (g_target.io->AccessMemory(CIo::kOpSet, bytes.data(), address, static_cast<int>(count)) != 1)
    return false;
  // Code memory changed restarts the code rows.
  Broadcast(address < 0x8000 ? ZN_MEMORY_CHANGED : ZN_MEMORY_RELOADED);
  return true;
}

uint32_t CZemPdVar::MapAddress(uint32_t address) {
  // An entry is four bytes long, so 0xFFFC is the last start below 0x10000. The bytes 34 02 12 01
  // give 0x34 + 0x1200 + 0x10000 = 0x11234.
  if (address < 0x8000 || address > 0xFFFC) return address;
  const uint8_t* b = m_abImage.data() + address;
  return b[1] == 0x02 ? b[0] + (uint32_t{b[2]} << 8) + (uint32_t{b[3]} << 16) : address;
}

int CZemPdFrm::ReadMemory(void* destination, uint32_t address, uint32_t length) {
  return ReadTarget(destination, address, length) ? 1 : 0;
}

bool PdUnwindFrame(DtIodReg& block, uint32_t& functionStart) {
  PdFrmRegisters regs;
  regs.dwReturnWidth = 4;
  regs.dwRegisterWidth = 2;
  regs.dwSpRegister = 15;
  regs.dwPc = block.dwPC;
  for (int i = 0; i < 16; ++i) regs.adwReg[i] = block.awR[i];
  if (ThePdFrm().Unwind(regs)) {
    block.dwPC = regs.dwPc;
    for (int i = 0; i < 16; ++i) block.awR[i] = static_cast<uint16_t>(regs.adwReg[i]);
    block.dwSpare = regs.dwCfa;
    functionStart = regs.dwFunctionStart;
    return true;
  }
  // Code without frame information: the return address of a 4-byte call
  // on top of the stack.
  const uint32_t sp = block.awR[15];
  // A smaller SP would wrap around in sp - 4.
  if (sp < 4) return false;
  uint8_t word[4];
  if (!ThePdFrm().ReadMemory(word, sp - 4, 4)) return false;
  const uint32_t ret = Le32(word);
  // The call starts four bytes before the return address, so 0x8004 is the lowest one whose call
  // lies at 0x8000 or above.
  if (ret < 0x8004 || ret > 0xFFFFF) return false;
  uint8_t call[4];
  if (!ThePdFrm().ReadMemory(call, ret - 4, 4) || call[1] != 0x01) return false;
  const uint32_t target = call[0] + (uint32_t{call[2]} << 8) + (uint32_t{call[3]} << 16);
  int pcFile = 0, targetFile = 0;
  int32_t pcRow = 0, targetRow = 0;
  // The rows stand in for the unknown function bounds: a target at row 10 fits a PC at row 20 of
  // the same file, but one at row 30 does not.
  if (!g_target.findLine || !g_target.findLine(block.dwPC, pcFile, pcRow) ||
      !g_target.findLine(target, targetFile, targetRow) || pcFile != targetFile ||
      targetRow > pcRow)
    return false;
  // Only SP and PC are taken back; the other registers keep the called function's values.
  block.awR[15] = static_cast<uint16_t>(sp - 4);
  block.dwPC = ret;
  block.dwSpare = 0;
  functionStart = target;
  return true;
}

void PdOnNotify(uint32_t event, intptr_t value) {
  if (!g_target.io) return;
  CPdVar& tree = ThePdVar();
  CIo& io = *g_target.io;
  {
    IoLockGuard guard(io.Lock);
    tree.m_bTargetAccessible = io.GetRunState() == CIo::BREAK;
  }
  if (!tree.m_bTargetAccessible) tree.m_dwFrameBase = kNoFrame;
  ::DtIodReg block{};
  if (event == ZN_STOPPED || event == ZN_RESET) {
    io.DtIodReg(&block, CIo::kOpGet);
    // Kept as the reference by which a frame shown later is recognised as the innermost.
    tree.m_dwInnermostSp = block.awR[15];
    ::DtIodReg caller = block;
    uint32_t start = 0;
    // The unwind works on a copy, because the tree needs the stopped function's own registers and
    // only the frame address from the step.
    tree.m_dwFrameBase = PdUnwindFrame(caller, start) ? caller.dwSpare : block.awR[15];
  } else if (event == ZN_SHOW_IN_CODE && value) {
    std::memcpy(&block, reinterpret_cast<const void*>(value), sizeof block);
    tree.m_dwFrameBase = block.dwSpare;
  } else {
    // Other events refresh accessibility alone; scope and registers stay those of the last frame
    // followed.
    return;
  }
  tree.m_dwScopePc = block.dwPC;
  tree.m_bNow = block.awR[15] == tree.m_dwInnermostSp;
  for (int i = 0; i < 16; ++i) tree.m_adwRegister[i] = block.awR[i];
}
