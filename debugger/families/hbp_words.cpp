// HBP of CDebug1Command: the hardware trigger conditions, set through a
// keyword table with states, listed, and kept per program.
#include <cstring>
#include <iterator>
#include <string>

#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/executor.h"
#include "debugger/command/notify_codes.h"
#include "debugger/families/debug1_command.h"
#include "debugger/core/settings/profile.h"
#include "debugger/target/cio.h"
#include "debugger/target/io_host.h"
#include "platform/strformat.h"

namespace {

enum HbpAction : int {
  kActCondition,   // value: the condition number
  kActList,
  kActTrigger,     // value: hardware trigger 0 or 1
  kActClear,
  kActGroup,       // value: the group
  kActKind,        // value: the access kind
  kActAddress,
  kActData,
  kActNone,
  kActFlag,        // value: 0 ignore / 1 break; the state says which flag
};

// As a next state it closes the line: any further token is refused, so CONDITION, LIST and the
// opening DISABLE and BREAK stand alone.
constexpr int kEnd = -1;

struct HbpRow {
  const char* pattern;
  uint32_t states;  // bit per state that takes the row
  int next;
  int action;
  uint32_t value;
};

constexpr uint32_t S(int state) { return 1u << state; }

// The first row that lists the current state and fits the token is taken, so a word can mean two
// things: DISABLE sets the hardware trigger to 0 in state 0 but access kind 0 in state 5. TG0 READ
// ADDRESS:... walks 0, 5, 6, 7, and nothing leads back to a TG word, so a line sets up one group
// at most.
constexpr HbpRow kRows[] = {
    {"CONDITION:1", S(0), kEnd, kActCondition, 0},
    {"CONDITION:2", S(0), kEnd, kActCondition, 1},
    {"CONDITION:3", S(0), kEnd, kActCondition, 2},
    {"CONDITION:4", S(0), kEnd, kActCondition, 3},
    {"LIST", S(0), kEnd, kActList, 0},
    {"DISABLE", S(0), kEnd, kActTrigger, 0},
    {"BREAK", S(0), kEnd, kActTrigger, 1},
    {"CLEAR", S(0), 1, kActClear, 0},
    {"TG0", S(0) | S(1), 5, kActGroup, 0},
    {"TG1", S(0) | S(1), 5, kActGroup, 1},
    {"DISABLE", S(5), 6, kActKind, 0},
    {"READ", S(5), 6, kActKind, 1},
    {"WRITE", S(5), 6, kActKind, 2},
    {"READWRITE", S(5), 6, kActKind, 3},
    {"RW", S(5), 6, kActKind, 3},
    {"DMARD", S(5), 6, kActKind, 4},
    {"DMAREAD", S(5), 6, kActKind, 4},
    {"DMAWR", S(5), 6, kActKind, 5},
    {"DMAWRITE", S(5), 6, kActKind, 5},
    {"DMAREADWRITE", S(5), 6, kActKind, 6},
    {"DMARW", S(5), 6, kActKind, 6},
    {"ADDRESS:%V", S(5) | S(6) | S(7), 7, kActAddress, 0},
    {"ADDRESS#%V", S(5) | S(6) | S(7), 7, kActAddress, 0},
    {"DATA%k", S(5) | S(6) | S(7), 7, kActData, 0},
    {"OUTRANGE", S(0) | S(1), 8, kActNone, 0},
    {"ODDADDRESS", S(0) | S(1), 9, kActNone, 0},
    {"UDINSTRUCTION", S(0) | S(1), 10, kActNone, 0},
    {"WAIT", S(0) | S(1), 11, kActNone, 0},
    {"IGNORE", S(8) | S(9) | S(10) | S(11), 1, kActFlag, 0},
    {"BREAK", S(8) | S(9) | S(10) | S(11), 1, kActFlag, 1},
};

// Indexed by the access kind, values 0 to 6 of the kActKind rows; a new kind needs its text here.
const char* const kKindText[] = {"Disable", "Read:", "Write:", "RW:", "DMA-Read:", "DMA-Write:",
                                 "DMA-RW:"};

// Shows the low eight bits, highest first, with X where the mask bit is 0: data A5 with mask F0
// gives 1010-XXXX.
std::string ByteBits(uint32_t data, uint32_t mask) {
  std::string out;
  for (int bit = 7; bit >= 0; --bit) {
    out += (mask >> bit & 1) == 0 ? 'X' : (data >> bit & 1) ? '1' : '0';
    if (bit == 4) out += '-';
  }
  return out;
}

const char* FlagText(uint32_t flag) { return flag != 0 ? "BREAK" : "IGNORE"; }

struct HbpSet {
  ::DtIodBcn bcn;
  ::DtIodTcn tcn;
};
// The profile keeps these bytes as they lie in memory. A changed size stops the build, but swapped
// fields of equal size would pass unnoticed and misread sets already saved.
static_assert(sizeof(HbpSet) == 60);

}  // namespace

