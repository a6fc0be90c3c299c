// Opening a 50 MB source in Scrivo and going to its last line (read, code
// page conversion, the control filled, the caret moved and the window
// painted; and on until the colouring has caught up), beside the whole text
// read and converted first and then put into a shown control (how the
// editor opened files before), the same file through a plain editing
// control's own LoadFile, and the read and conversion alone. In-process on a
// private Xvfb display; and the program itself started as the IDE starts
// it, until it answers at the last line (wall and CPU time, peak memory).
// And a source of one long line, without word wrap: opened and painted,
// and the program on it: shown, at rest, and a key typed at its end.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/process_use.h"
#include "editor/app/scrivo_frame.h"
#include "editor/core/editor_orders.h"
#include "editor/core/text_file.h"
#include "platform/codepage.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "testing/gui/in_process_toolkit.h"
#include "testing/temp_folder.h"

namespace {

constexpr size_t kFileBytes = size_t{50} << 20;

struct World {
  testing_support::TempFolder temp;
  std::unique_ptr<testing_gui::InProcessToolkit> toolkit;
  std::string path, small_path;
  int last_line = 0;
};
World* g_world = nullptr;

std::string MakeSource() {
  std::string out;
  out.reserve(kFileBytes + 100);
  for (int n = 0; out.size() < kFileBytes; ++n) {
    out += "        mov     r3, #0x1234          // step " + std::to_string(n) + "\r\n";
    // A comment in the Japanese code page now and then.
    if (n % 64 == 0) out += "// \x95\x5C\x8E\xA6 \x83\x5C\x83\x74\x83\x67\r\n";
  }
  return out;
}

// A shown editor started as the IDE starts it, on the Japanese code page.
scrivo::ScrivoFrame* ShownEditor() {
  scrivo::StartOptions options;
  options.command.ide = true;
  options.code_page = 932;
  auto* frame = new scrivo::ScrivoFrame(options);
  frame->Show();
  frame->InitialUpdate(0);
  return frame;
}

void BM_ScrivoOpenToLastLine(benchmark::State& state) {
  scrivo::ScrivoFrame* frame = ShownEditor();
  for (auto _ : state) {
    frame->OpenFile(g_world->path);
    frame->GotoLine(g_world->last_line);
    frame->Control()->Update();
  }
  if (frame->Control()->GetCurrentLine() != g_world->last_line) state.SkipWithError("not on the last line");
  // The text is the file's, converted whole.
  editor::LoadedFile whole;
  editor::LoadTextFile(g_world->path, 932, whole, nullptr);
  const wxCharBuffer shown = frame->Control()->GetTextRaw();
  if (std::string_view(shown.data(), shown.length()) != whole.utf8) state.SkipWithError("another text");
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_ScrivoOpenToLastLine)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same, on until the colouring has reached the last line: the lexer's
// pass over the text runs in idle time after the text is shown.
void BM_ScrivoOpenColouredToLastLine(benchmark::State& state) {
  scrivo::ScrivoFrame* frame = ShownEditor();
  wxStyledTextCtrl* v = frame->Control();
  for (auto _ : state) {
    frame->OpenFile(g_world->path);
    frame->GotoLine(g_world->last_line);
    v->Update();
    for (int rounds = 0; v->GetEndStyled() < v->GetLength(); ++rounds) {
      if (rounds > 1000000) {
        state.SkipWithError("the colouring does not reach the end");
        break;
      }
      wxTheApp->ProcessIdle();
      v->Update();
    }
  }
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_ScrivoOpenColouredToLastLine)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole text read and converted first, then put into the shown
// control with its change notices off: how the editor opened files before
// it filled a document apart, a piece at a time.
void BM_WholeTextIntoShownControl(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "whole", wxDefaultPosition, wxSize(800, 600));
  auto* v = new wxStyledTextCtrl(frame, wxID_ANY);
  frame->Show();
  for (auto _ : state) {
    editor::LoadedFile f;
    editor::LoadTextFile(g_world->path, 932, f, nullptr);
    v->SetUndoCollection(false);
    v->SetModEventMask(0);
    v->ClearAll();
    v->Allocate(static_cast<int>(f.utf8.size()) + 1);
    v->AddTextRaw(f.utf8.data(), static_cast<int>(f.utf8.size()));
    v->SetModEventMask(wxSTC_MODEVENTMASKALL);
    v->SetUndoCollection(true);
    v->EmptyUndoBuffer();
    v->GotoLine(g_world->last_line);
    v->Update();
  }
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_WholeTextIntoShownControl)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainControlLoadFile(benchmark::State& state) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "plain", wxDefaultPosition, wxSize(800, 600));
  auto* v = new wxStyledTextCtrl(frame, wxID_ANY);
  frame->Show();
  for (auto _ : state) {
    v->LoadFile(g_world->path);
    v->GotoLine(v->GetLineCount() - 1);
    v->Update();
  }
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_PlainControlLoadFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The file read and converted from the code page alone, without the
// control: into one string, as the editor read files before.
void BM_ReadAndConvert(benchmark::State& state) {
  for (auto _ : state) {
    editor::LoadedFile f;
    editor::LoadTextFile(g_world->path, 932, f, nullptr);
    benchmark::DoNotOptimize(f.utf8.data());
  }
}
BENCHMARK(BM_ReadAndConvert)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same a piece at a time, as the editor reads, with nothing kept.
void BM_ReadAndConvertPieces(benchmark::State& state) {
  struct Null : editor::TextSink {
    bool Begin(uint64_t, std::string*) override { return true; }
    bool Put(std::string_view, std::string*) override { return true; }
  } sink;
  for (auto _ : state) {
    editor::LoadedFile f;
    editor::StreamTextFile(g_world->path, 932, sink, f, nullptr);
  }
}
BENCHMARK(BM_ReadAndConvertPieces)->Unit(benchmark::kMillisecond)->Iterations(3);

