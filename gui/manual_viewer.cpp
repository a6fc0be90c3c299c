/*
 * Opens a manual by running xdg-open as a separate process and polling it with a timer, so the
 * caller does not wait for it.
 */
#include "gui/manual_viewer.h"

#include <utility>

namespace gui {

namespace {
// The starter hands the file to a viewer and ends within a moment.
constexpr int kWatchMs = 200;
}  // namespace

ManualViewer::ManualViewer(std::function<void(const std::string&)> report) : report_(std::move(report)) {
  watch_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Check(); });
}

ManualViewer::~ManualViewer() { watch_.Stop(); }

void ManualViewer::Open(const std::string& path) {
  if (starter_.Started() && starter_.Running()) return;
  starter_ = platform::Process();
  platform::ProcessOptions options;
  options.argv = {"xdg-open", path};
  options.in = platform::StreamMode::kNull;
  path_ = path;
  std::string error;
  if (!starter_.Start(options, &error)) {
    report_("No viewer could be started for the manual " + path + ": " + error);
    return;
  }
  watch_.Start(kWatchMs);
}

void ManualViewer::Check() {
  if (!starter_.Started()) {
    watch_.Stop();
    return;
  }
  if (starter_.Running()) return;
  // The timer stops and the process is reset before report_, so events handled while a message box
  // is up cannot report the same end twice.
  watch_.Stop();
  const std::optional<int> code = starter_.ExitCode();
  starter_ = platform::Process();
  // An empty optional differs from 0 too, so a missing exit code counts as failure.
  if (code != 0) report_("No viewer could be started for the manual " + path_ + ".");
}

}  // namespace gui
