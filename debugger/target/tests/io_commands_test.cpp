// The target I/O object's own words through the executor, the output port
// and its thread, and the handling of adapter failures in the idle pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/executor.h"
#include "debugger/command/ui_services.h"
#include "debugger/target/tests/run_fake_io.h"
#include "usbif/adapter_protocol.h"

namespace {

// The recording back end with the primitives these words reach, and the
// state they change within the test's reach.
class WordsIo : public FakeIo {
 public:
  int IoMonitor(uint32_t rate) override {
    monitorRates.push_back(rate);
    return 1;
  }
  int IoSendConsoleText(const char* text) override {
    consoleTexts.emplace_back(text);
    return 1;
  }
  // The buffer need not end in a zero byte: a text of 128 characters or more fills it completely,
  // as the 140-character case does, so the caller must limit the length it uses. A shorter text is
  // padded with zeros.
  void IoReadDiagMessage(char text[128]) override {
    std::memset(text, 0, 128);
    std::memcpy(text, diagText.data(), std::min<size_t>(diagText.size(), 128));
  }
  void IoAckDiag(uint16_t bits) override { acks.push_back(bits); }
  int IoCheckLink() override {
    ++linkChecks;
    return linkGood ? 1 : 0;
  }
  bool PortRewriteObservable() const override { return rewriteObservable; }
  bool StatusHeldWhileStopped() const override { return statusHeld; }
  // Runs on the test's thread for a direct write and on the poll thread while the port counts, so
  // the list is only touched under portMutex. Values are kept as 8 bits, which is how the expected
  // sequences are written.
  void IoWritePort(uint16_t value) override {
    std::lock_guard<std::mutex> guard(portMutex);
    ports.push_back(static_cast<uint8_t>(value));
    portWritten.notify_all();
  }
  // Waits (without asserting any timing) until `count` port writes were made.
  std::vector<uint8_t> WaitForPorts(size_t count) {
    std::unique_lock<std::mutex> guard(portMutex);
    // The 20 seconds only bound a hang. When they pass, the shorter list is returned without an
    // error, and more than `count` writes may be there by the time the waiter wakes, so tests
    // check the size before they index. The copy is made with the mutex still held.
    portWritten.wait_for(guard, std::chrono::seconds(20), [&] { return ports.size() >= count; });
    return ports;
  }

  void StartPort() { StartPollThread(); }
  void InitFlash() { InitFlashState(); }
  void SetDiagBits(uint16_t bits) { m_wDiagBits = bits; }
  uint16_t DiagBits() const { return m_wDiagBits; }
  void SetCommError() { m_bCommError = 1; }
  void SetClock(uint64_t clocks) { m_qwClock = clocks; }
  void SetWrittenByTarget(uint32_t record) { m_flash.dwWrittenByTarget = record; }
  void SetReadBack(uint32_t index) { m_flash.dwReadBack = index; }
  uint32_t ReadBack() const { return m_flash.dwReadBack; }
  // Also makes `condition` the current record, so the last call decides which record the words
  // look at. Calls for several groups of one record must pass the same condition.
  void SetWatchAddress(uint32_t condition, int group, uint32_t address) {
    m_bcn.dwCondition = condition;
    m_tcn[condition].group[group].dwAddress = address;
  }
  void SetTraceListValid() { m_trcList.bValid = 1; }
  uint32_t TraceListValid() const { return m_trcList.bValid; }
  uint32_t TraceMode() const { return m_nTraceMode; }
  uint32_t RomWritable() const { return m_bRomWritable; }
  uint32_t ThroughIoError() const { return m_bThroughIoError; }
  void SetThroughIoError(uint32_t on) { m_bThroughIoError = on; }
  uint32_t StepActive() const { return m_step.bActive; }
  // Writes the member directly, so a test can enter or leave a state such as RUN or ERROR without
  // a start or a stop being carried out.
  void SetRunState(uint32_t state) { m_runState = state; }

