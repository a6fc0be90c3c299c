/*
 * Simulates a target in plain byte arrays, so that tests can compare what the I/O object asked for
 * with what arrived. A primitive that moves data first logs its call through Record, then copies
 * to or from the arrays. Two locks split the state: backEnd guards the call log and the simulated
 * target, while the inherited Lock guards the fields the setters change. The helpers further down
 * build chip records and join chips, host, profile and I/O object into one ready fixture.
 */
#include "debugger/target/tests/fake_io.h"

#include <cstring>

// Both patterns run through all 256 byte values before repeating, so a copy from a slightly wrong
// address shows. Data address 0x10 holds 16 * 7 + 1 = 0x71, window offset 0x10 holds 16 * 3 + 5 =
// 0x35.
FakeIo::FakeIo() {
  for (uint32_t i = 0; i < kDataSize; ++i) target[i] = static_cast<uint8_t>(i * 7 + 1);
  std::memset(targetAttr, 0, sizeof targetAttr);
  for (uint32_t i = 0; i < kXSize; ++i) xTarget[i] = static_cast<uint8_t>(i * 3 + 5);
}

// The thread must end while this class is still whole: after this body the log, arrays and backEnd
// are destroyed and virtual calls no longer reach the overrides.
FakeIo::~FakeIo() { StopPollThread(); }

// Takes and releases backEnd itself, which is why the primitives call it before they take that
// lock for their copy.
void FakeIo::Record(const char* name, uint32_t a, uint32_t b, uint32_t c) {
  IoLockGuard guard(backEnd);
  calls_.push_back({name, a, b, c});
}

// Returns a copy, so a test can walk the list while other threads go on logging.
std::vector<IoCall> FakeIo::Calls() {
  IoLockGuard guard(backEnd);
  return calls_;
}

std::vector<IoCall> FakeIo::CallsNamed(const std::string& name) {
  std::vector<IoCall> named;
  for (const IoCall& call : Calls()) {
    if (call.name == name) named.push_back(call);
  }
  return named;
}

void FakeIo::ClearCalls() {
  IoLockGuard guard(backEnd);
  calls_.clear();
}

void FakeIo::SetMemoryState(uint32_t state) {
  IoLockGuard guard(Lock);
  m_flash.dwMemoryState = state;
}

void FakeIo::SetRunState(uint32_t state) {
  IoLockGuard guard(Lock);
  m_runState = state;
}

// Lowest byte first: 0x11223344 is stored as 44 33 22 11.
void FakeIo::SetWatch(int group, uint32_t word) {
  IoLockGuard guard(Lock);
  for (int i = 0; i < 4; ++i) m_abWatch[group][i] = static_cast<uint8_t>(word >> (8 * i));
}

// Reads and clears under one lock, so a flag raised in between is not lost.
uint32_t FakeIo::TakeValueNotCurrent() {
  IoLockGuard guard(Lock);
  const uint32_t flag = m_bValueNotCurrent;
  m_bValueNotCurrent = 0;
  return flag;
}

void FakeIo::SetTrace(const ::DtIodTrcInfo& trc) {
  IoLockGuard guard(Lock);
  m_trc = trc;
}

void FakeIo::SetResetState(uint32_t mode, uint32_t armed) {
  IoLockGuard guard(Lock);
  m_resetMode = mode;
  m_bResetArmed = armed;
}

// Keeps just the first word of the buffer, or 0 when there are no words; the simulated target does
// not change.
void FakeIo::IoWriteRaw(const uint16_t* buffer, int function, int subAddress, int words) {
  Record("IoWriteRaw", static_cast<uint32_t>(function), static_cast<uint32_t>(subAddress),
         words > 0 ? buffer[0] : 0);
}

void FakeIo::IoResetEnable() { Record("IoResetEnable"); }
void FakeIo::IoResetDisable() { Record("IoResetDisable"); }

