// The debugging information on the live target: the entry tree and the
// unwinder reach memory and registers through the target I/O object, and the
// tree follows the frame the target stopped in (or the one the STACK window
// shows). One module-level provider of each kind; PdBindTarget installs them
// as the program's tree and unwinder.
#pragma once

#include <cstdint>
#include <functional>

#include "debugger/program/dwarf/pd_frm.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/target/cio.h"

class IoHost;

// The code window's row of an address: its source file and row; false when
// the address has none.
using PdLineFinder = std::function<bool(uint32_t address, int& file, int32_t& row)>;

class CZemPdVar : public CPdVar {
 public:
  bool SetRegister(uint32_t index, uint32_t value) override;
  bool ReadMemory(void* destination, uint32_t address, uint32_t count) override;
  bool WriteMemory(const void* source, uint32_t address, uint32_t count) override;
  // 16-bit function pointers point at far-jump entries: one maps to the
  // function it jumps to.
  uint32_t MapAddress(uint32_t address) override;
};

class CZemPdFrm : public CPdFrm {
 public:
  int ReadMemory(void* destination, uint32_t address, uint32_t length) override;
};

// Makes the providers the program's tree and unwinder, working on `io`,
// broadcasting through `host`; null `io` puts the plain ones back.
void PdBindTarget(CIo* io, IoHost* host, PdLineFinder findLine);
CZemPdVar& TheZemPdVar();

// One unwind step of a register block: the caller's PC and registers, the
// canonical frame address in the block's word at byte 48, and the start of
// the function the block was in. False leaves the block as it was.
bool PdUnwindFrame(DtIodReg& block, uint32_t& functionStart);
// The tree's view of the frame after each event (stopped, reset, show in
// code with a register block as value).
void PdOnNotify(uint32_t event, intptr_t value);