// Edits local copies of the target's settings token by token and sends them only once the whole
// line is accepted, so a wrong word late in the line leaves the target as it was.
int CDebug1Command::Hbp(CDialogCommand& command) {
  if (command.TokenCount() == 1) {
    ExecuteCommand("+window _hbp");
    return 1;
  }
  CIo& io = *m_ctx.io;
  ::DtIodBcn bcn{};
  ::DtIodTcn tcn{};
  io.DtIodBcn(&bcn, CIo::kOpGet);
  io.DtIodTcn(&tcn, CIo::kOpGet);
  const ::DtIodBcn bcnBefore = bcn;
  const ::DtIodTcn tcnBefore = tcn;

  int state = 0;
  int group = 0;
  bool list = false;
  for (int i = 1; i < command.TokenCount(); ++i) {
    const HbpRow* taken = nullptr;
    uint32_t value = 0;
    ValueMask data;
    // kEnd is negative and must not reach the shift in S.
    if (state != kEnd) {
      for (const HbpRow& row : kRows) {
        if ((row.states & S(state)) == 0) continue;
        const int next = row.action == kActAddress ? command.Match(i, row.pattern, &value)
                         : row.action == kActData  ? command.Match(i, row.pattern, &data)
                                                   : command.Match(i, row.pattern);
        // The pattern must take exactly token i: Match gives the index after it, or -1 when the
        // line is used up, which counts only if i was the last token.
        if (next == i + 1 || (next == -1 && i + 1 == command.TokenCount())) {
          taken = &row;
          break;
        }
      }
    }
    if (taken == nullptr) {
      command.SetParamError(i);
      return 0;
    }
    // The group stays as the last TG word set it; the kind, address and data rows can be reached
    // only through such a word.
    DtIodTrigger& trigger = tcn.group[group];
    switch (taken->action) {
      case kActCondition:
        bcn.dwCondition = taken->value;
        break;
      case kActList:
        list = true;
        break;
      case kActTrigger:
        bcn.dwHardwareTrigger = taken->value;
        break;
      case kActClear:
        // Empties the trigger groups and the four flags but not the condition number or hardware
        // trigger, which live in bcn. State 1 then lets new settings follow on the same line.
        tcn = ::DtIodTcn{};
        break;
      case kActGroup:
        group = static_cast<int>(taken->value);
        break;
      case kActKind:
        trigger.dwKind = taken->value;
        break;
      case kActAddress:
        trigger.dwAddress = value;
        break;
      case kActData:
        trigger.dwData = data.value;
        trigger.dwMask = data.mask;
        break;
      case kActFlag: {
        // In the order of states 8 to 11, which the previous word chose: WAIT leads to state 11,
        // so a BREAK after it sets flags[3], bBreakWait.
        uint32_t* flags[] = {&tcn.bBreakOutOfRange, &tcn.bBreakOddAddress, &tcn.bBreakUndefined,
                             &tcn.bBreakWait};
        *flags[state - 8] = taken->value;
        break;
      }
      default:
        break;
    }
    state = taken->next;
  }

  // The rows that touch bcn end the line, so one command changes bcn or tcn, never both. An
  // unchanged block is not sent, saved or broadcast.
  if (std::memcmp(&bcn, &bcnBefore, sizeof bcn) != 0) {
    io.DtIodBcn(&bcn, CIo::kOpSet);
    SaveHbpSet();
    if (m_ctx.host != nullptr) m_ctx.host->Broadcast(ZN_HBP_WINDOW, 0);
  }
  if (std::memcmp(&tcn, &tcnBefore, sizeof tcn) != 0) {
    // The store tests the run state under the target lock itself.
    io.DtIodTcn(&tcn, CIo::kOpSet);
    // Must follow the store, because SaveHbpSet reads the settings back from the target.
    SaveHbpSet();
    if (m_ctx.host != nullptr) m_ctx.host->Broadcast(ZN_HBP_CHANGED, 0);
  }
  if (list) PrintHbpList();
  return 1;
}

