// The instruction-set simulator: instructions per second on a loop-heavy
// program (the bare step, the step under a lock per instruction, and the
// back end's own run thread running flat out), and the paced run: simulated
// time against real time at the 1 us and 125 ns clocks with the CPU time the
// process spends meanwhile.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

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
