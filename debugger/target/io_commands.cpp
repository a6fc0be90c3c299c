// The target I/O object's own words of the command language (the last
// family before AFTER): the adapter's diagnostics and log, the trace
// decoding mode, the target console and the simulator's switches. Also the
// output port behind the OUTPUT command.
#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>

#include "debugger/command/command_environment.h"
#include "debugger/command/dialog_command.h"
#include "debugger/target/cio.h"
#include "platform/strformat.h"
#include "usbif/adapter_protocol.h"

namespace {

constexpr uint32_t kTraceModes = 3;

// The default profile's record of the option block last written into the
// flash; bytes no real option block has make the next start distrust it.
constexpr size_t kFingerprintSize = 256;
constexpr uint8_t kFingerprintCleared = 0xCC;

// A watch value the debugger cannot have read (the address lies outside
// the data space).
constexpr uint32_t kWatchUnreadable = 0xEEEEEEEE;

// The target console's baud rates; MONITOR ON is the fastest.
constexpr int32_t kMonitorSlowest = 300;
constexpr int32_t kMonitorFastest = 115200;

// The adapter-log words: a one-word raw write each.
struct LogWord {
  const char* word;  // nullptr: #LOG alone
  int function;
  int subAddress;
  uint16_t value;
};
// The dump request goes to word address 0xFBFFFF, which the interface
// library answers itself instead of sending it to the adapter.
constexpr int kLogDumpFunction = static_cast<int>(usbif::kLogDumpTrigger >> 16);
constexpr int kLogDumpSubAddress = static_cast<int>(usbif::kLogDumpTrigger & 0xFFFF);
constexpr LogWord kLogWords[] = {
    {nullptr, kLogDumpFunction, kLogDumpSubAddress, usbif::kLogDumpTriggerValue},
    {"DUMP", kLogDumpFunction, kLogDumpSubAddress, usbif::kLogDumpTriggerValue},
    {"STOP", 0xE0, 0, 0},
    {"START", 0xE1, 0, 0},
    {"CLEAR", 0xE2, 0, 0},
};

}  // namespace

// TRACEDIAG and DUMPWATCH take their number as part of the word:
// TRACEDIAG0 to TRACEDIAG2, DUMPWATCH0_ and DUMPWATCH1_. Words without
// parameters take the line only when nothing follows them; a line with more
// is left to the executor, which names the extra token.
std::span<const CommandRow<CIo>> CIo::Rows() {
  using Row = CommandRow<CIo>;
  constexpr WordShape kAlone{.form = WordForm::kAlone};
  static constexpr Row kRows[] = {
      {{"CANCEL", "", "ends a step sequence at its next stop"},
       [](CIo& io, CDialogCommand&, const WordHit&) {
         io.ClearStepState();
         return 1;
       }},
      {{"THROUGHIOERROR", "", "goes on after adapter errors"},
       [](CIo& io, CDialogCommand&, const WordHit&) {
         io.m_bThroughIoError = 1;
         return 1;
       },
       kAlone},
      {{"TRACEDIAG", "", "switches to the next trace diagnosis mode"},
       [](CIo& io, CDialogCommand&, const WordHit&) {
         io.SetTraceMode((io.m_nTraceMode + 1) % kTraceModes);
         return 1;
       },
       kAlone},
      {{"TRACEDIAG", "mode (0-2, in the word)", "sets the trace diagnosis mode"},
       [](CIo& io, CDialogCommand&, const WordHit& hit) {
         io.SetTraceMode(static_cast<uint32_t>(hit.arg));
         return 1;
       },
       {.form = WordForm::kNumbered, .numbers = kTraceModes}},
      {{"CLEARLASTOPT", "", "forgets the option block last seen, so the next load checks it again"},
       [](CIo& io, CDialogCommand&, const WordHit&) {
         if (io.m_pDefaultProfile != nullptr) {
           uint8_t cleared[kFingerprintSize];
           std::memset(cleared, kFingerprintCleared, sizeof cleared);
           io.m_pDefaultProfile->SetProfile(kFingerprintKey, cleared, sizeof cleared);
         }
         return 1;
       },
       kAlone},
      {{"#LOG", "[word]", "writes an adapter log command"}, &CIo::DumpCommand},
      {{"DUMPWATCH", "group (in the word), then _",
        "while running: dumps the watch data of a trigger group"},
       [](CIo& io, CDialogCommand&, const WordHit& hit) {
         io.DumpWatch(hit.arg);
         return 1;
       },
       {.form = WordForm::kNumbered, .numbers = kTriggerGroups, .suffix = "_"}},
      {{"ROMWRITTEN", "", "shows where the target last wrote its flash"},
       [](CIo& io, CDialogCommand&, const WordHit&) {
         io.m_pHost->PrintConsole(
             platform::StrPrintf("* ROM Written %08X\n", io.m_flash.dwWrittenByTarget));
         CommandEnv().last_value = io.m_flash.dwWrittenByTarget;
         return 1;
       },
       kAlone},
      {{"MONITOR", "ON|OFF", "turns the monitor of the target's state on or off"},
       &CIo::MonitorCommand},
      {{"< %s", "text", "sends the text to the target's console port"},
       [](CIo& io, CDialogCommand&, const WordHit& hit) {
         io.IoSendConsoleText(hit.text.c_str());
         return 1;
       },
       {.form = WordForm::kAlone, .capture = WordCapture::kText}},
      {{"<< %s", "text", "sends the text and a line end to the target's console port"},
       [](CIo& io, CDialogCommand&, const WordHit& hit) {
         io.IoSendConsoleText((hit.text + "\n").c_str());
         return 1;
       },
       {.form = WordForm::kAlone, .capture = WordCapture::kText}},
      {{"ROMWRITEABLE", "", "lets memory commands write the ROM"},
       [](CIo& io, CDialogCommand&, const WordHit&) {
         io.m_bRomWritable = 1;
         return 1;
       },
       kAlone},
      {{"ROMREADONLY", "", "keeps memory commands from writing the ROM"},
       [](CIo& io, CDialogCommand&, const WordHit&) {
         io.m_bRomWritable = 0;
         return 1;
       },
       kAlone},
      {{"PRINTCLOCKS", "", "shows the clocks the simulator has run"},
       [](CIo& io, CDialogCommand&, const WordHit&) {
         io.m_pHost->PrintConsole(
             platform::StrPrintf("* Emulate %" PRIu64 " clocks\n", io.ReadClockCounter()));
         io.m_bRomWritable = 1;
         return 1;
       },
       kAlone},
  };
  return kRows;
}

