/*
 * Serves queued devices one at a time on a worker thread. QueueDevice checks a device, marks it
 * queued and pushes its path; the worker pops the path, and ProcessDevice checks the device again,
 * finds its firmware entry and runs WriteAndVerify or ReadOut. Both operations frame their block
 * transfers with a begin and an end command and report through PostStatus. The threads share the
 * queue, which has its own lock, and the atomic cancel_, which the block loops test before each
 * block. A failed device sets cancel_ too, and the next accepted QueueDevice clears it.
 */
#include "firmware/updater/update.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

using fwdrv::CDevDrvItem;

// The event is manual-reset and stays set while paths are waiting, so several pushes need no count
// of wake-ups.
void CCmdQueue::Push(const std::string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  paths_.push_back(path);
  event_.Set();
}

void CCmdQueue::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  paths_.clear();
  event_.Set();
}

// Waits before taking the lock, since Push and Clear need the lock to set the event. False means
// the event was set on an empty queue, as Clear does, and ends the worker's loop.
bool CCmdQueue::Pop(std::string* path) {
  event_.Wait(-1);
  std::lock_guard<std::mutex> hold(lock_);
  if (paths_.empty()) return false;
  *path = std::move(paths_.front());
  paths_.pop_front();
  // Reset under the same lock as Push's Set, so a path pushed at this moment cannot lose its
  // wake-up.
  if (paths_.empty()) event_.Reset();
  return true;
}

bool CCmdQueue::HasPaths() {
  std::lock_guard<std::mutex> hold(lock_);
  return !paths_.empty();
}

CUpdate::CUpdate(CFuiData& config, fwdrv::DriverChannel& channel, StatusPoster poster)
    : config_(config), channel_(channel), poster_(std::move(poster)) {
  // Started in the body, when the queue, the cancel flag and the poster are ready for use.
  worker_ = std::thread([this] { ThreadMain(); });
}

CUpdate::~CUpdate() {
  // The device being served stops after its current request instead of
  // taking the rest of its image; the program ends with it.
  cancel_ = true;
  // The current device still posts its result before join returns, so whatever the poster refers
  // to must live until then.
  queue_.Clear();
  if (worker_.joinable()) worker_.join();
}

// On Linux the nice value belongs to a single thread, so passing the thread id slows the worker
// and not the whole program.
void CUpdate::ThreadMain() {
  // Below normal, so the dialog stays responsive during long transfers.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 1);
  std::string path;
  while (queue_.Pop(&path)) ProcessDevice(path);
}

void CUpdate::PostStatus(int phase, int64_t value) {
  if (poster_) poster_(phase, value);
}

namespace {

constexpr uint32_t Bit(int n) { return 1u << n; }

}  // namespace

void CUpdate::QueueDevice(const std::string& path) {
  CDevDrvItem item(channel_, path, false);
  uint32_t word = 0;
  if (item.valid() && item.Open() && item.ReadStatusWord(&word) &&
      !(word & Bit(fwdrv::kBitForeign)) && (word & Bit(fwdrv::kBitTarget)) &&
      !(word & (Bit(fwdrv::kBitQueued) | Bit(fwdrv::kBitRunning)))) {
    // The bit must be set before the push: the worker may pop the path at once, and ProcessDevice
    // drops a device that is not marked queued without any post.
    if (item.SetStatusBit(fwdrv::kBitQueued)) {
      // A flag left over from an earlier failure or cancel would make the worker skip this device.
      cancel_ = false;
      queue_.Push(path);
    }
  }
  item.Close();
}

