// Flash programming on the simulator with the largest ROM (992 pages): the
// programming before every start when nothing changed (the compare alone),
// when one block of every page changed, and one idle pass of the
// write-behind.
#include <benchmark/benchmark.h>

#include <memory>

#include "debugger/core/settings/chip_description.h"
#include "debugger/target/sim/io_y.h"

namespace {

constexpr uint32_t kLargestRom = 0xF8000;

class ConfirmingHost : public NullIoHost {
 public:
  bool ConfirmFlashErase() override { return true; }
};

class FlashIo : public CIoY {
 public:
  FlashIo() : CIoY(Pacing::kManual) {}
  using CIo::FlushFlash;
  using CIo::SyncFlashPages;
  uint8_t* Rom() { return m_abRom; }
  void RestartWriteBehind() { m_flash.dwWriteIndex = 0; }
};

struct FlashTarget {
  FlashTarget() {
    chips.InstallBuiltIn();
    chips.records[0].dwRomSize = kLargestRom;
    chips.records[0].nFlashType = 1;
    io->SetChipTables(&chips);
    io->SetHost(&host);
    io->OpenZem(0, 0);
    for (uint32_t i = 0; i < kLargestRom; ++i) io->Rom()[i] = static_cast<uint8_t>(i * 13 + 1);
    IoLockGuard guard(io->Lock);
    io->UpdateFlash();
    io->FlushFlash();
  }
  ~FlashTarget() { io->CloseZem(); }
  ChipTables chips;
  ConfirmingHost host;
  std::unique_ptr<FlashIo> io = std::make_unique<FlashIo>();
};

void BM_FlushFlashNothingChanged(benchmark::State& state) {
  FlashTarget t;
  IoLockGuard guard(t.io->Lock);
  for (auto _ : state) benchmark::DoNotOptimize(t.io->FlushFlash());
}
BENCHMARK(BM_FlushFlashNothingChanged)->Unit(benchmark::kMicrosecond);

void BM_FlushFlashOneBlockPerPage(benchmark::State& state) {
  FlashTarget t;
  IoLockGuard guard(t.io->Lock);
  for (auto _ : state) {
    for (uint32_t page = 0; page < kLargestRom / CIo::kFlashPage; ++page) {
      t.io->Rom()[page * CIo::kFlashPage] ^= 1;
    }
    benchmark::DoNotOptimize(t.io->FlushFlash());
  }
}
BENCHMARK(BM_FlushFlashOneBlockPerPage)->Unit(benchmark::kMicrosecond);

// One idle pass of the write-behind over pages that need no writing.
void BM_WriteBehindPassNothingChanged(benchmark::State& state) {
  FlashTarget t;
  IoLockGuard guard(t.io->Lock);
  for (auto _ : state) {
    t.io->RestartWriteBehind();
    benchmark::DoNotOptimize(t.io->SyncFlashPages(0));
  }
}
BENCHMARK(BM_WriteBehindPassNothingChanged)->Unit(benchmark::kMicrosecond);

}  // namespace
