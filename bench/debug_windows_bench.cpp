// The code, break, register, stack and trace windows on the simulator: one
// single step plus the refresh of all five (the stop event, the idle pass,
// a full paint of each pane, the code gutter and the trace header), and the
// simulator's instruction rate while it runs flat out with the five windows
// refreshing against its rate with no window open.
#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "debugger/command/notify_codes.h"
#include "debugger/core/isa/line_assembler.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/program/dwarf/zem_pd.h"
#include "debugger/program/prg_data.h"
#include "debugger/program/tests/program_fixtures.h"
#include "debugger/target/io_host.h"
#include "debugger/target/sim/io_y.h"
#include "debugger/target/sim/sim_sfr.h"
#include "debugger/windows/break_pane.h"
#include "debugger/windows/code_pane.h"
#include "debugger/windows/reg_pane.h"
#include "debugger/windows/stack_pane.h"
#include "debugger/windows/tests/window_fakes.h"
#include "debugger/windows/trace_pane.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace dbgwin;

struct Host : IoHost {
  void Broadcast(NotifyCode, intptr_t) override {}
  bool IsInstructionStart(uint32_t address) override {
    return prg != nullptr && prg->IsInstructionStart(address);
  }
  bool ConfirmFlashErase() override { return true; }
  CPrgData* prg = nullptr;
};

struct Services : IDebugServices {
  void PostNotify(int, intptr_t, const void*) override {}
  void StatusText(const std::string&) override {}
  void Beep() override {}
};

// The five windows, each pane 100 x 40 cells.
struct Windows {
  explicit Windows(const DebugContext& context)
      : code(app, context),
        brk(app, context),
        reg(app, context),
        stk(app, context),
        trc(app, context) {
    host.width = 100 * 8 + 4;
    host.height = 40 * 16 + 4;
    for (dbgwin::CWndText* pane : Panes()) pane->Create(&host);
    code.OnCreate();
    code.OnNotify(ZN_PROGRAM_LOADED, 1);
  }
  std::vector<dbgwin::CWndText*> Panes() {
    return {&code.CodePane(), &brk.BreakPane(), &reg.RegisterPane(), &stk.StackPane(),
            &trc.TracePane()};
  }
  std::vector<dbgwin::CViewBas*> Views() { return {&code, &brk, &reg, &stk, &trc}; }
  // One idle pass and a full paint of every pane; the bytes drawn.
  size_t Refresh(int tick) {
    size_t drawn = 0;
    for (dbgwin::CViewBas* view : Views()) view->OnIdle(tick);
    for (dbgwin::CWndText* pane : Panes()) {
      pane->m_bLayoutDirty = true;
      const PaintPlan plan = pane->PrepareFullPaint();
      for (const PaintRow& row : plan.rows) drawn += row.text.size();
    }
    drawn += code.Gutter(code.CodePane().m_ptOrigin.line, 40).size();
    drawn += trc.Header().number.size();
    return drawn;
  }
  void Notify(int code_, intptr_t lParam) {
    for (dbgwin::CViewBas* view : Views()) view->OnNotify(code_, lParam);
  }

  test::FakeApp app;
  test::FakePaneHost host;
  CViewCod code;
  CViewBrk brk;
  CViewReg reg;
  CViewStk stk;
  CViewTrc trc;
};

class HexOperands : public isa::IOperandEvaluator {
 public:
  bool ConvertOperand(char, std::string_view text, uint32_t& value) override {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
  }
};

// A session on the simulator: the test chips, the trace armed, and the
// program loaded when given.
struct Session {
  explicit Session(const char* program) {
    chips = TestChipTables();
    chips.records[0].nFlashType = chips.records[1].nFlashType = 1;
    chips.records[0].dwM = chips.records[1].dwM = 128;
    io = std::make_unique<CIoY>();
    io->SetChipTables(&chips);
    io->SetHost(&host);
    io->OpenZem(0, 0);
    io->ResetControl(CIo::kResetNow);
    io->UpdateRunState();
    prg = std::make_unique<CPrgData>(io.get(), &chips, nullptr, &prg_host, ProgramSettings{});
    host.prg = prg.get();
    PdBindTarget(io.get(), &host, [this](uint32_t a, int& file, int32_t& row) {
      file = 0;
      return prg->FindLineOfAddress(a, file, row, false);
    });
    if (program != nullptr) {
      prg->LoadElf(program);
      while (prg->OnIdle()) {
      }
    }
    context = {io.get(), prg.get(), &services};
  }
  ~Session() {
    PdBindTarget(nullptr, nullptr, {});
    if (io->GetRunState() != CIo::BREAK) io->StopExecution(1);
    prg.reset();
    io->CloseZem();
  }
  bool WaitStopped() {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      io->UpdateRunState();
      io->OnIdle();
      if (io->ReadRunStateSnapshot().Stopped()) return true;
      std::this_thread::yield();
    }
    return false;
  }
  void SetPC(uint32_t pc) {
    ::DtIodReg reg{};
    io->DtIodReg(&reg, CIo::kOpGet);
    reg.dwPC = pc;
    reg.awR[15] = 0x400;
    io->DtIodReg(&reg, CIo::kOpSet);
  }
  uint64_t Cycles() {
    return io->WithSimLock([](CSimCore& s) { return *s.m_pClockCounter; });
  }

  ChipTables chips;
  Host host;
  RecordingProgramHost prg_host;
  std::unique_ptr<CIoY> io;
  std::unique_ptr<CPrgData> prg;
  Services services;
  DebugContext context;
};

