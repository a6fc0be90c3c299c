// The instruction-set simulator: instructions per second on a loop-heavy
// program (the bare step, the step under a lock per instruction, and the
// back end's own run thread running flat out, each also with the clock and
// two timers running and interrupting), and the paced run: simulated
// time against real time at the 1 us and 125 ns clocks with the CPU time the
// process spends meanwhile.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "debugger/core/isa/line_assembler.h"
#include "debugger/core/settings/chip_description.h"
#include "debugger/target/sim/io_y.h"

namespace {

using Clock = std::chrono::steady_clock;

class HexOperands : public isa::IOperandEvaluator {
 public:
  bool ConvertOperand(char, std::string_view text, uint32_t& value) override {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
  }
};

// Nested loops: per outer round 403 instructions and 603 cycles.
const std::vector<std::string> kLoopProgram = {
    "MOV R1,#64",  // 8000  (100 inner rounds)
    "ADD R0,R1",   // 8002
    "XOR R3,R0",   // 8004
    "DEC R1,#0",   // 8006
    "BNZ 8002",    // 8008  taken 3 cycles, last 2
    "INC R4,#0",   // 800A
    "BR 8000",     // 800C
};
constexpr double kInstructionsPerCycle = 403.0 / 603.0;

std::vector<uint8_t> AssembleLoop() {
  HexOperands operands;
  std::vector<uint8_t> code;
  uint32_t address = 0x8000;
  for (const std::string& line : kLoopProgram) {
    const isa::AssembledInstruction in = isa::AssembleText(line, address, operands);
    if (!in.ok) return {};
    const std::vector<uint8_t> bytes = in.Bytes();
    code.insert(code.end(), bytes.begin(), bytes.end());
    address += in.length;
  }
  return code;
}

const ChipTables& BuiltInChip() {
  static const ChipTables* tables = [] {
    auto* t = new ChipTables();
    t->InstallBuiltIn();
    return t;
  }();
  return *tables;
}

std::unique_ptr<CSimCore> LoopCore() {
  auto core = std::make_unique<CSimCore>(&BuiltInChip().records[0]);
  core->SimReset();
  core->m_bInReset = 0;
  core->m_wStopCause = 0;
  const std::vector<uint8_t> code = AssembleLoop();
  std::memcpy(core->m_abMem + 0x8000, code.data(), code.size());
  core->m_dwPC = 0x8000;
  return core;
}

// The peripherals a busy program keeps running: the main clock (125 ns a
// cycle), timer 0 interrupting every 256 cycles (mode 1, T0LR 0xFF; the
// run-thread benchmark sets its own count) at level 1 and the base timer
// every millisecond at level 3, both served by handlers in the boot
// vector area that clear their flag, count in R5 or R6 and return.
constexpr uint32_t kBootVectors = 0x78000 + 0x7E00;  // the built-in chip's ROM size + 0x7E00
const std::vector<std::pair<uint32_t, std::vector<std::string>>> kHandlers = {
    {kBootVectors + 4, {"JMPF 7FC00"}},
    {kBootVectors + 8, {"JMPF 7FC40"}},
    {0x7FC00, {"CLR1 7F0E,#3", "INC R5,#0", "IRET"}},
    {0x7FC40, {"CLR1 7F12,#1", "INC R6,#0", "IRET"}},
};
constexpr int kHandlerInstructions = 4;  // JMPF, CLR1, INC, IRET
const std::vector<std::pair<uint32_t, uint8_t>> kPeripheralSfrs = {
    {kSfrOcr0, 0x43},        {kSfrIl1l, 0x1C},     {kSfrBtcr, 0x44},
    {kSfrT0lr, 0xFF},        {kSfrT0Prescaler, 0x20}, {kSfrT0cnt, 0x05},
    {kSfrVectorBase, kVectorBaseBoot},
};

// Assembles the handlers and hands each instruction's bytes to `store`.
template <typename Store>
void AssembleHandlers(Store&& store) {
  HexOperands operands;
  for (const auto& [start, lines] : kHandlers) {
    uint32_t address = start;
    for (const std::string& line : lines) {
      const isa::AssembledInstruction in = isa::AssembleText(line, address, operands);
      if (in.ok) store(in.Bytes(), address);
      address += in.length;
    }
  }
}

// The simulation step alone, no lock.
void BM_SimStep(benchmark::State& state) {
  auto core = LoopCore();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) core->SimStep(false);
  }
  state.counters["instr/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimStep);

// The run thread's passes in batches, as it runs them while nobody waits
// for the lock.
void BM_SimRunPasses(benchmark::State& state) {
  auto core = LoopCore();
  const std::atomic<int> waiters{0};
  bool slice_end = false;
  double passes = 0;
  for (auto _ : state) {
    passes += core->SimRunPasses(1000, waiters, slice_end);
    if (slice_end) core->m_qwTickMark += kSimSliceNs;
  }
  state.counters["instr/s"] = benchmark::Counter(passes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimRunPasses);

// The step under an uncontended std::mutex taken per instruction, as the
// run thread takes the simulator lock.
void BM_SimStepLocked(benchmark::State& state) {
  auto core = LoopCore();
  std::mutex lock;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      lock.lock();
      core->SimStep(false);
      lock.unlock();
    }
  }
  state.counters["instr/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimStepLocked);

// The bare step with the timers interrupting: steps are instructions and
// interrupt acceptances.
void BM_SimStepPeripherals(benchmark::State& state) {
  auto core = LoopCore();
  AssembleHandlers([&](const std::vector<uint8_t>& bytes, uint32_t at) {
    std::memcpy(core->m_abMem + at, bytes.data(), bytes.size());
  });
  for (const auto& [address, value] : kPeripheralSfrs) core->m_abMem[address] = value;
  core->SimModelsChanged();
  core->m_awReg[kRegPsw] = kPswIE;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) core->SimStep(false);
  }
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimStepPeripherals);

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct RunFigures {
  double seconds;     // real time
  double cycles;      // cycles executed
  double simulated;   // ns of simulated time
  double cpuSeconds;  // CPU time of the process meanwhile
};

