// The state blocks of the target I/O object: current chip, option bytes,
// registers, break conditions, trigger conditions and the trace block, each
// behind one accessor with an operation code, and their profile form.
#include <algorithm>
#include <cstring>

#include "debugger/target/cio.h"

namespace {

// Holds the debugger's own copy of the target state and moves it between callers, the back end and
// the current profile. Each accessor takes the lock and then switches on its operation code; a set
// is refused unless the run state is BREAK. Setting registers, option bytes or conditions changes
// only the stored copy, while kOpApply is what pushes initial values, triggers or a trace start to
// the back end. Saving and loading use whatever m_pProfile points at, so SaveState and LoadState
// redirect them by swapping that pointer. The break block's condition number selects the record
// DtIodTcn gets and sets.
bool LoadBlock(CProfile* profile, const char* key, void* data, int size) {
  return profile != nullptr && profile->GetProfile(key, data, size) >= 0;
}

}  // namespace

// The result is 1 even without a profile or when the read fails, so callers cannot learn from it
// whether anything was loaded. Loaded values are not checked here; range checks are the caller's
// job.
int CIo::ProfileBlock(int operation, const char* key, void* data, int size) {
  if (m_pProfile == nullptr) return 1;
  if (operation == kOpSave) {
    m_pProfile->SetProfile(key, data, size);
  } else {
    m_pProfile->GetProfile(key, data, size);
  }
  return 1;
}

int CIo::DtIodCpu(int operation, int32_t* value, int flag) {
  IoLockGuard guard(Lock);
  switch (operation) {
    // With flag set and option O on, the answer is the last chip's index, not the selected one: 5
    // chips give 4, and m_nCpu stays as it was.
    case kOpGet:
      if (value == nullptr) return 0;
      *value = flag && m_bOptionO && ChipCount() > 0 ? ChipCount() - 1 : m_nCpu;
      return 1;
    case kOpSet:
      // An index outside the description would make every later access
      // read a record that is not there.
      if (m_runState != BREAK || value == nullptr || *value < 0 || *value >= ChipCount()) return 0;
      m_nCpu = *value;
      // The nested call takes Lock again on the same thread, so the lock has to be re-entrant.
      return DtIodCpu(kOpApply, nullptr, 0);
    case kOpApply: {
      // Each entry of the chip's initial-value list is a function code in
      // the high half and a sub-address in the low half.
      const ChipRecord& chip = CurrentChip();
      // A zero address ends the list early; a full list has no terminator and ends at
      // kMaxInitPairs.
      for (int i = 0; i < kMaxInitPairs && chip.adwInitAddr[i] != 0; ++i) {
        const uint32_t entry = chip.adwInitAddr[i];
        const uint16_t word = static_cast<uint16_t>(chip.adwInitValue[i]);
        // An entry of 0x000A0012 writes one word to function 10, sub-address 0x12.
        IoWriteRaw(&word, static_cast<int>(entry >> 16), static_cast<int>(entry & 0xFFFF), 1);
      }
      return 1;
    }
    case kOpSave:
      return ProfileBlock(operation, "DtIodCpu", &m_nCpu, sizeof m_nCpu);
    case kOpLoad:
      ProfileBlock(operation, "DtIodCpu", &m_nCpu, sizeof m_nCpu);
      // The index comes from a file and may not fit this chip list, so it is checked before
      // CurrentChip() uses it.
      if (m_nCpu < 0 || m_nCpu >= ChipCount()) m_nCpu = 0;
      return DtIodCpu(kOpApply, nullptr, 0);
    default:
      return 0;
  }
}

int CIo::DtIodOpt(int operation, int length, uint8_t* buffer) {
  IoLockGuard guard(Lock);
  // A negative length copies nothing and one that is too long is cut, both still returning 1. Save
  // and load ignore it and take the whole block.
  const size_t count = static_cast<size_t>(std::clamp(length, 0, kOptionBytes));
  switch (operation) {
    case kOpGet:
      if (buffer == nullptr) return 0;
      std::memcpy(buffer, m_opt.ab, count);
      return 1;
    case kOpSet:
      if (m_runState != BREAK || buffer == nullptr) return 0;
      std::memcpy(m_opt.ab, buffer, count);
      return 1;
    case kOpSave:
    case kOpLoad:
      return ProfileBlock(operation, "DtIodOpt", &m_opt, sizeof m_opt);
    default:
      return 0;
  }
}

int CIo::DtIodReg(::DtIodReg* block, int operation) {
  IoLockGuard guard(Lock);
  switch (operation) {
    case kOpGet:
      if (block == nullptr) return 0;
      *block = m_reg;
      if (m_runState == BREAK) {
        block->bNotReadable = 0;
      } else if (!FirstChip().bFlagR) {
        block->bNotReadable = 1;
      } else {
        // The back end says in the flag whether it could read them live.
        IoReadRegisters(block);
      }
      if (block->bNotReadable) m_bValueNotCurrent = 1;
      // These two always come from the live state, replacing what m_reg held; SaveState puts the
      // stored ones back in its copy.
      block->dwRunState = m_runState;
      block->dwTraceState = m_traceState;
      return 1;
    case kOpSet:
      if (m_runState != BREAK || block == nullptr) return 0;
      m_reg = *block;
      return 1;
    case kOpClear:
      std::memset(m_reg.awR, 0, sizeof m_reg.awR);
      m_reg.dwPC = kRomStart;
      m_reg.wIrq = 0;
      return 1;
    case kOpSave:
    case kOpLoad:
      return ProfileBlock(operation, "DtIodReg", &m_reg, sizeof m_reg);
    default:
      return 0;
  }
}

