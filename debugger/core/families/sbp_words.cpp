// SBP of CDebug2Command: the software breakpoints and their master switch.
#include <string>

#include "debugger/core/command/console.h"
#include "debugger/core/command/dialog_command.h"
#include "debugger/core/command/executor.h"
#include "debugger/core/command/notify_codes.h"
#include "debugger/core/command/string_table.h"
#include "debugger/core/families/debug2_command.h"
#include "debugger/target/cio.h"
#include "platform/strformat.h"

namespace {

// Operations of the breakpoint table.
enum BptOperation : int {
  kFind = 1,
  kClearAll = 3,
  kAdd = 4,
  kDelete = 5,
  kAt = 6,
  kDisable = 15,
  kEnable = 16,
};

}  // namespace

// Tries the command forms in turn and acts on the first that fits, taking -1 from Match as a
// match. The forms without an address return on their own, while the address forms only set done
// and share the error check and broadcast at the end.
int CDebug2Command::SoftwareBreak(CDialogCommand& command) {
  CIo& io = *m_ctx.io;
  if (command.TokenCount() == 1) {
    ExecuteCommand("+window _sbp");
    return 1;
  }
  if (command.Match(1, "LIST") == -1) {
    PrintSbpList();
    return 1;
  }
  struct Switch {
    const char* pattern;
    int value;  // -1 toggles
  };
  for (const Switch& s : {Switch{"ENable", 1}, Switch{"DISable", 0}, Switch{"TOGGLE", -1}}) {
    if (command.Match(1, s.pattern) == -1) {
      ::DtIodBcn bcn{};
      io.DtIodBcn(&bcn, CIo::kOpGet);
      // The record is read first and written back whole, so its other fields keep their values; -1
      // inverts the switch just read.
      bcn.bSoftwareBreaks = s.value < 0 ? !bcn.bSoftwareBreaks : static_cast<uint32_t>(s.value);
      io.DtIodBcn(&bcn, CIo::kOpSet);
      Broadcast(ZN_HBP_WINDOW);
      return 1;
    }
  }
  if (command.Match(1, "CLear ALL") == -1) {
    io.DtIodBpt(kClearAll, nullptr);
    Broadcast(ZN_SBP_CHANGED);
    return 1;
  }

  uint32_t address = 0;
  int done = -1;  // -1: no form matched
  // Uses address as it stands at the call, so it must run after Match has filled it in.
  auto at = [&](int op) {
    DtIodBptEntry entry{};
    entry.dwAddress = address;
    return io.DtIodBpt(op, &entry);
  };
  // Index of the token holding the address, for the error text: 2 after a verb, 1 when the address
  // stands alone.
  int valueToken = 2;
  if (command.Match(1, "CLear %v", &address) == -1) {
    done = at(kDelete);
  } else if (command.Match(1, "ENable %v", &address) == -1) {
    // The result of the add is dropped, so the enable alone decides success.
    at(kAdd);
    done = at(kEnable);
  } else if (command.Match(1, "DISable %v", &address) == -1) {
    done = at(kDisable);
  } else if (command.Match(1, "TOGgle %v", &address) == -1) {
    DtIodBptEntry entry{};
    entry.dwAddress = address;
    io.DtIodBpt(kFind, &entry);
    // A dwNumber of 0 after the find counts as no breakpoint here and adds one; an enabled one is
    // disabled, a disabled one deleted.
    done = entry.dwNumber == 0 ? at(kAdd) : entry.bEnabled ? at(kDisable) : at(kDelete);
  } else if (command.Match(1, "%v", &address) == -1) {
    valueToken = 1;
    done = at(kAdd);
  }
  if (done < 0) return 0;
  if (done == 0) {
    command.m_nErrorCode = kStrInvalidParameter;
    command.m_strErrorParam = command.m_astrTokens[static_cast<size_t>(valueToken)];
    return 0;
  }
  Broadcast(ZN_SBP_CHANGED);
  return 1;
}

void CDebug2Command::PrintSbpList() {
  CIo& io = *m_ctx.io;
  ::DtIodBcn bcn{};
  io.DtIodBcn(&bcn, CIo::kOpGet);
  std::string text = bcn.bSoftwareBreaks ? "* Software Break  : Enable\n"
                                         : "* Software Break  : Disable\n";
  DtIodBptEntry count{};
  // Operation 0 leaves the number of entries in dwNumber.
  io.DtIodBpt(0, &count);
  if (count.dwNumber == 0) text += "* No software break is set.\n";
  for (uint32_t i = 0; i < count.dwNumber; ++i) {
    DtIodBptEntry entry{};
    entry.dwNumber = i;
    // A failed read ends the list early but keeps the lines already gathered.
    if (io.DtIodBpt(kAt, &entry) == 0) break;
    platform::StrAppendf(text, "* %02d: [%06X] %s\n", static_cast<int>(entry.dwNumber),
                         entry.dwAddress, entry.bEnabled ? "Enable " : "Disable");
  }
  PrintConsole("%s", text.c_str());
}