// Runs the loop on the back end's own thread for `wall` with OCR0/OCR1 set
// to the given clock selection.
RunFigures RunOnThread(uint8_t ocr0, uint8_t ocr1, std::chrono::milliseconds wall) {
  auto io = std::make_unique<CIoY>();
  io->SetChipTables(&BuiltInChip());
  io->OpenZem(0, 0);
  io->IoAssertReset();
  io->IoReleaseReset();
  const std::vector<uint8_t> code = AssembleLoop();
  io->IoWriteMemory(code.data(), 0x8000, static_cast<int>(code.size()));
  const uint8_t clocks[2] = {ocr0, ocr1};
  io->IoWriteMemory(clocks, kSfrOcr0, 2);
  ::DtIodReg reg{};
  io->IoReadRegisters(&reg);
  reg.dwPC = 0x8000;
  io->IoWriteRegisters(&reg);

  auto sample = [&] {
    return io->WithSimLock([](CSimCore& s) {
      return std::pair<uint64_t, uint64_t>{*s.m_pClockCounter, s.m_qwSimTime};
    });
  };
  io->IoGo();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // settle into the pace
  const auto [cycles0, sim0] = sample();
  const double cpu0 = ProcessCpuSeconds();
  const Clock::time_point t0 = Clock::now();
  std::this_thread::sleep_for(wall);
  const auto [cycles1, sim1] = sample();
  const double cpu1 = ProcessCpuSeconds();
  const Clock::time_point t1 = Clock::now();
  io->IoStop();
  io->CloseZem();
  return {std::chrono::duration<double>(t1 - t0).count(), static_cast<double>(cycles1 - cycles0),
          static_cast<double>(sim1 - sim0), cpu1 - cpu0};
}

