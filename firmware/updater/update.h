// The update engine: a queue of device paths served one after the other by
// one worker thread, which writes and verifies a device's flash block by
// block or reads it out into an Intel HEX file. Progress goes back to the
// dialog as posted status messages only.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "firmware/updater/dev_drv.h"
#include "firmware/updater/fui_data.h"
#include "platform/event.h"

inline constexpr char kStatusMessageName[] = "FlashorStatusNotify";

enum UpdateResult {
  kUpdateOk = 0,
  kUpdateWriteError = 1,
  kUpdateVerifyError = 2,
  kUpdateReadError = 3,
  kUpdateCancelled = 4,
  kUpdateReloadError = 5,
};

enum UpdatePhase {
  kPhaseWriting = 1,
  kPhaseVerifying = 2,
  kPhaseReading = 3,
  kPhaseResultBase = 10,  // 10 + result: the device's update has ended
  kPhaseTurnOver = -1,
};

class CCmdQueue {
 public:
  void Push(const std::string& path);
  // Empties the queue and wakes the worker, whose next Pop gives false.
  void Clear();
  // Waits without limit for paths; false when the queue is empty on waking.
  bool Pop(std::string* path);
  bool HasPaths();

 private:
  std::mutex lock_;
  std::deque<std::string> paths_;
  platform::Event event_{platform::EventReset::kManual};
};

class CUpdate {
 public:
  // Posts (phase, value) to the main window; empty when there is none.
  using StatusPoster = std::function<void(int phase, int64_t value)>;

  CUpdate(CFuiData& config, fwdrv::DriverChannel& channel, StatusPoster poster);
  ~CUpdate();
  CUpdate(const CUpdate&) = delete;
  CUpdate& operator=(const CUpdate&) = delete;

  // Queues a target device that is neither foreign, queued nor running.
  void QueueDevice(const std::string& path);
  void Cancel() { cancel_ = true; }
  bool cancelled() const { return cancel_; }

  void PostStatus(int phase, int64_t value);

  // One device's turn and its two operations (run by the worker).
  void ProcessDevice(const std::string& path);
  int WriteAndVerify(fwdrv::CDevDrvItem& device, CFuiFirm& entry);
  int ReadOut(fwdrv::CDevDrvItem& device, CFuiFirm& entry);

 private:
  void ThreadMain();
  // Posts the phase's percent for one more block in range, when it changed.
  void Progress(int phase, int* counter, int divisor, int* last_percent);

  CFuiData& config_;
  fwdrv::DriverChannel& channel_;
  StatusPoster poster_;
  CCmdQueue queue_;
  std::atomic<bool> cancel_{false};
  std::thread worker_;
};
