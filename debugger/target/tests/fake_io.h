// A recording back end for the target I/O object's tests: a small simulated
// target (data, attributes, external window) behind primitives that log
// every call, an in-memory profile and a host that records broadcasts.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "debugger/target/cio.h"
#include "testing/temp_folder.h"

struct IoCall {
  std::string name;
  uint32_t a = 0;
  uint32_t b = 0;
  uint32_t c = 0;
  bool operator==(const IoCall&) const = default;
};

class FakeIo : public CIo {
 public:
  FakeIo();
  ~FakeIo() override;

  // The back end's own lock, taken inside every primitive.
  IoLock backEnd;

  // The simulated target.
  uint8_t target[kDataSize];
  uint8_t targetAttr[kDataSize];
  uint8_t xTarget[kXSize];
  ::DtIodReg liveRegisters{};
  std::atomic<int> portWrites{0};

  std::vector<IoCall> Calls();
  std::vector<IoCall> CallsNamed(const std::string& name);
  void ClearCalls();

  // Test access to the object's state.
  void SetMemoryState(uint32_t state);
  void SetRunState(uint32_t state);
  void SetWatch(int group, uint32_t littleEndianWord);
  uint32_t TakeValueNotCurrent();
  const uint8_t* DataImage() const { return m_abData; }
  const uint8_t* RomImage() const { return m_abRom; }
  const uint8_t* FlashImage() const { return CIo::FlashImage(); }
  uint32_t BreaksInFlash() const { return m_flash.bBreaksInFlash; }
  uint32_t MemoryState() const { return m_flash.dwMemoryState; }
  uint32_t OptionO() const { return m_bOptionO; }
  uint32_t RamRandom() const { return m_bRamRandom; }
  uint32_t EmulationSpeed() const { return m_nEmulationSpeed; }
  void SetTrace(const ::DtIodTrcInfo& trc);
  ::DtIodTrcInfo Trace() const { return m_trc; }
  void SetResetState(uint32_t mode, uint32_t armed);
  void SetStepActive(uint32_t active) { m_step.bActive = active; }
  using CIo::ServiceCopyDataRequests;
  uint32_t RequestBits() const { return m_dwRequestBits; }
  void SetFlash(uint32_t noFlash, uint32_t programPresent) {
    m_flash.bNoFlash = noFlash;
    m_flash.bProgramPresent = programPresent;
  }

  void IoWriteRaw(const uint16_t* buffer, int function, int subAddress, int words) override;
  void IoResetEnable() override;
  void IoResetDisable() override;
  void IoWritePort(uint16_t value) override;
  void IoReadRegisters(::DtIodReg* out) override;
  void IoReadMemory(uint8_t* data, uint8_t* attributes, uint32_t address, int length) override;
  void IoWriteMemory(const uint8_t* data, uint32_t address, int length) override;
  void IoReadXMemory(uint8_t* data, uint32_t offset, int length) override;
  void IoWriteXMemory(const uint8_t* data, uint32_t offset, int length) override;
  void IoSetTrigger(const ::DtIodBcn* bcn, const ::DtIodTcn* records) override;
  void IoTraceClear() override;

 protected:
  void Record(const char* name, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0);

 private:
  std::vector<IoCall> calls_;
};

// A profile in memory: opened for loading on a file that is not there, so
// everything set can be read back, and never written.
class ScratchProfile {
 public:
  ScratchProfile();
  CProfile profile;
  // Size of the value stored under `key`, or -1.
  int ValueSize(const std::string& key) const;
  std::vector<uint8_t> Value(const std::string& key) const;

 private:
  testing_support::TempFolder folder_;
};

class RecordingHost : public IoHost {
 public:
  void Broadcast(NotifyCode event, intptr_t) override { events.push_back(event); }
  bool IsInstructionStart(uint32_t address) override {
    return isStart ? isStart(address) : (address >= kRomStart && address % 2 == 0);
  }
  // Answers the erase confirmation with `confirmErase` and counts the asks.
  bool ConfirmFlashErase() override {
    ++eraseConfirmations;
    return confirmErase;
  }
  void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
  struct CopyData {
    uintptr_t window;
    uint64_t kind;
    std::string bytes;
  };
  bool SendCopyData(uintptr_t window, uint64_t kind, std::string_view bytes) override {
    if (sendCopyData) return sendCopyData(window, kind, bytes);
    copyData.push_back({window, kind, std::string(bytes)});
    return true;
  }
  std::vector<CopyData> copyData;
  std::function<bool(uintptr_t, uint64_t, std::string_view)> sendCopyData;
  std::vector<NotifyCode> events;
  std::function<bool(uint32_t)> isStart;
  bool confirmErase = true;
  int eraseConfirmations = 0;
  std::vector<std::string> statusTexts;
};

// The built-in chip (RAM below 0x800, registers at 0x7F00-0x7FFF, 480 KB of
// ROM) with flash, two trigger groups and two initial values.
ChipRecord TestChip();
// The same with an external window 0xA0000-0xAFFFF whose RAM part is
// 0xA8000-0xABFFF.
ChipRecord TestChipWithWindow();

// A fake target on `chips` and the built-in register names, its memory
// state known, stopped.
struct FakeTarget {
  explicit FakeTarget(std::vector<ChipRecord> chipList = {TestChip()});
  ChipTables chips;
  RecordingHost host;
  ScratchProfile defaultProfile;
  std::unique_ptr<FakeIo> io;
};