  std::vector<uint32_t> monitorRates;
  std::vector<std::string> consoleTexts;
  std::string diagText = "adapter says no";
  std::vector<uint16_t> acks;
  int linkChecks = 0;
  bool linkGood = true;
  // False: a write of the value the port has shows nothing (the simulator).
  bool rewriteObservable = true;
  // True: stopped, the status changes only by the primitives (the simulator).
  bool statusHeld = false;

 private:
  std::mutex portMutex;
  std::condition_variable portWritten;
  std::vector<uint8_t> ports;
};

struct Failure {
  int format;
  int code;
  std::string detail;
  bool keepBatches;
  int lockLevels;  // levels of the target lock the reporting thread held
};

class WordsHost : public RunHost {
 public:
  void ReportTargetFailure(int format, int code, const std::string& detail,
                           bool keepBatches) override {
    // The lock level has to be read here, during the report, because the idle pass takes the lock
    // back before it returns. `io` must be set before any failure can be reported; the fixture's
    // constructor does that.
    failures.push_back({format, code, detail, keepBatches, io->Lock.LevelsHeld()});
  }
  std::vector<Failure> failures;
  CIo* io = nullptr;
};

// Answers every question with no and returns at once, so a word that reaches the user interface
// cannot stop the test run waiting for input.
struct NoUi : IUiServices {
  bool ShowFileDialog(FileDialogKind, const std::string&, const std::string&,
                      std::string&) override {
    return false;
  }
  void ShowErrorDialog(int, const std::string&, bool) override {}
  bool ShowConfirmation(int, const std::string&) override { return false; }
  void Beep() override {}
  bool PollKeyDown() override { return false; }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
};

// Gives the executor its view of the target by asking the I/O object on each call, so a state set
// by a test is seen by the next line run. Unwinding always fails here.
class TargetState : public ITargetState {
 public:
  explicit TargetState(CIo& io) : io_(io) {}
  RunStateSnapshot ReadRunState() override { return io_.ReadRunStateSnapshot(); }
  bool ReadPc(uint32_t& pc) override {
    pc = static_cast<uint32_t>(io_.GetPC());
    return true;
  }
  bool UnwindReturnAddress(uint32_t&) override { return false; }

 private:
  CIo& io_;
};

class TargetFamily : public ICommandFamily {
 public:
  explicit TargetFamily(CIo& io) : io_(io) {}
  int OnCommand(CDialogCommand& command) override { return io_.Command(command); }

 private:
  CIo& io_;
};

// The words run through the executor, the target's family being the only
// one, with errors written to the console.
class IoWordsTest : public ::testing::Test {
 protected:
  // The target is never opened in these tests, so the chip table, host, profile and memory state
  // that the words rely on are put in place by hand. `state` and `family` bind to *io, which is
  // why `io` has to be initialised before them.
  IoWordsTest() : io(std::make_unique<WordsIo>()), state(*io), family(*io) {
    chips.InstallBuiltIn();
    chips.count = 1;
    chips.records[0] = TestChip();
    io->SetChipTables(&chips);
    io->SetHost(&host);
    io->SetDefaultProfile(&profile.profile);
    io->SetMemoryState(2);
    host.io = io.get();

    CommandEnvironment& env = CommandEnv();
    // The environment and the console outlive a single test. Starting from a fresh environment
    // keeps values such as last_value from an earlier test out of this one.
    env = CommandEnvironment{};
    env.ui = &ui;
    env.target = &state;
    env.families[kFamilyTarget] = &family;
    CConsole& console = TheConsole();
    console.m_bCapture = false;
    console.m_pUserView = nullptr;
    console.m_strLogFile.clear();
    console.m_nErrorMode = kErrorModeUser;
  }
  // The environment points at `ui`, `state` and `family`, which are members of this fixture. It is
  // emptied here, before they are destroyed, so that no pointer to them remains for the next test.
  ~IoWordsTest() override {
    CommandEnv() = CommandEnvironment{};
    TheConsole().m_strConsole.clear();
    TheConsole().m_nErrorMode = kErrorModePopup;
  }

