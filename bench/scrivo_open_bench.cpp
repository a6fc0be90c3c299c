// Opening a 50 MB source in Scrivo and going to its last line (read, code
// page conversion, the control filled, the caret moved and the window
// painted; and on until the colouring has caught up), beside the same file through a plain editing control's own
// LoadFile, and the read and conversion alone. Runs in-process on a
// private Xvfb display.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "editor/app/scrivo_frame.h"
#include "editor/core/text_file.h"
#include "platform/codepage.h"
#include "testing/gui/xvfb_display.h"
#include "testing/temp_folder.h"

namespace {

constexpr size_t kFileBytes = size_t{50} << 20;

struct World {
  testing_support::TempFolder temp;
  std::unique_ptr<testing_gui::XvfbDisplay> display;
  std::string path;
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

// The file read and converted from the code page alone, without the control.
void BM_ReadAndConvert(benchmark::State& state) {
  for (auto _ : state) {
    editor::LoadedFile f;
    editor::LoadTextFile(g_world->path, 932, f, nullptr);
    benchmark::DoNotOptimize(f.utf8.data());
  }
}
BENCHMARK(BM_ReadAndConvert)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  World world;
  g_world = &world;
  world.display = std::make_unique<testing_gui::XvfbDisplay>(world.temp.Path());
  if (!world.display->Ok()) {
    std::fprintf(stderr, "no display: %s\n", world.display->Error().c_str());
    return 1;
  }
  // This process runs on the private display with its settings folders.
  for (const std::string& entry : world.display->Environment()) {
    const size_t eq = entry.find('=');
    ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
  }
  const std::string source = MakeSource();
  world.path = world.temp.Write("big.S", source);
  int lines = 0;
  for (char c : source) lines += c == '\n';
  world.last_line = lines;  // the empty line after the last ending
  int wx_argc = 1;
  char* wx_argv[] = {argv[0], nullptr};
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(wx_argc, wx_argv) || !wxTheApp->CallOnInit()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  return 0;
}
