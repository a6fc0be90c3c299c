// A scripted driver: devices with a status word, driver key name,
// information block and flash kept in memory. Every request is logged and
// single requests can be made to fail or to run past their time-out.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "firmware/updater/dev_drv.h"

namespace fake {

struct LoggedRequest {
  uint32_t ioctl = 0;
  uint32_t code = 0;
  uint32_t unit = 0;
  uint8_t command = 0;
  uint16_t value = 0;
  uint16_t block = 0;
  uint32_t direction = 0;
  int timeout_ms = 0;
};

struct FakeDevice {
  uint32_t status = 0;
  std::u16string key_name = u"KeyOne";
  fwdrv::DevInfoBlock info;
  int answering_unit = -1;  // the only unit index the information request answers for
  std::map<uint16_t, std::vector<uint8_t>> flash;  // block number -> bytes
  std::vector<LoggedRequest> log;
  // Returns false to fail a request (after it is logged).
  std::function<bool(const LoggedRequest&)> fail;
  // Called for every request before it is answered (e.g. to cancel).
  std::function<void(const LoggedRequest&)> on_request;
  bool timed_out_once = false;  // the next request overruns its time-out
};

// An information block with these commands: begin 0x10, end 0x11, write
// 0x12, read 0x13, reset 0x14.
fwdrv::DevInfoBlock MakeInfo(const std::string& name, const std::string& firmware_id,
                             uint32_t key, uint16_t block_size, uint16_t blocks,
                             uint32_t first_address, uint16_t value = 0x55);

class FakeChannel : public fwdrv::DriverChannel {
 public:
  FakeDevice& Add(const std::string& path);
  FakeDevice& Device(const std::string& path) { return *devices_.at(path); }

  std::vector<std::string> ListInterfaces(size_t max) override;
  std::unique_ptr<fwdrv::DriverHandle> Open(const std::string& path) override;

  std::mutex lock;  // held while one request is answered

  // While held, device commands from every other thread wait: a test queues
  // all its devices before the engine's worker sends its first command, as
  // the dialog does, since queueing a device clears a cancel request.
  void HoldOthers() {
    std::lock_guard<std::mutex> g(gate_lock_);
    holder_ = std::this_thread::get_id();
    held_ = true;
  }
  void ReleaseOthers() {
    {
      std::lock_guard<std::mutex> g(gate_lock_);
      held_ = false;
    }
    gate_.notify_all();
  }
  void WaitAtGate() {
    std::unique_lock<std::mutex> g(gate_lock_);
    gate_.wait(g, [&] { return !held_ || std::this_thread::get_id() == holder_; });
  }

 private:
  std::mutex gate_lock_;
  std::condition_variable gate_;
  bool held_ = false;
  std::thread::id holder_;
  std::vector<std::string> order_;
  std::map<std::string, std::unique_ptr<FakeDevice>> devices_;
};

}  // namespace fake