// Flat out: the main oscillator selected but not running stops simulated
// time, so no slice ever ends and the thread never waits for a tick.
void BM_RunThreadFreeRunning(benchmark::State& state) {
  RunFigures f{};
  for (auto _ : state) f = RunOnThread(0x40, 0x00, std::chrono::milliseconds(1000));
  state.counters["instr/s"] = f.cycles * kInstructionsPerCycle / f.seconds;
  state.counters["cpu"] = f.cpuSeconds / f.seconds;
}
BENCHMARK(BM_RunThreadFreeRunning)->Iterations(1)->Unit(benchmark::kMillisecond);

// Flat out while another thread polls the run state back to back, as a
// caller waiting for a stop does: the run thread's rate against its own free
// run in the same process (ratio), and how long each poll waited for the
// lock. Each poll reads the stop cause and the clock counter under the lock,
// so the cycles between two polls show how long the run thread's turns were.
void BM_RunThreadWithBackToBackPoller(benchmark::State& state) {
  using namespace std::chrono;
  double ratio = 0, polls = 0, mean_us = 0, max_us = 0, cycles_per_poll = 0, max_cycles = 0;
  for (auto _ : state) {
    auto io = std::make_unique<CIoY>();
    io->SetChipTables(&BuiltInChip());
    io->OpenZem(0, 0);
    io->IoAssertReset();
    io->IoReleaseReset();
    const std::vector<uint8_t> code = AssembleLoop();
    io->IoWriteMemory(code.data(), 0x8000, static_cast<int>(code.size()));
    const uint8_t clocks[2] = {0x40, 0x00};  // simulated time stands: no slice ends
    io->IoWriteMemory(clocks, kSfrOcr0, 2);
    ::DtIodReg reg{};
    io->IoReadRegisters(&reg);
    reg.dwPC = 0x8000;
    io->IoWriteRegisters(&reg);
    auto cycles = [&] { return io->WithSimLock([](CSimCore& s) { return *s.m_pClockCounter; }); };
    io->IoGo();
    std::this_thread::sleep_for(milliseconds(100));
    const uint64_t free0 = cycles();
    const Clock::time_point f0 = Clock::now();
    std::this_thread::sleep_for(milliseconds(1000));
    const double free_rate =
        static_cast<double>(cycles() - free0) / duration<double>(Clock::now() - f0).count();

    uint64_t n = 0, last = cycles(), largest_turn = 0;
    double total_wait = 0, longest_wait = 0;
    const uint64_t polled0 = last;
    const Clock::time_point p0 = Clock::now();
    while (Clock::now() - p0 < milliseconds(1000)) {
      const Clock::time_point asked = Clock::now();
      const auto [stop_cause, now] = io->WithSimLock([](CSimCore& s) {
        return std::pair<uint16_t, uint64_t>{s.m_wStopCause, *s.m_pClockCounter};
      });
      benchmark::DoNotOptimize(stop_cause);
      const double waited = duration<double, std::micro>(Clock::now() - asked).count();
      total_wait += waited;
      longest_wait = std::max(longest_wait, waited);
      largest_turn = std::max(largest_turn, now - last);
      last = now;
      ++n;
    }
    const double seconds = duration<double>(Clock::now() - p0).count();
    io->IoStop();
    io->CloseZem();
    ratio = static_cast<double>(last - polled0) / seconds / free_rate;
    polls = static_cast<double>(n) / seconds;
    mean_us = total_wait / static_cast<double>(n);
    max_us = longest_wait;
    cycles_per_poll = static_cast<double>(last - polled0) / static_cast<double>(n);
    max_cycles = static_cast<double>(largest_turn);
  }
  state.counters["ratio"] = ratio;
  state.counters["polls/s"] = polls;
  state.counters["poll_mean_us"] = mean_us;
  state.counters["poll_max_us"] = max_us;
  state.counters["cycles/poll"] = cycles_per_poll;
  state.counters["cycles/poll_max"] = max_cycles;
}
BENCHMARK(BM_RunThreadWithBackToBackPoller)->Iterations(1)->Unit(benchmark::kMillisecond);