int CIo::DtIodBcn(::DtIodBcn* block, int operation) {
  IoLockGuard guard(Lock);
  constexpr uint32_t kLastCondition = kTriggerConditions - 1;
  switch (operation) {
    case kOpGet:
      if (block == nullptr) return 0;
      *block = m_bcn;
      return 1;
    case kOpSet:
      if (m_runState != BREAK || block == nullptr) return 0;
      // The limit is applied to the caller's block too, so the caller sees the number that was
      // really stored.
      block->dwCondition = std::min(block->dwCondition, kLastCondition);
      m_bcn = *block;
      return 1;
    case kOpSave:
      return ProfileBlock(operation, "DtIodBcn", &m_bcn, sizeof m_bcn);
    case kOpLoad:
      ProfileBlock(operation, "DtIodBcn", &m_bcn, sizeof m_bcn);
      // The condition number picks a trigger record: keep it in range.
      m_bcn.dwCondition = std::min(m_bcn.dwCondition, kLastCondition);
      return 1;
    default:
      return 0;
  }
}

// Get and set touch only the selected record, so the condition must be chosen through DtIodBcn
// first. Apply, save and load work on the whole array.
int CIo::DtIodTcn(::DtIodTcn* record, int operation) {
  IoLockGuard guard(Lock);
  ::DtIodTcn& current = m_tcn[std::min<uint32_t>(m_bcn.dwCondition, kTriggerConditions - 1)];
  switch (operation) {
    case kOpGet:
      if (record == nullptr) return 0;
      *record = current;
      return 1;
    case kOpSet:
      if (m_runState != BREAK || record == nullptr) return 0;
      current = *record;
      return 1;
    case kOpApply:
      IoSetTrigger(&m_bcn, m_tcn);
      return 1;
    case kOpSave:
    case kOpLoad:
      return ProfileBlock(operation, "DtIodTcn", m_tcn, sizeof m_tcn);
    default:
      return 0;
  }
}

int CIo::DtIodTrcInfo(int operation, uint32_t* value) {
  IoLockGuard guard(Lock);
  auto* saved = reinterpret_cast<uint8_t*>(&m_trc) + kTrcInfoSavedOffset;
  switch (operation) {
    case 0:
      if (value == nullptr) return 1;
      // The words are fetched only by TraceReadBack, so a running capture counts as empty.
      if (m_trc.bCapturing) {
        value[0] = 0;
        return 1;
      }
      if (!m_trcList.bValid) BuildTraceList();
      value[0] = m_trcList.dwCount;
      return 1;
    case kOpGet:
      // The caller passes two elements: the index in value[0], the word back in value[1].
      // Operation 0 must have built the list first.
      if (value == nullptr || !m_trcList.bValid || value[0] >= m_trcList.dwCount) return 0;
      // The mask wraps the index and needs a power-of-two ring: a start in the last slot puts
      // index 1 in slot 0.
      value[1] = m_trcList.adwRing[(m_trcList.dwStart + value[0]) & (kTraceListEntries - 1)];
      return 1;
    case kOpClear:
      if (m_runState != BREAK) return 0;
      IoTraceClear();
      m_trc = ::DtIodTrcInfo{};
      m_trcList.bValid = 0;
      m_traceState = TRC_WAIT;
      return 1;
    case 4:
      m_trcList.bValid = 0;
      m_pHost->Broadcast(ZN_TRACE_CHANGED, 0);
      return 1;
    // Unlike kOpClear, this works in any run state and notifies the host.
    case 5:
      IoTraceClear();
      m_trc = ::DtIodTrcInfo{};
      m_trcList.bValid = 0;
      m_traceState = TRC_WAIT;
      m_pHost->Broadcast(ZN_TRACE_CHANGED, 0);
      return 1;
    case kOpSave:
      return ProfileBlock(operation, "DtIodTrcInfo", saved, kTrcInfoSavedBytes);
    case kOpLoad: {
      // A file without a trace leaves the trace as it is.
      uint8_t bytes[kTrcInfoSavedBytes];
      if (!LoadBlock(m_pProfile, "DtIodTrcInfo", bytes, kTrcInfoSavedBytes)) return 1;
      // Only a slice of the block is in the file, so the rest is reset first to keep nothing of
      // the old trace. The assignment is in place, so saved still points into m_trc.
      m_trc = ::DtIodTrcInfo{};
      std::memcpy(saved, bytes, kTrcInfoSavedBytes);
      m_trc.dwWordCount = std::min<uint32_t>(m_trc.dwWordCount, kTraceWordsUsed);
      m_trcList.bValid = 0;
      m_pHost->Broadcast(ZN_TRACE_CHANGED, 0);
      return 1;
    }
    case kOpApply:
      TraceCaptureStart();
      return 1;
    case 9:
      TraceReadBack();
      return 1;
    case 20:
      TraceRestartAtPC();
      return 1;
    case 15:
      m_traceState = TRC_STOP;
      return 1;
    case 16:
      // Only a stopped trace is re-armed; a running one keeps its state.
      if (m_traceState == TRC_STOP) m_traceState = TRC_WAIT;
      return 1;
    default:
      return 1;
  }
}