void CDebug1Command::PrintHbpList() {
  CIo& io = *m_ctx.io;
  ::DtIodBcn bcn{};
  ::DtIodTcn tcn{};
  io.DtIodBcn(&bcn, CIo::kOpGet);
  io.DtIodTcn(&tcn, CIo::kOpGet);
  std::string text = "* Hardwere Triger  : ";
  text += bcn.dwHardwareTrigger != 0 ? "Break\n" : "Disable\n";
  platform::StrAppendf(text, "* Condition Number : %d\n", static_cast<int>(bcn.dwCondition + 1));
  const uint32_t groups = std::min<uint32_t>(io.CurrentChip().dwN, kTriggerGroups);
  for (uint32_t g = 0; g < groups; ++g) {
    const DtIodTrigger& t = tcn.group[g];
    const uint32_t kind = std::min<uint32_t>(t.dwKind, std::size(kKindText) - 1);
    platform::StrAppendf(text, "* TG%u : %s", g, kKindText[kind]);
    if (kind != 0) {
      // The data is shown as two bytes, the high one at the odd address: address 1234 with data
      // A55A and mask FFFF prints 001235=1010-0101/001234=0101-1010.
      platform::StrAppendf(text, "%06X=%s/%06X=%s", t.dwAddress | 1,
                           ByteBits(t.dwData >> 8, t.dwMask >> 8).c_str(), t.dwAddress & ~1u,
                           ByteBits(t.dwData, t.dwMask).c_str());
    }
    text += "\n";
  }
  platform::StrAppendf(text, "* Out-Of-Range Exception : %s\n", FlagText(tcn.bBreakOutOfRange));
  platform::StrAppendf(text, "* Odd-Address Exception  : %s\n", FlagText(tcn.bBreakOddAddress));
  platform::StrAppendf(text, "* Undefined-Instruction  : %s\n", FlagText(tcn.bBreakUndefined));
  platform::StrAppendf(text, "* Break if WAIT asserted : %s\n", FlagText(tcn.bBreakWait));
  PrintConsole("%s", text.c_str());
}

void CDebug1Command::SaveHbpSet() {
  if (m_ctx.default_profile == nullptr) return;
  HbpSet set{};
  m_ctx.io->DtIodBcn(&set.bcn, CIo::kOpGet);
  m_ctx.io->DtIodTcn(&set.tcn, CIo::kOpGet);
  m_ctx.default_profile->SetApProfile(kPreviousHbpKey, &set, sizeof set);
}

// With a comparison of 3 or more the stored set comes back, or the defaults if reading it fails;
// below 3 the defaults also overwrite the stored set. Either way both blocks go to the target,
// even without a profile.
void CDebug1Command::RestoreHbpSet(int comparison) {
  HbpSet set{};
  set.bcn = {1, 1, 0};
  if (comparison >= 3 && m_ctx.default_profile != nullptr) {
    HbpSet stored{};
    if (m_ctx.default_profile->GetApProfile(kPreviousHbpKey, &stored, sizeof stored) >= 0) {
      set = stored;
    }
  } else if (m_ctx.default_profile != nullptr) {
    m_ctx.default_profile->SetApProfile(kPreviousHbpKey, &set, sizeof set);
  }
  m_ctx.io->DtIodBcn(&set.bcn, CIo::kOpSet);
  m_ctx.io->DtIodTcn(&set.tcn, CIo::kOpSet);
}