// CPU milliseconds and peak resident megabytes of a running process.
using testing_support::ProcessUse;

// The program started as the IDE starts it for `line` of `path`, with
// `env` ("NAME=value") added to the display's environment.
bool StartEditor(platform::Process& editor, const std::string& path, int line, const std::vector<std::string>& env,
                 std::string* error) {
  platform::ProcessOptions o;
  // Another build of the program may be named for a comparison.
  const char* program = std::getenv("SCRIVO_PROGRAM");
  o.argv = {program ? program : QENTRA_SCRIVO_PROGRAM, "/IDE", "/Line:" + std::to_string(line), path};
  o.env = g_world->toolkit->Display().Environment();
  o.env->insert(o.env->end(), env.begin(), env.end());
  return editor.Start(o, error);
}

// Whether the editor's window shows up and answers a request for `line`
// within `timeout_ms` each: the file is in and the event loop running.
bool Answers(platform::Process& editor, platform::Desktop& desktop, uint32_t cursor, int line, int timeout_ms) {
  platform::WindowHandle window = 0;
  for (int waited = 0; window == 0 && waited < timeout_ms && editor.Running(); waited += 2) {
    for (const platform::WindowInfo& w : desktop.EnumWindows())
      if (w.pid == editor.Pid() && w.window_class == editor::kEditorWindowClass) window = w.handle;
    if (window == 0) ::usleep(2000);
  }
  return window != 0 && desktop.SendMessage(window, cursor, line, 0, timeout_ms).has_value();
}