// Flat out with the peripherals on: the clock runs (125 ns a cycle) and the
// timers interrupt, while a pacer sets the tick event as fast as the run
// thread takes it, so no slice waits. Instructions are counted from the
// loop's rounds (R4, 403 instructions each) and the handlers' counts (R5,
// R6), sampled often enough that the 16-bit counters cannot wrap unseen.
void BM_RunThreadFreeRunningPeripherals(benchmark::State& state) {
  const uint32_t timer0_count = static_cast<uint32_t>(state.range(0));
  double instructions = 0, interrupts = 0, seconds = 0;
  for (auto _ : state) {
    auto io = std::make_unique<CIoY>(CIoY::Pacing::kManual);
    io->SetChipTables(&BuiltInChip());
    io->OpenZem(0, 0);
    io->IoAssertReset();
    io->IoReleaseReset();
    const std::vector<uint8_t> code = AssembleLoop();
    io->IoWriteMemory(code.data(), 0x8000, static_cast<int>(code.size()));
    AssembleHandlers([&](const std::vector<uint8_t>& bytes, uint32_t at) {
      io->IoWriteMemory(bytes.data(), at, static_cast<int>(bytes.size()));
    });
    for (const auto& [address, value] : kPeripheralSfrs) io->IoWriteMemory(&value, address, 1);
    // Timer 0 in mode 0: T0HR:T0LR + 1 cycles between interrupts.
    const uint8_t timer0[4] = {static_cast<uint8_t>(timer0_count - 1),
                               static_cast<uint8_t>((timer0_count - 1) >> 8), 0x05, 0x00};
    io->IoWriteMemory(timer0, kSfrT0lr, 4);
    ::DtIodReg reg{};
    io->IoReadRegisters(&reg);
    reg.dwPC = 0x8000;
    reg.awR[kRegPsw] = kPswIE;
    io->IoWriteRegisters(&reg);
    std::atomic<bool> stop{false};
    std::thread pacer([&] {
      while (!stop.load(std::memory_order_relaxed)) {
        io->PaceTick();
        std::this_thread::yield();
      }
    });
    auto counts = [&] {
      return io->WithSimLock([](CSimCore& c) {
        return std::array<uint16_t, 3>{c.m_awReg[4], c.m_awReg[5], c.m_awReg[6]};
      });
    };
    io->IoGo();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::array<uint16_t, 3> last = counts();
    uint64_t rounds = 0, handled = 0;
    const Clock::time_point t0 = Clock::now();
    while (Clock::now() - t0 < std::chrono::milliseconds(1000)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const std::array<uint16_t, 3> now = counts();
      rounds += static_cast<uint16_t>(now[0] - last[0]);
      handled += static_cast<uint16_t>(now[1] - last[1]) + static_cast<uint16_t>(now[2] - last[2]);
      last = now;
    }
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    io->IoStop();
    stop.store(true);
    pacer.join();
    io->CloseZem();
    instructions = 403.0 * static_cast<double>(rounds) +
                   kHandlerInstructions * static_cast<double>(handled);
    interrupts = static_cast<double>(handled);
  }
  state.counters["instr/s"] = instructions / seconds;
  state.counters["interrupts/s"] = interrupts / seconds;
}
// Timer 0 every 256 cycles (32 us simulated), and every 8,000 (1 ms).
BENCHMARK(BM_RunThreadFreeRunningPeripherals)
    ->Arg(256)
    ->Arg(8000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Paced: simulated over real time (1.00 keeps pace) and the CPU share of a
// core the process uses meanwhile (run thread, ticker and the idle main thread).
void BM_RunThreadPaced(benchmark::State& state) {
  const uint8_t ocr0 = static_cast<uint8_t>(state.range(0));
  RunFigures f{};
  for (auto _ : state) f = RunOnThread(ocr0, 0x00, std::chrono::milliseconds(3000));
  state.counters["ratio"] = f.simulated / (f.seconds * 1e9);
  state.counters["cpu"] = f.cpuSeconds / f.seconds;
  state.counters["instr/s"] = f.cycles * kInstructionsPerCycle / f.seconds;
}
// 0x00: the RC clock after reset, 1,000 ns a cycle; 0x42: the main clock, 125 ns.
BENCHMARK(BM_RunThreadPaced)->Arg(0x00)->Arg(0x42)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
