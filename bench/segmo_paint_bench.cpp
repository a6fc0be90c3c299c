// Segmo's own path in one process, on a private Xvfb display: a segment
// record taken by the panel link from a debugger peer, the idle pass that
// relights the document, and the panel view's paint that shows it. Measured
// per rate: the time from the record's arrival to that paint (the manual
// time, and its longest as a share of the poll period: the goal is that
// the panel follows within one poll period), the time from the debugger's
// data changing to the paint, and the poll period itself.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/splitter.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gui/wx_event_loop.h"
#include "panel/app/segmo_views.h"
#include "panel/app/tests/fake_debugger.h"
#include "panel/db/panel_db.h"
#include "panel/doc/panel_doc.h"
#include "panel/link/debugger_link.h"
#include "platform/desktop.h"
#include "testing/gui/in_process_toolkit.h"
#include "testing/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// The left view, telling when a paint showed element (common 0, segment 0)
// in the state the run waits for.
class TimedView : public segmo::CZpeView1 {
 public:
  using CZpeView1::CZpeView1;
  void OnDraw(wxDC& dc) override {
    CZpeView1::OnDraw(dc);
    if (want < 0 || ctx_.doc->lit[0][0] != want) return;
    painted = Clock::now();
    want = -1;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->Exit();
  }
  int want = -1;
  Clock::time_point painted;
};

void BM_RecordToPaint(benchmark::State& state) {
  const int32_t rate = static_cast<int32_t>(state.range(0));
  testing_support::TempFolder runtime;
  paneldb::CPanelDatabase db;
  paneldb::LoadZqdScript(db, std::string(QENTRA_SUITE_DIR) + "/ZPE_DB/TQ71F000.ZQD", [](const std::string&) {});
  segmo::CSegmoDoc doc(db);
  if (!doc.NewPanelLayout(db.FindChip("TQ71F000"))) return state.SkipWithError("no sample panel");
  doc.rate = rate;

  // The program's frame: the two views in a splitter, the 100 ms timer and
  // the idle pass, and its window endpoint on the toolkit's loop.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "ZEM Panel Emulator", wxPoint(0, 0), wxSize(800, 600));
  segmo::CPanelEditor editor(doc);
  segmo::ViewContext ctx;
  ctx.doc = &doc;
  ctx.editor = &editor;
  ctx.normal = wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE).FaceName("Liberation Mono"));
  ctx.turned = ctx.normal;
  auto* splitter = new wxSplitterWindow(frame, wxID_ANY);
  auto* left = new TimedView(splitter, ctx);
  auto* right = new segmo::CZpeView2(splitter, ctx);
  left->SetPeer(right);
  right->SetPeer(left);
  splitter->SplitVertically(left, right, 400);
  doc.on_refresh = [&](int hint) {
    left->OnDocUpdate(hint);
    right->OnDocUpdate(hint);
  };
  frame->Show();
  doc.RefreshPanel();

  platform::Desktop desktop(runtime.Path());
  segmo::CDebuggerLink link(desktop, db);
  gui::WxEventLoop loop;
  loop.SetAfterCallback([] { wxWakeUpIdle(); });
  // The arrival of the first record that carries the state waited for.
  std::atomic<int> awaited{-1};
  Clock::time_point arrived;
  auto endpoint = desktop.CreateEndpoint(
      segmo::kSegmoWindowClass, "ZEM Panel Emulator", loop, [&](const platform::WindowMessage& m) -> int64_t {
        if (m.has_copy_data && m.copy_kind == 1 && m.copy_data.size() > segmo::kRecordHeaderBytes &&
            (m.copy_data[segmo::kRecordHeaderBytes] & 1) == awaited) {
          arrived = Clock::now();
          awaited = -1;
        }
        return link.OnWindowMessage(m);
      });
  if (!endpoint) return state.SkipWithError("no window endpoint");
  link.SetOwnWindow(endpoint->Handle());
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    link.OnTimer();
    wxWakeUpIdle();
  });
  frame->Bind(wxEVT_IDLE, [&](wxIdleEvent&) { segmo::FollowDebugger(link, doc); });
  timer.Start(segmo::kLinkTimerMs);

  segmo_test::FakeDebugger debugger(runtime.Path());
  std::atomic<int64_t> first_poll{0}, last_poll{0};
  std::atomic<int> polls{0};
  debugger.on_answer = [&] {
    const int64_t now = Clock::now().time_since_epoch().count();
    if (polls++ == 0) first_poll = now;
    last_poll = now;
  };

  double change_sum = 0, latency_max = 0;
  int on = 0;
  for (auto _ : state) {
    on ^= 1;
    left->want = on;
    awaited = on;
    const auto changed = Clock::now();
    debugger.SetRecord(segmo_test::PanelRecord("TQ71F000", 1, std::string(1, static_cast<char>(on)) + std::string(7, '\0')));
    // The toolkit's loop runs until the view has painted the new state.
    bool late = false;
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      late = true;
      if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->Exit();
    });
    guard.StartOnce(10000);
    {
      wxGUIEventLoop run;
      wxEventLoopActivator active(&run);
      run.Run();
    }
    guard.Stop();
    if (late) {
      state.SkipWithError("the panel did not follow");
      break;
    }
    const double latency = std::chrono::duration<double>(left->painted - arrived).count();
    state.SetIterationTime(latency);
    latency_max = std::max(latency_max, latency);
    change_sum += std::chrono::duration<double, std::milli>(left->painted - changed).count();
  }
  const int n = polls.load();
  const double period_ms = n > 1 ? (last_poll - first_poll) / 1e6 / (n - 1) : 0;
  state.counters["poll_period_ms"] = period_ms;
  state.counters["change_to_paint_ms"] = change_sum / static_cast<double>(state.iterations());
  state.counters["arrival_to_paint_max_ms"] = latency_max * 1e3;
  // The goal: under 1, every record painted before the next poll.
  state.counters["arrival_to_paint_max_periods"] = period_ms > 0 ? latency_max * 1e3 / period_ms : 0;

  timer.Stop();
  debugger.Stop();
  endpoint.reset();
  doc.on_refresh = nullptr;
  frame->Destroy();
  wxYield();
}
// Rates Hi, Middle and Low.
BENCHMARK(BM_RecordToPaint)->Arg(0)->Arg(1)->Arg(2)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  testing_support::TempFolder temp;
  testing_gui::InProcessToolkit toolkit(temp.Path(), "bench-segmo-paint");
  if (!toolkit.Ok()) {
    std::fprintf(stderr, "%s\n", toolkit.Error().c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