// The program started as the IDE starts it for the last line, until its
// window answers a line request: the file is in, the caret on the line and
// the event loop running. Manual time: from the start to that answer.
// Argument 1: a one-line file in place of the large one (the start alone).
void BM_ProgramOpenToLastLine(benchmark::State& state) {
  const bool small = state.range(0) == 1;
  const std::string& path = small ? g_world->small_path : g_world->path;
  const int line = small ? 1 : g_world->last_line + 1;
  platform::Desktop desktop(g_world->toolkit->Display().EndpointFolder());
  const uint32_t cursor = desktop.RegisterWindowMessage(editor::kCursorLineMessage);
  double cpu_total = 0, peak = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    platform::Process editor;
    std::string error;
    if (!StartEditor(editor, path, line, {"LC_CTYPE=ja_JP.SJIS"}, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    const bool answered = Answers(editor, desktop, cursor, line, 60000);
    const auto end = std::chrono::steady_clock::now();
    double cpu_ms = 0, peak_mb = 0;
    ProcessUse(editor.Pid(), cpu_ms, peak_mb);
    editor.Terminate();
    editor.Wait(30000);
    if (!answered) {
      state.SkipWithError("the editor did not answer");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    cpu_total += cpu_ms;
    peak = std::max(peak, peak_mb);
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu_total, benchmark::Counter::kAvgIterations);
  state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_ProgramOpenToLastLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// A source of one line without word wrap: `bytes` of assembler words
// and no line ending, written once for the benchmarks that use it.
const std::string& OneLineFile(size_t bytes) {
  static std::map<size_t, std::string> made;
  std::string& path = made[bytes];
  if (!path.empty()) return path;
  std::string text;
  text.reserve(bytes + 64);
  for (int n = 0; text.size() < bytes; ++n) text += "mov r3, #0x" + std::to_string(n % 9973) + " ; ";
  text.resize(bytes);
  path = g_world->temp.Write("line" + std::to_string(bytes) + ".S", text);
  return path;
}

// One line of 20,000,000 bytes opened and painted (goal: within 2 s).
void BM_OneLineOpenPainted(benchmark::State& state) {
  scrivo::ScrivoFrame* frame = ShownEditor();
  const std::string& path = OneLineFile(20000000);
  for (auto _ : state) {
    frame->OpenFile(path);
    frame->ShownView()->Refresh();
    frame->ShownView()->Update();
  }
  frame->Destroy();
  wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_OneLineOpenPainted)->Unit(benchmark::kMillisecond)->Iterations(2);

// The program on a one-line file of 20 MB (argument 20) or 200 MB
// (argument 200; goal: shown within 10 s at under 4 times its size), until
// its window answers a line request; then its CPU time over 5 s at rest
// (goal: none to speak of, once the caret's blink time has passed), and the
// CPU time End and one typed letter cost (goal: under 100 ms).
void BM_ProgramOneLine(benchmark::State& state) {
  const std::string& path = OneLineFile(static_cast<size_t>(state.range(0)) * 1000000);
  platform::Desktop desktop(g_world->toolkit->Display().EndpointFolder());
  const uint32_t cursor = desktop.RegisterWindowMessage(editor::kCursorLineMessage);
  double peak = 0, rest_ms = 0, key_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    platform::Process editor;
    std::string error;
    if (!StartEditor(editor, path, 1, {}, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    const bool answered = Answers(editor, desktop, cursor, 1, 300000);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (!answered) {
      editor.Terminate();
      editor.Wait(30000);
      state.SkipWithError("the editor did not answer");
      break;
    }
    // End and a letter, until the program is at rest again.
    double typed_ms = -1, before_ms = 0, now_ms = 0, peak_mb = 0;
    ProcessUse(editor.Pid(), before_ms, peak_mb);
    now_ms = before_ms;
    const std::string name = path.substr(path.rfind('/') + 1) + " - Scrivo";
    if (!g_world->toolkit->Display().Xdotool({"search", "--onlyvisible", "--name", name, "windowfocus", "--sync",
                                              "key", "End", "x"}))
      state.SkipWithError("no window to type into");
    // (A caret that blinks on keeps it from rest: a minute at most.)
    for (int waited = 0; typed_ms != now_ms && waited < 60; waited += 2) {
      typed_ms = now_ms;
      ::sleep(2);
      ProcessUse(editor.Pid(), now_ms, peak_mb);
    }
    key_ms += typed_ms - before_ms;
    // At rest: past the desktop's blink time (10 s) after the key, 5 s of
    // CPU time.
    ::sleep(12);
    double rest_start_ms = 0, rest_end_ms = 0;
    ProcessUse(editor.Pid(), rest_start_ms, peak_mb);
    ::sleep(5);
    ProcessUse(editor.Pid(), rest_end_ms, peak_mb);
    rest_ms += rest_end_ms - rest_start_ms;
    peak = std::max(peak, peak_mb);
    editor.Terminate();
    editor.Wait(30000);
  }
  state.counters["peak_mb"] = peak;
  state.counters["rest_cpu_ms_in_5s"] = benchmark::Counter(rest_ms, benchmark::Counter::kAvgIterations);
  state.counters["end_and_key_cpu_ms"] = benchmark::Counter(key_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProgramOneLine)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  World world;
  g_world = &world;
  // This process runs on the private display with its settings folders.
  world.toolkit = std::make_unique<testing_gui::InProcessToolkit>(world.temp.Path(), "bench-scrivo-open");
  if (!world.toolkit->Ok()) {
    std::fprintf(stderr, "%s\n", world.toolkit->Error().c_str());
    return 1;
  }
  const std::string source = MakeSource();
  world.path = world.temp.Write("big.S", source);
  world.small_path = world.temp.Write("small.S", "        nop\r\n");
  int lines = 0;
  for (char c : source) lines += c == '\n';
  world.last_line = lines;  // the empty line after the last ending
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