// A single step of the counter program and the refresh of the five windows.
void BM_StepAndRefresh(benchmark::State& state) {
  Session s(QENTRA_COUNTER_ELF);
  Windows w(s.context);
  s.io->ArmTrace(1);
  s.SetPC(0x8000);
  w.Refresh(0);
  int step = 0;
  size_t drawn = 0;
  for (auto _ : state) {
    if (++step % 12 == 0) s.SetPC(0x8000);  // round the counter's loop again
    const int started = s.io->StartExecution(CIo::kExecSteps, 0, 0, 1, CIo::kReportSilent);
    if (started != 1 || !s.WaitStopped()) {
      std::fprintf(stderr, "start %d run state %u pc %X\n", started, s.io->GetRunState(),
                   static_cast<unsigned>(s.io->GetPC()));
      state.SkipWithError("the step did not end");
      break;
    }
    w.Notify(ZN_STOPPED, s.io->GetPC());
    w.Notify(ZN_REGISTERS_CHANGED, 0);
    drawn += w.Refresh(step);
  }
  state.counters["bytes/step"] =
      static_cast<double>(drawn) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_StepAndRefresh)->Unit(benchmark::kMillisecond);

// Nested loops (as the simulator's own benchmark runs them).
const std::vector<std::string> kLoopProgram = {
    "MOV R1,#64", "ADD R0,R1", "XOR R3,R0", "DEC R1,#0", "BNZ 8002", "INC R4,#0", "BR 8000",
};

// Cycles per second of the loop running flat out for `wall`, with the five
// windows refreshed every `tickMs` meanwhile when `windows`.
double RunRate(bool windows, int tickMs, std::chrono::milliseconds wall, double* refreshMs) {
  Session s(nullptr);
  HexOperands operands;
  uint32_t address = 0x8000;
  for (const std::string& line : kLoopProgram) {
    const isa::AssembledInstruction in = isa::AssembleText(line, address, operands);
    std::vector<uint8_t> bytes = in.Bytes();
    s.io->AccessMemory(CIo::kOpSet, bytes.data(), address, static_cast<int>(bytes.size()));
    s.io->IoWriteMemory(bytes.data(), address, static_cast<int>(bytes.size()));
    address += in.length;
  }
  // The main oscillator selected but not running: no pacing.
  uint8_t clocks[2] = {0x40, 0x00};
  s.io->AccessMemory(CIo::kOpSet, clocks, kSfrOcr0, 2);
  s.io->IoWriteMemory(clocks, kSfrOcr0, 2);
  s.SetPC(0x8000);
  std::unique_ptr<Windows> w;
  if (windows) w = std::make_unique<Windows>(s.context);
  s.io->StartExecution(0, 0, 0, 0, CIo::kReportSilent);
  if (w) w->Notify(ZN_RUNNING, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const uint64_t c0 = s.Cycles();
  const Clock::time_point t0 = Clock::now();
  double busy = 0;
  int ticks = 0;
  while (Clock::now() - t0 < wall) {
    if (w) {
      const Clock::time_point r0 = Clock::now();
      s.io->UpdateRunState();
      w->Refresh(ticks);
      busy += std::chrono::duration<double, std::milli>(Clock::now() - r0).count();
      ++ticks;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(tickMs));
  }
  const uint64_t c1 = s.Cycles();
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (refreshMs != nullptr) *refreshMs = ticks > 0 ? busy / ticks : 0;
  return static_cast<double>(c1 - c0) / seconds;
}

void BM_RunRateWithWindows(benchmark::State& state) {
  double free = 0, with = 0, refresh = 0;
  for (auto _ : state) {
    free = RunRate(false, 10, std::chrono::milliseconds(1000), nullptr);
    with =
        RunRate(true, static_cast<int>(state.range(0)), std::chrono::milliseconds(1000), &refresh);
  }
  state.counters["free cycles/s"] = free;
  state.counters["with windows cycles/s"] = with;
  state.counters["ratio"] = with / free;
  state.counters["refresh ms"] = refresh;
}
// Refreshes 100 and 1000 times a second.
BENCHMARK(BM_RunRateWithWindows)->Arg(10)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