// Counted instead of logged, so port writes do not show up in Calls().
void FakeIo::IoWritePort(uint16_t) {
  IoLockGuard guard(backEnd);
  ++portWrites;
}

void FakeIo::IoReadRegisters(::DtIodReg* out) {
  Record("IoReadRegisters");
  IoLockGuard guard(backEnd);
  std::memcpy(out->awR, liveRegisters.awR, sizeof out->awR);
  out->dwPC = liveRegisters.dwPC;
  out->bNotReadable = liveRegisters.bNotReadable;
}

void FakeIo::IoReadMemory(uint8_t* data, uint8_t* attributes, uint32_t address, int length) {
  Record("IoReadMemory", address, static_cast<uint32_t>(length));
  IoLockGuard guard(backEnd);
  std::memcpy(data, target + address, length);
  std::memcpy(attributes, targetAttr + address, length);
}

void FakeIo::IoWriteMemory(const uint8_t* data, uint32_t address, int length) {
  Record("IoWriteMemory", address, static_cast<uint32_t>(length));
  IoLockGuard guard(backEnd);
  std::memcpy(target + address, data, length);
}

void FakeIo::IoReadXMemory(uint8_t* data, uint32_t offset, int length) {
  Record("IoReadXMemory", offset, static_cast<uint32_t>(length));
  IoLockGuard guard(backEnd);
  std::memcpy(data, xTarget + offset, length);
}

void FakeIo::IoWriteXMemory(const uint8_t* data, uint32_t offset, int length) {
  Record("IoWriteXMemory", offset, static_cast<uint32_t>(length));
  IoLockGuard guard(backEnd);
  std::memcpy(xTarget + offset, data, length);
}

// The condition is also the index of the record whose first group address is logged, so `records`
// must reach that far.
void FakeIo::IoSetTrigger(const ::DtIodBcn* bcn, const ::DtIodTcn* records) {
  Record("IoSetTrigger", bcn->dwCondition, records[bcn->dwCondition].group[0].dwAddress);
}

void FakeIo::IoTraceClear() { Record("IoTraceClear"); }

ScratchProfile::ScratchProfile() { profile.Open(folder_.File("scratch.ZPF"), true, false); }

// -1 tells a missing key from an empty value; Value() returns an empty vector for both.
int ScratchProfile::ValueSize(const std::string& key) const {
  const ProfileValue* value = profile.FindProfile(key, -0x7FFFFFFF);
  return value ? static_cast<int>(value->size()) : -1;
}

std::vector<uint8_t> ScratchProfile::Value(const std::string& key) const {
  const ProfileValue* value = profile.FindProfile(key, -0x7FFFFFFF);
  return value ? *value : std::vector<uint8_t>{};
}

ChipRecord TestChip() {
  ChipTables builtIn;
  builtIn.InstallBuiltIn();
  ChipRecord chip = builtIn.records[0];
  chip.nFlashType = 1;
  chip.dwN = 2;
  chip.adwInitValue[0] = 0x1234;
  chip.adwInitAddr[1] = 0x30002;
  chip.adwInitValue[1] = 0xABCDE;
  return chip;
}

ChipRecord TestChipWithWindow() {
  ChipRecord chip = TestChip();
  chip.dwXStart = 0xA0000;
  chip.dwXEnd = 0xAFFFF;
  chip.dwXSubStart = 0xA8000;
  chip.dwXSubEnd = 0xABFFF;
  return chip;
}

// `io` keeps pointers to the other members; being declared last, it is destroyed first.
FakeTarget::FakeTarget(std::vector<ChipRecord> chipList) : io(std::make_unique<FakeIo>()) {
  chips.InstallBuiltIn();  // for its register names
  chips.count = static_cast<int>(chipList.size());
  for (size_t i = 0; i < chipList.size(); ++i) chips.records[i] = chipList[i];
  io->SetChipTables(&chips);
  io->SetHost(&host);
  io->SetDefaultProfile(&defaultProfile.profile);
  io->SetMemoryState(2);
}
