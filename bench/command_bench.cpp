// The executor runs every line of a batch file, a menu item or another
// program's request; a long batch of simple lines must stay cheap.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/executor.h"

namespace {

// Two windows that decline every line, as most do.
struct DecliningView : ICommandView {
  int OnCommand(CDialogCommand&) override { return 0; }
  bool AnswerQuery(int, std::string&) override { return false; }
};

struct Views : IViewList {
  std::vector<ICommandView*> ViewsTopFirst() override { return {&a, &b}; }
  DecliningView a, b;
};

// A family that knows D with a range, as the memory commands do.
struct DumpFamily : ICommandFamily {
  int OnCommand(CDialogCommand& command) override {
    AddressRange range;
    if (command.Match(0, "Dump %Y", &range) != -1) return 0;
    sum += range.end - range.start;
    return 1;
  }
  uint64_t sum = 0;
};

struct Declining : ICommandFamily {
  int OnCommand(CDialogCommand& command) override {
    uint32_t v = 0;
    return command.Match(0, "WINdow %H", &v) != 0 ? 1 : 0;
  }
};

}  // namespace

static void BM_Execute100000SimpleLines(benchmark::State& state) {
  Views views;
  DumpFamily dump;
  Declining other;
  CommandEnvironment& env = CommandEnv();
  env.views = &views;
  env.families[kFamilyOther] = &other;
  env.families[kFamilyDebug1] = &other;
  env.families[kFamilyDebug2] = &dump;
  TheConsole().m_bCapture = false;
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) lines.push_back("@D " + std::to_string(8000 + i) + " L10");
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) ExecuteCommand(lines[static_cast<size_t>(i % 100)]);
    TheConsole().m_strConsole.clear();
  }
  benchmark::DoNotOptimize(dump.sum);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
  env = CommandEnvironment{};
}
BENCHMARK(BM_Execute100000SimpleLines)->Unit(benchmark::kMillisecond);

static void BM_ParseLine(benchmark::State& state) {
  for (auto _ : state) {
    CDialogCommand command("EX \"/home/user/my batch.cmd\" 8000 L10, $$1", 0);
    benchmark::DoNotOptimize(command.m_astrTokens.data());
  }
}
BENCHMARK(BM_ParseLine);