std::span<const CommandWord> CIo::Words() { return RowWords<&CIo::Rows>(); }

int CIo::Command(CDialogCommand& command) {
  IoLockGuard guard(Lock);
  return DispatchRows(*this, command, Rows());
}

int CIo::DumpCommand(CDialogCommand& command) {
  IoLockGuard guard(Lock);
  for (const LogWord& row : kLogWords) {
    const bool match = row.word == nullptr ? command.TokenCount() == 1
                                           : command.Match(1, row.word) == -1;
    if (!match) continue;
    uint16_t word = row.value;
    RawAccess(kOpSet, &word, row.function, row.subAddress, 1);
    return 1;
  }
  return 0;
}

void CIo::RequestAdapterLogDump() {
  uint16_t word = usbif::kLogDumpTriggerValue;
  RawAccess(kOpSet, &word, kLogDumpFunction, kLogDumpSubAddress, 1);
}

void CIo::SetTraceMode(uint32_t mode) {
  m_nTraceMode = mode;
  // The display list is decoded in the trace mode: it must be built again.
  m_trcList.bValid = 0;
  m_pHost->Broadcast(ZN_TRACE_CHANGED, 0);
}

void CIo::DumpWatch(int group) {
  const ::DtIodTcn& record = m_tcn[std::min<uint32_t>(m_bcn.dwCondition, kTriggerConditions - 1)];
  const uint32_t address = record.group[group].dwAddress & ~3u;
  if (address >= kRomStart) {
    m_pHost->PrintConsole(platform::StrPrintf("* Watch%d(%06X) : ?? ?? ?? ??\n", group, address));
    CommandEnv().last_value = kWatchUnreadable;
    return;
  }
  const uint8_t* bytes = m_abWatch[group];
  m_pHost->PrintConsole(platform::StrPrintf("* Watch%d(%06X) : %02X %02X %02X %02X\n", group,
                                            address, bytes[0], bytes[1], bytes[2], bytes[3]));
  // The byte at the lowest address is the most significant.
  CommandEnv().last_value = static_cast<uint32_t>(bytes[0]) << 24 |
                            static_cast<uint32_t>(bytes[1]) << 16 |
                            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

int CIo::MonitorCommand(CDialogCommand& command) {
  if (command.Match(1, "OFF") == -1 || command.Match(1, "0") == -1) {
    IoMonitor(0);
    return 1;
  }
  if (command.Match(1, "ON") == -1) {
    IoMonitor(kMonitorFastest);
    return 1;
  }
  int32_t rate = 0;
  if (command.Match(1, "%n", &rate) != -1) return 0;
  if (rate < kMonitorSlowest || rate > kMonitorFastest) {
    command.SetParamError(1);
    return 0;
  }
  IoMonitor(static_cast<uint32_t>(rate));
  return 1;
}

void CIo::SetOutputPort(uint8_t value, uint8_t step) {
  IoLockGuard guard(Lock);
  m_byOutPort = value;
  m_byOutPortStep = step;
  {
    std::lock_guard<std::mutex> poll(m_pollMutex);
    ++m_nOutPortSets;
  }
  m_pollWake.notify_all();
  IoWritePort(value);
}

uint64_t CIo::ReadClockCounter() { return m_qwClock; }