  // Runs a line; returns what the words printed, and the report (if any)
  // in `report`.
  std::string Run(const std::string& line) {
    host.console.clear();
    TheConsole().m_strConsole.clear();
    ExecuteCommand(line);
    report = TheConsole().m_strConsole;
    // Everything up to and including the first newline is dropped, and a text without a newline
    // stays whole. The two readers below search only what is left.
    if (size_t nl = report.find('\n'); nl != std::string::npos) report.erase(0, nl + 1);
    return host.console;
  }
  // Takes the number after the last "Code:" in the report, and 0 when there is none, so comparing
  // with 0 checks that the line ran without a reported error.
  int ReportedCode() const {
    const size_t at = report.rfind("Code:");
    return at == std::string::npos ? 0 : std::atoi(report.c_str() + at + 5);
  }
  std::string ReportedParameter() const {
    // The spelling must match the console's report text letter for letter, and 12 is the length of
    // this label. If either changed alone, the result would be empty or shifted.
    const size_t at = report.rfind("Paramater : ");
    if (at == std::string::npos) return "";
    return report.substr(at + 12, report.find('\n', at) - at - 12);
  }

  ChipTables chips;
  WordsHost host;
  ScratchProfile profile;
  // Declared after the tables, host and profile it points to, and before the two adapters that
  // refer to it. Members are destroyed in reverse order, so the target goes while everything it
  // uses still exists.
  std::unique_ptr<WordsIo> io;
  NoUi ui;
  TargetState state;
  TargetFamily family;
  std::string report;
};

TEST_F(IoWordsTest, MonitorTakesTheConsoleRatesAndRefusesOthersOnTheirToken) {
  struct Case {
    const char* line;
    std::vector<uint32_t> rates;  // what reached the back end
    int error;
    const char* parameter;
  };
  // 300 and 115200 are the accepted limits, with 299 and 115201 just outside. 0 is accepted as
  // well and means the same as OFF, while ON means 115200. A refused line must leave the rates
  // empty, so the check comes before the back end is called. A bad parameter gives 21051, a
  // missing one 21052.
  const Case cases[] = {
      {"MONITOR 300", {300}, 0, ""},
      {"MONITOR 115200", {115200}, 0, ""},
      {"monitor on", {115200}, 0, ""},
      {"MONITOR OFF", {0}, 0, ""},
      {"MONITOR 0", {0}, 0, ""},
      {"MONITOR 299", {}, 21051, "299"},
      {"MONITOR 115201", {}, 21051, "115201"},
      {"MONITOR -300", {}, 21051, "-300"},
      {"MONITOR FAST", {}, 21051, "FAST"},
      {"MONITOR", {}, 21052, ""},
  };
  for (const Case& c : cases) {
    io->monitorRates.clear();
    Run(c.line);
    EXPECT_EQ(io->monitorRates, c.rates) << c.line;
    EXPECT_EQ(ReportedCode(), c.error) << c.line << "\n" << report;
    EXPECT_EQ(ReportedParameter(), c.parameter) << c.line;
  }
}

TEST_F(IoWordsTest, DumpWatchShowsTheCurrentRecordsWatchBytesWhileRunning) {
  io->SetWatchAddress(2, 0, 0x123);
  io->SetWatchAddress(2, 1, 0x8001);
  io->SetWatch(0, 0x44332211);  // bytes 11 22 33 44 from the lowest address up
  io->SetWatch(1, 0x55555555);

  // Outside RUN the word prints nothing and reports 21056, even though the addresses and watch
  // values are already set.
  EXPECT_EQ(Run("DUMPWATCH0"), "");
  EXPECT_EQ(ReportedCode(), 21056);

  io->SetRunState(CIo::RUN);
  // The shown address has its two low bits cleared, 0x123 becoming 000120, since a watch covers
  // four aligned bytes. last_value holds the bytes in printed order, the lowest address in the top
  // byte: 0x44332211 in the watch gives 0x11223344.
  EXPECT_EQ(Run("DUMPWATCH0"), "* Watch0(000120) : 11 22 33 44\n");
  EXPECT_EQ(CommandEnv().last_value, 0x11223344u);
  // 0x8001 aligns to 008000, the start of ROM. The watch value 0x55555555 is not shown there:
  // question marks are printed and last_value becomes 0xEEEEEEEE.
  EXPECT_EQ(Run("DUMPWATCH1"), "* Watch1(008000) : ?? ?? ?? ??\n");
  EXPECT_EQ(CommandEnv().last_value, 0xEEEEEEEEu);
  EXPECT_EQ(ReportedCode(), 0);
}

TEST_F(IoWordsTest, TraceDiagCyclesTheModesAndInvalidatesTheTraceList) {
  const std::pair<const char*, uint32_t> steps[] = {
      {"TRACEDIAG", 1}, {"TRACEDIAG", 2}, {"TRACEDIAG", 0}, {"TRACEDIAG2", 2}, {"TRACEDIAG1", 1},
      {"TRACEDIAG0", 0},
  };
  for (const auto& [line, mode] : steps) {
    // Set again before each line, because the word clears it; otherwise the check would pass from
    // the second line on whatever the word did.
    io->SetTraceListValid();
    host.events.clear();
    Run(line);
    EXPECT_EQ(io->TraceMode(), mode) << line;
    EXPECT_EQ(io->TraceListValid(), 0u) << line;
    EXPECT_EQ(host.events, std::vector<NotifyCode>{ZN_TRACE_CHANGED}) << line;
  }
  Run("TRACEDIAG3");
  EXPECT_EQ(ReportedCode(), 21050);
  EXPECT_EQ(io->TraceMode(), 0u);
}

TEST_F(IoWordsTest, LogWordsWriteOneRawWordEach) {
  struct Case {
    const char* line;
    IoCall write;
  };
  // The recorder keeps the upper and lower 16 bits of the address as separate arguments, so the
  // trigger constant is split the same way before the comparison.
  const IoCall dump{"IoWriteRaw", usbif::kLogDumpTrigger >> 16, usbif::kLogDumpTrigger & 0xFFFF,
                    usbif::kLogDumpTriggerValue};
  const Case cases[] = {
      {"#LOG", dump},
      {"#log dump", dump},
      {"#LOG STOP", {"IoWriteRaw", 0xE0, 0, 0}},
      {"#LOG START", {"IoWriteRaw", 0xE1, 0, 0}},
      {"#LOG CLEAR", {"IoWriteRaw", 0xE2, 0, 0}},
  };
  for (const Case& c : cases) {
    io->ClearCalls();
    Run(c.line);
    EXPECT_EQ(io->CallsNamed("IoWriteRaw"), std::vector<IoCall>{c.write}) << c.line;
    EXPECT_EQ(ReportedCode(), 0) << c.line;
  }
  io->ClearCalls();
  Run("#LOG FLUSH");
  EXPECT_TRUE(io->CallsNamed("IoWriteRaw").empty());
  EXPECT_EQ(ReportedCode(), 21051);
  EXPECT_EQ(ReportedParameter(), "FLUSH");
}

// The stored value has the full 256 bytes of an option block, all equal. The next open compares
// this entry with the block read from the target, so a target that still holds the last program is
// then not recognised.
TEST_F(IoWordsTest, ClearLastOptLeavesAFingerprintNoOptionBlockHas) {
  Run("CLEARLASTOPT");
  EXPECT_EQ(profile.Value("DtIodLastOpt="), std::vector<uint8_t>(256, 0xCC));
}

TEST_F(IoWordsTest, RomSwitchesAndTheClockCount) {
  Run("ROMWRITEABLE");
  EXPECT_EQ(io->RomWritable(), 1u);
  Run("ROMREADONLY");
  EXPECT_EQ(io->RomWritable(), 0u);
  // This count needs more than 32 bits, and being odd and above 2 to the 53rd it would also lose
  // its last digit in a double. It shows that the whole 64-bit value is printed.
  io->SetClock(12345678901234567ull);
  EXPECT_EQ(Run("PRINTCLOCKS"), "* Emulate 12345678901234567 clocks\n");
  EXPECT_EQ(io->RomWritable(), 1u);

  io->SetWrittenByTarget(0x03008400);
  EXPECT_EQ(Run("ROMWRITTEN"), "* ROM Written 03008400\n");
  EXPECT_EQ(CommandEnv().last_value, 0x03008400u);
}

TEST_F(IoWordsTest, ConsoleTextAndTheSwitchesWithoutParameters) {
  Run("< abc");
  // The quotes make the two words one parameter and are not sent themselves. The doubled sign adds
  // a newline to the text, the single one sends it as it is.
  Run("<< \"two words\"");
  EXPECT_EQ(io->consoleTexts, (std::vector<std::string>{"abc", "two words\n"}));
  Run("<");
  EXPECT_EQ(ReportedCode(), 21052);

  io->SetStepActive(1);
  Run("CANCEL");
  EXPECT_EQ(io->StepActive(), 0u);

  // A word without parameters refuses one, naming it.
  Run("THROUGHIOERROR NOW");
  // The refusal comes before the switch is touched: it is still 0 here and turns to 1 only with
  // the plain word below.
  EXPECT_EQ(io->ThroughIoError(), 0u);
  EXPECT_EQ(ReportedCode(), 21051);
  EXPECT_EQ(ReportedParameter(), "NOW");
  Run("THROUGHIOERROR");
  EXPECT_EQ(io->ThroughIoError(), 1u);
  EXPECT_EQ(ReportedCode(), 0);
}

TEST_F(IoWordsTest, OutputPortIsWrittenAtOnceThenCountsUpAndWraps) {
  io->SetOutputPort(0xFE, 1);
  // Exact equality holds because the poll thread is not running yet, so the only write is the one
  // made by SetOutputPort itself.
  EXPECT_EQ(io->WaitForPorts(1), std::vector<uint8_t>{0xFE});
  io->StartPort();
  // The thread starts from the stored value and adds the step each time.
  const std::vector<uint8_t> ports = io->WaitForPorts(5);
  ASSERT_GE(ports.size(), 5u);
  // The first 0xFE is the direct write, the second the thread's write of the stored value. Then
  // the step is added in 8 bits: 0xFE, 0xFF, 0x00, 0x01.
  EXPECT_EQ(std::vector<uint8_t>(ports.begin(), ports.begin() + 5),
            (std::vector<uint8_t>{0xFE, 0xFE, 0xFF, 0x00, 0x01}));
}

TEST_F(IoWordsTest, AStillPortWhoseRewriteShowsNothingCountsAgainOnceGivenAStep) {
  io->rewriteObservable = false;
  io->SetOutputPort(0x12, 0);
  io->StartPort();
  // The count is exact, not a minimum: with step 0 and a rewrite that shows nothing, the thread
  // writes 0x12 once and then stops writing.
  ASSERT_EQ(io->WaitForPorts(2).size(), 2u);  // OUTPUT's own write, the thread's first
  // The thread sleeps while the port is still; a step wakes it and it counts.
  io->SetOutputPort(0xFE, 1);
  std::vector<uint8_t> ports = io->WaitForPorts(6);
  ASSERT_GE(ports.size(), 6u);
  // The search skips the two writes of 0x12 and does not depend on how often 0xFE was written
  // before counting began. A missing 0xFF gives the end, so the distance of 0 fails the assertion
  // before from[1] is read.
  const auto from = std::find(ports.begin() + 2, ports.end(), 0xFF);
  ASSERT_GE(ports.end() - from, 2);
  EXPECT_EQ(from[1], 0x00);
}

// A poll of the run state can show something new while the target runs or
// steps, where the target may change its stopped status by itself, while
// the output port counts, and after a failure: the frame's timer must keep
// polling then, and only then.
TEST_F(IoWordsTest, AStoppedStatusIsSettledOnlyWhereNothingButARequestChangesIt) {
  EXPECT_FALSE(io->StoppedStatusSettled()) << "an adapter that may change its status itself";
  io->statusHeld = true;
  EXPECT_TRUE(io->StoppedStatusSettled());
  struct Case {
    const char* what;
    std::function<void()> make, undo;
  };
  const Case cases[] = {
      {"running", [&] { io->SetRunState(CIo::RUN); }, [&] { io->SetRunState(CIo::BREAK); }},
      {"in reset", [&] { io->SetRunState(CIo::RESET); }, [&] { io->SetRunState(CIo::BREAK); }},
      {"a step under way", [&] { io->SetStepActive(1); }, [&] { io->SetStepActive(0); }},
      {"the port counting", [&] { io->SetOutputPort(0x40, 1); }, [&] { io->SetOutputPort(0x40, 0); }},
      {"a diagnostic waiting", [&] { io->SetDiagBits(1); }, [&] { io->SetDiagBits(0); }},
  };
  // Each condition is undone and the settled state checked again, which shows that this condition
  // alone unsettled the status and that it leaves nothing behind for the next case.
  for (const Case& c : cases) {
    c.make();
    EXPECT_FALSE(io->StoppedStatusSettled()) << c.what;
    c.undo();
    EXPECT_TRUE(io->StoppedStatusSettled()) << "after " << c.what;
  }
  // Comes last because the fixture can set this flag but has no way to clear it.
  io->SetCommError();
  EXPECT_FALSE(io->StoppedStatusSettled()) << "after a communication error";
}

// ---- Failures handled by the idle pass.

class IoErrorsTest : public IoWordsTest {
 protected:
  const IoCall kLogDump{"IoWriteRaw", usbif::kLogDumpTrigger >> 16,
                        usbif::kLogDumpTrigger & 0xFFFF, usbif::kLogDumpTriggerValue};
};

// The second idle pass must add nothing: one failure and one quit command in total. A lost link
// uses format 21500, whereas the diagnostic bits below use 21501.
TEST_F(IoErrorsTest, ABrokenLinkIsReportedOnceAndTheDebuggerQuits) {
  io->SetCommError();
  EXPECT_EQ(io->OnIdle(), 0);
  EXPECT_EQ(io->OnIdle(), 0);
  ASSERT_EQ(host.failures.size(), 1u);
  EXPECT_EQ(host.failures[0].format, 21500);
  EXPECT_EQ(host.failures[0].code, 21554);
  EXPECT_EQ(host.lastError, 21554);
  EXPECT_EQ(io->GetRunState(), CIo::ERROR);
  EXPECT_EQ(host.commands, std::vector<std::string>{"@QQ"});
}

// Only the lowest set bit selects the failure: 0x0006 has bits 1 and 2, so the code is 21560 + 1 =
// 21561 and bit 2, fatal by itself, is not reported. The link check then decides between going on,
// with flash recognition, and quitting. Both ways leave the run state at ERROR.
TEST_F(IoErrorsTest, TargetLinkFailureReportsWithoutTheLockAndChecksTheLink) {
  for (bool good : {true, false}) {
    SCOPED_TRACE(good ? "good link" : "bad link");
    host.failures.clear();
    host.commands.clear();
    io->ClearCalls();
    io->acks.clear();
    io->linkChecks = 0;
    io->linkGood = good;
    io->SetRunState(CIo::BREAK);
    io->InitFlash();
    io->SetMemoryState(2);
    io->WriteValue(kRomStart, 0x12, 1);  // a program is loaded
    // Cleared after the set-up, so that the memory notifications counted below come from the idle
    // pass alone.
    host.events.clear();
    io->SetDiagBits(0x0006);  // bits 1 and 2: the lowest one counts
    {
      // The caller's own level is held during the pass. The report must still see 0 levels, so the
      // pass gives up every level, not just its own, and restores the caller's afterwards.
      IoLockGuard outer(io->Lock);
      io->OnIdle();
      EXPECT_EQ(io->Lock.LevelsHeld(), 1);  // taken back as it was
    }
    ASSERT_EQ(host.failures.size(), 1u);
    const Failure& f = host.failures[0];
    EXPECT_EQ(f.format, 21501);
    EXPECT_EQ(f.code, 21561);
    EXPECT_EQ(f.detail, "adapter says no");
    EXPECT_EQ(f.lockLevels, 0);
    EXPECT_EQ(host.lastError, 21561);
    EXPECT_EQ(io->CallsNamed("IoWriteRaw"), std::vector<IoCall>{kLogDump});
    EXPECT_EQ(io->linkChecks, 1);
    EXPECT_EQ(io->DiagBits(), 0);
    EXPECT_EQ(io->GetRunState(), CIo::ERROR);
    const int recognised = host.Count(ZN_MEMORY_CHANGED);
    if (good) {
      // Every bit is acknowledged and the flash is recognised again by the
      // option block of the loaded program.
      EXPECT_EQ(io->acks, (std::vector<uint16_t>{0x0006, 0xFFFF}));
      EXPECT_EQ(recognised, 1);
      EXPECT_TRUE(host.commands.empty());
    } else {
      EXPECT_EQ(io->acks, std::vector<uint16_t>{0x0006});
      EXPECT_EQ(recognised, 0);
      EXPECT_EQ(host.commands, std::vector<std::string>{"@QQ"});
    }
    EXPECT_EQ(io->MemoryState(), 2u);
  }
}

TEST_F(IoErrorsTest, FatalDiagnosticBitsDumpTheLogAndQuit) {
  for (int bit : {0, 2, 3}) {
    SCOPED_TRACE(bit);
    host.failures.clear();
    host.commands.clear();
    io->ClearCalls();
    // Bit 8 is set as well to show that a high bit does not change the outcome. For bit 2 the
    // value is 0x0104 and the code 21562.
    io->SetDiagBits(static_cast<uint16_t>(1u << bit | 0x0100));
    io->OnIdle();
    ASSERT_EQ(host.failures.size(), 1u);
    EXPECT_EQ(host.failures[0].code, 21560 + bit);
    EXPECT_EQ(host.failures[0].format, 21501);
    // Unlike the target link failure, these are reported with the lock held. The test takes no
    // lock itself, so the level counted is the idle pass's own.
    EXPECT_GT(host.failures[0].lockLevels, 0);
    EXPECT_EQ(io->CallsNamed("IoWriteRaw"), std::vector<IoCall>{kLogDump});
    EXPECT_EQ(io->GetRunState(), CIo::ERROR);
    EXPECT_EQ(host.commands, std::vector<std::string>{"@QQ"});
  }
}

TEST_F(IoErrorsTest, TargetFailuresLeaveErrorAndKeepBatchesOnlyWhenAsked) {
  for (uint32_t through : {0u, 1u}) {
    for (int bit = 4; bit <= 7; ++bit) {
      SCOPED_TRACE(std::to_string(bit) + (through ? " through" : ""));
      host.failures.clear();
      io->ClearCalls();
      io->SetThroughIoError(through);
      io->SetRunState(CIo::BREAK);
      // Any value other than 0 would do: the failure must set the read-back index to 0, so that
      // the flash is read back from its first page again.
      io->SetReadBack(17);
      io->SetDiagBits(static_cast<uint16_t>(1u << bit));
      io->OnIdle();
      ASSERT_EQ(host.failures.size(), 1u);
      EXPECT_EQ(host.failures[0].code, 21560 + bit);
      EXPECT_EQ(host.failures[0].keepBatches, through != 0);
      EXPECT_EQ(host.lastError, 21560 + bit);
      EXPECT_EQ(io->GetRunState(), CIo::ERROR);
      EXPECT_EQ(io->ReadBack(), 0u);
      EXPECT_TRUE(io->CallsNamed("IoWriteRaw").empty());
    }
  }
  // The commands are not cleared between the eight rounds, so this one check covers them all: none
  // of these failures quits the debugger.
  EXPECT_TRUE(host.commands.empty());
}

TEST_F(IoErrorsTest, HighBitsAreOnlyTracedWithTheTextCutTo126Characters) {
  io->diagText = std::string(140, 'x');
  // Bits 8 and 15, with none of the low eight. Both are acknowledged in one call and cleared, but
  // nothing is reported and the run state stays at BREAK.
  io->SetDiagBits(0x8100);
  io->OnIdle();
  EXPECT_TRUE(host.failures.empty());
  EXPECT_EQ(io->acks, std::vector<uint16_t>{0x8100});
  EXPECT_EQ(io->DiagBits(), 0);
  EXPECT_EQ(io->GetRunState(), CIo::BREAK);
  const std::string want = "3 DiagMsg : " + std::string(126, 'x') + "\n";
  EXPECT_NE(std::find(host.traces.begin(), host.traces.end(), want), host.traces.end());
}

}  // namespace