// Reads the status word again, since it may have changed while the path waited. The two early
// returns post nothing; every other turn ends with a result post followed by the turn-over. A
// cancelled device that never started gets its result without its running, finished or failed bits
// being touched.
void CUpdate::ProcessDevice(const std::string& path) {
  CDevDrvItem item(channel_, path, false);
  uint32_t word = 0;
  if (!item.valid() || !item.Open() || !item.ReadStatusWord(&word) ||
      (word & Bit(fwdrv::kBitForeign)) || !(word & Bit(fwdrv::kBitTarget)) ||
      !(word & Bit(fwdrv::kBitQueued))) {
    item.Close();
    return;
  }
  const fwdrv::DevInfoBlock& info = item.info();
  CFuiFirm* entry = config_.FindEntry(info.DeviceName(), info.FirmwareId(), info.Key());
  if (!entry) {
    item.ClearStatusBit(fwdrv::kBitQueued);
    item.Close();
    return;
  }
  int result = kUpdateCancelled;
  if (!cancel_) {
    item.SetStatusBit(fwdrv::kBitRunning);
    result = entry->IsReadOut() ? ReadOut(item, *entry) : WriteAndVerify(item, *entry);
    item.ClearStatusBit(fwdrv::kBitRunning);
    item.SetStatusBit(fwdrv::kBitFinished);
    if (result != kUpdateOk) {
      item.SetStatusBit(fwdrv::kBitFailed);
      cancel_ = true;  // every device still waiting is skipped as cancelled
    } else {
      item.ClearStatusBit(fwdrv::kBitFailed);
    }
  }
  // Stays set through the whole operation, so QueueDevice refuses the device until its turn is
  // nearly over.
  item.ClearStatusBit(fwdrv::kBitQueued);
  item.Close();
  // The value 1 tells the receiver that a good result is not the last one: of two good devices the
  // first posts (10, 1) and the second (10, 0).
  PostStatus(kPhaseResultBase + result, result == kUpdateOk && queue_.HasPaths() ? 1 : 0);
  PostStatus(kPhaseTurnOver, 0);
}

// Called before a block is transferred. The divisor is the number of blocks in range plus one, so
// the percent stays below 100. With 300 blocks it is 301: blocks 1 to 3 give 0 and post nothing,
// and block 4 gives 400 / 301 = 1.
void CUpdate::Progress(int phase, int* counter, int divisor, int* last_percent) {
  *counter += 100;
  int percent = *counter / divisor;
  if (percent != *last_percent) {
    *last_percent = percent;
    PostStatus(phase, percent);
  }
}

namespace {

// Block 3 of a 16-byte-block device that starts at 0x100 lies at 0x100 + 3 * 16 = 0x130.
uint32_t BlockAddress(const fwdrv::DevInfoBlock& info, uint32_t i) {
  return static_cast<uint32_t>(info.FirstAddress() + uint64_t{i} * info.BlockSize());
}

// A device whose information block gives no block size or no blocks has no
// flash to write or read: going on would report a run that did nothing.
bool HasFlash(const fwdrv::DevInfoBlock& info) { return info.BlockSize() != 0 && info.BlockCount() != 0; }

// The block field carries the outcome, 0 for a good run and 0xFFFF for any other. The reply is
// ignored because the result is already settled.
void SendEnd(CDevDrvItem& device, int result) {
  const fwdrv::DevInfoBlock& info = device.info();
  device.Vendor(info.CmdEnd(), info.Value(), result == kUpdateOk ? 0 : 0xFFFF, 0, nullptr,
                nullptr, fwdrv::kCommandTimeoutMs);
}

}  // namespace

