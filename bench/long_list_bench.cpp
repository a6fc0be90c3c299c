// A list of 10 K, 20 K and 100 K data symbols until the shown list has
// been painted: the virtual list the new-watch-point form shows them in
// (it asks for the shown rows' texts only), the list box filled in one call
// with fixed-height rows that it had before, and the item-by-item fill that
// one replaced (1 K, 5 K and 10 K: 10 K took about 20 s). In-process on a
// private Xvfb display.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listbox.h>

#include <cstdio>
#include <memory>

#include "gui/long_list.h"
#include "gui/virtual_list.h"
#include "testing/gui/in_process_toolkit.h"
#include "testing/temp_folder.h"

namespace {

wxArrayString Symbols(long n) {
  wxArrayString out;
  out.reserve(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) out.push_back(wxString::Format("table_%06ld", i));
  return out;
}

template <typename Fill>
void RunFill(benchmark::State& state, Fill fill) {
  const wxArrayString items = Symbols(state.range(0));
  auto* frame = new wxFrame(nullptr, wxID_ANY, "New Watchpoint", wxPoint(0, 0), wxSize(300, 600));
  auto* list = new wxListBox(frame, 5416, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                             wxLB_EXTENDED | wxLB_NEEDED_SB);
  frame->Show();
  wxTheApp->Yield();
  for (auto _ : state) {
    fill(list, items);
    list->Update();
    wxTheApp->Yield();
  }
  if (list->GetCount() != items.size()) state.SkipWithError("not every symbol listed");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  frame->Destroy();
  wxTheApp->Yield();
}

void BM_FillLongList(benchmark::State& state) { RunFill(state, gui::FillLongList); }
BENCHMARK(BM_FillLongList)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_VirtualList(benchmark::State& state) {
  const wxArrayString items = Symbols(state.range(0));
  auto* frame = new wxFrame(nullptr, wxID_ANY, "New Watchpoint", wxPoint(0, 0), wxSize(300, 600));
  auto* list = new gui::VirtualList(frame, 5416, [&items](long row) { return items[static_cast<size_t>(row)]; });
  frame->Show();
  wxTheApp->Yield();
  for (auto _ : state) {
    list->SetRowCount(static_cast<long>(items.size()));
    list->Update();
    wxTheApp->Yield();
  }
  if (list->GetItemCount() != static_cast<int>(items.size())) state.SkipWithError("not every symbol listed");
  state.SetItemsProcessed(state.iterations() * state.range(0));
  frame->Destroy();
  wxTheApp->Yield();
}
BENCHMARK(BM_VirtualList)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AppendEachSymbol(benchmark::State& state) {
  RunFill(state, [](wxListBox* list, const wxArrayString& items) {
    list->Clear();
    for (const wxString& item : items) list->Append(item);
  });
}
BENCHMARK(BM_AppendEachSymbol)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  testing_support::TempFolder temp;
  testing_gui::InProcessToolkit toolkit(temp.Path(), "bench-long-list");
  if (!toolkit.Ok()) {
    std::fprintf(stderr, "%s\n", toolkit.Error().c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
