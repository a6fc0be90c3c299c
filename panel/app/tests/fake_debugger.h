// A debugger peer on a thread of its own, for the Segmo tests and
// benchmarks: its window answers every request 1 with the record set last,
// as the debugger's main frame does (later, not inside the request), and
// keeps the command lines sent to it.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "panel/link/debugger_link.h"
#include "panel/link/tests/panel_record.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"

namespace segmo_test {

class FakeDebugger {
 public:
  explicit FakeDebugger(const std::string& folder) : desktop_(folder) {
    thread_ = std::thread([this] {
      endpoint_ = desktop_.CreateEndpoint(segmo::kDebuggerWindowClass, "ZEM Debugger", loop_,
                                          [this](const platform::WindowMessage& m) -> int64_t {
                                            if (m.has_copy_data && m.copy_kind == kPanelCommandRequest) {
                                              std::lock_guard<std::mutex> g(mutex_);
                                              commands_.emplace_back(m.copy_data.c_str());
                                              return 1;
                                            }
                                            if (!m.has_copy_data || m.copy_data.size() != 4) return 0;
                                            if (m.copy_kind == 1) std::memcpy(&requester_, m.copy_data.data(), 4);
                                            return 1;
                                          });
      registered_ = endpoint_ != nullptr;
      ready_ = true;
      while (!stop_) {
        loop_.RunOnce(20);
        if (requester_ != 0) {
          const platform::WindowHandle to = requester_;
          requester_ = 0;
          std::string record;
          {
            std::lock_guard<std::mutex> g(mutex_);
            record = record_;
          }
          if (on_answer) on_answer();
          if (desktop_.SendCopyData(to, endpoint_->Handle(), 1, record, 5000)) ++answered_;
        }
      }
      endpoint_.reset();
    });
    while (!ready_) std::this_thread::yield();
  }
  ~FakeDebugger() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void SetRecord(std::string record) {
    std::lock_guard<std::mutex> g(mutex_);
    record_ = std::move(record);
  }
  int Answered() const { return answered_; }
  // Whether its window endpoint could be made in the folder.
  bool Registered() const { return registered_; }
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> g(mutex_);
    return commands_;
  }
  // Runs on the peer's thread just before each answer (set before the first).
  std::function<void()> on_answer;

 private:
  platform::Desktop desktop_;
  platform::PollLoop loop_;
  std::unique_ptr<platform::WindowEndpoint> endpoint_;
  std::thread thread_;
  std::atomic<bool> ready_{false}, stop_{false}, registered_{false};
  std::atomic<int> answered_{0};
  platform::WindowHandle requester_ = 0;
  std::mutex mutex_;
  std::vector<std::string> commands_;
  std::string record_ = PanelRecord("TQ71F000", 0, std::string(8, '\0'));
};

}  // namespace segmo_test