// Writes every block in range, then reads them all back in a second pass. Missing flash and a
// failed reload return before the begin command, so the device's flash is left alone; once begin
// is accepted, each way out goes through SendEnd.
int CUpdate::WriteAndVerify(CDevDrvItem& device, CFuiFirm& entry) {
  const fwdrv::DevInfoBlock& info = device.info();
  const uint32_t size = info.BlockSize(), count = info.BlockCount();
  const int divisor = entry.CountBlocks(info.FirstAddress(), size, count) + 1;
  const int timeout = info.DataTimeoutMs();
  if (!HasFlash(info)) return kUpdateWriteError;
  if (config_.reload_hex && !entry.LoadHex(nullptr, config_.language())) return kUpdateReloadError;

  PostStatus(kPhaseWriting, 0);
  if (!device.Vendor(info.CmdBegin(), info.Value(), 0, 0, nullptr, nullptr,
                     fwdrv::kCommandTimeoutMs))
    return kUpdateWriteError;

  int result = kUpdateOk;
  int counter = 0, percent = 0;
  for (uint32_t i = 0; i < count && result == kUpdateOk; ++i) {
    if (cancel_) {
      result = kUpdateCancelled;
      break;
    }
    uint32_t address = BlockAddress(info, i);
    // One shared byte is enough: the block is then sent whole, including image bytes outside the
    // range. Skipped blocks keep their numbers, so i is still the device's own block number.
    if (!entry.Overlaps(address, size)) continue;
    Progress(kPhaseWriting, &counter, divisor, &percent);
    const uint8_t* bytes = entry.FindBlock(address, size);
    // A block beyond the image has no data to send.
    if (!bytes) {
      result = kUpdateWriteError;
      break;
    }
    // Vendor takes a buffer it may also fill, as it does for reads, so it gets a copy and not the
    // image itself.
    std::vector<uint8_t> data(bytes, bytes + size);
    if (!device.Vendor(info.CmdWrite(), info.Value(), static_cast<uint16_t>(i), 0, &data, nullptr,
                       timeout))
      result = kUpdateWriteError;
  }

  if (result == kUpdateOk) {
    PostStatus(kPhaseVerifying, 0);
    int verified = 0;
    for (uint32_t i = 0; i < count; ++i) {
      if (cancel_) {
        result = kUpdateCancelled;
        break;
      }
      uint32_t address = BlockAddress(info, i);
      if (!entry.Overlaps(address, size)) continue;
      Progress(kPhaseVerifying, &verified, divisor, &percent);
      const uint8_t* bytes = entry.FindBlock(address, size);
      std::vector<uint8_t> data(size, 0);
      size_t got = 0;
      // A short reply cannot prove the block, so it counts as a mismatch.
      if (!bytes ||
          !device.Vendor(info.CmdRead(), info.Value(), static_cast<uint16_t>(i), 1, &data, &got,
                         timeout) ||
          got < size || std::memcmp(data.data(), bytes, size) != 0) {
        result = kUpdateVerifyError;
        break;
      }
    }
  }

  SendEnd(device, result);
  // Comes after the end command, and only when every block in range has verified.
  if (result == kUpdateOk && config_.reset_after_update) device.ResetDevice();
  return result;
}

// Reads the blocks in range into the entry's image and saves it as a HEX file, replacing whatever
// the image held. The saved length runs from address 0 to the end of the flash, limited to the
// image: 0x100 + 16 * 1 gives 0x110.
int CUpdate::ReadOut(CDevDrvItem& device, CFuiFirm& entry) {
  const fwdrv::DevInfoBlock& info = device.info();
  const uint32_t size = info.BlockSize(), count = info.BlockCount();
  const int divisor = entry.CountBlocks(info.FirstAddress(), size, count) + 1;
  const int timeout = info.DataTimeoutMs();
  if (!HasFlash(info)) return kUpdateReadError;
  PostStatus(kPhaseReading, 0);
  if (!device.Vendor(info.CmdBegin(), info.Value(), 0, 0, nullptr, nullptr,
                     fwdrv::kCommandTimeoutMs))
    return kUpdateWriteError;
  // Blocks outside the ranges are not read, so they appear in the file as 0xFF. Waiting until
  // begin has succeeded keeps the old image if the device refuses.
  std::fill(entry.image.begin(), entry.image.end(), 0xFF);

  int result = kUpdateOk;
  int counter = 0, percent = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (cancel_) {
      result = kUpdateCancelled;
      break;
    }
    uint32_t address = BlockAddress(info, i);
    if (!entry.Overlaps(address, size)) continue;
    Progress(kPhaseReading, &counter, divisor, &percent);
    uint8_t* target = entry.FindBlock(address, size);
    std::vector<uint8_t> data(size, 0);
    size_t got = 0;
    // A block beyond the image, or a short reply, has nowhere sound to go.
    if (!target ||
        !device.Vendor(info.CmdRead(), info.Value(), static_cast<uint16_t>(i), 1, &data, &got,
                       timeout) ||
        got < size) {
      result = kUpdateReadError;
      break;
    }
    std::copy(data.begin(), data.end(), target);
  }
  // A dump that never reached its file is a failed read-out, not a success.
  if (result == kUpdateOk &&
      !entry.WriteReadOut(static_cast<uint32_t>(
          std::min<uint64_t>(info.FirstAddress() + uint64_t{size} * count, CFuiFirm::kImageSize))))
    result = kUpdateReadError;
  // Sent after the file is written, so a dump that could not be saved ends with 0xFFFF on the
  // device too.
  SendEnd(device, result);
  return result;
}
