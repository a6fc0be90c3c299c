/*
 * Answers driver requests from memory, so the updater can be tested without hardware. A channel
 * hands out handles by path, and a handle decodes the request header, logs it, lets the test's
 * hooks interfere and then acts on the device's status, information block or flash. Handles opened
 * on the same path share one device, so its state lasts from one opening to the next. Requests are
 * answered one at a time under the channel's lock.
 */
#include "firmware/updater/tests/fake_driver.h"

#include <algorithm>
#include <cstring>

namespace fake {
namespace {

// Little-endian: 78 56 34 12 gives 0x12345678. The top byte is widened first because shifting it
// as an int could reach the sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Holds references only, so the channel and the device must outlive the handle.
class FakeHandle : public fwdrv::DriverHandle {
 public:
  FakeHandle(FakeChannel& channel, FakeDevice& device) : channel_(channel), device_(device) {}

  bool IoControl(uint32_t ioctl, std::vector<uint8_t>& buffer, size_t* returned,
                 int timeout_ms) override {
    // Only the engine's device commands wait at the gate: status requests
    // run under the engine's own status lock, which the queueing thread needs.
    if (buffer.size() >= 4 && U32(buffer, 0) == fwdrv::kReqVendor) channel_.WaitAtGate();
    // Taken after the gate: a thread waiting there with this lock held would block the requests of
    // the thread that is to open it.
    std::lock_guard<std::mutex> hold(channel_.lock);
    *returned = 0;
    if (buffer.size() < fwdrv::kRequestHeader) return false;
    LoggedRequest r;
    r.ioctl = ioctl;
    r.code = U32(buffer, 0);
    r.unit = U32(buffer, 4);
    // The fields are decoded the same way for every code. A set-status request carries its word at
    // offset 8, so its logged command is just the low byte of that word.
    r.command = buffer[8];
    r.value = U16(buffer, 10);
    r.block = U16(buffer, 12);
    r.direction = U32(buffer, 16);
    r.timeout_ms = timeout_ms;
    device_.log.push_back(r);
    // The hooks run with the channel's lock held, so they must not send a request through this
    // channel themselves; the mutex is not recursive.
    if (device_.on_request) device_.on_request(r);
    if (device_.timed_out_once) {
      device_.timed_out_once = false;
      return false;
    }
    if (device_.fail && !device_.fail(r)) return false;
    bool unit_code = ioctl == fwdrv::kIoctlUnit;
    size_t payload = buffer.size() - fwdrv::kRequestHeader;
    uint8_t* data = buffer.data() + fwdrv::kRequestHeader;
    switch (r.code) {
      case fwdrv::kReqName: {
        if (unit_code) return false;
        size_t n = std::min(device_.key_name.size(), (payload - 4) / 2 - 1);
        for (size_t i = 0; i < n; ++i) {
          data[4 + 2 * i] = static_cast<uint8_t>(device_.key_name[i]);
          data[5 + 2 * i] = static_cast<uint8_t>(device_.key_name[i] >> 8);
        }
        *returned = fwdrv::kRequestHeader + 4 + 2 * n + 2;
        return true;
      }
      case fwdrv::kReqGetStatus:
        Put32(buffer, 8, device_.status);
        *returned = fwdrv::kRequestHeader;
        return true;
      case fwdrv::kReqSetStatus:
        device_.status = U32(buffer, 8);
        *returned = fwdrv::kRequestHeader;
        return true;
      case fwdrv::kReqInfo:
      case fwdrv::kReqUnitInfo: {
        // The plain request counts as unit -1. With answering_unit 3, the plain request and units
        // 0 to 2 fail, and unit 3 succeeds if it also came through the unit ioctl.
        int unit = r.code == fwdrv::kReqInfo ? -1 : static_cast<int>(r.unit);
        if ((r.code == fwdrv::kReqUnitInfo) != unit_code || unit != device_.answering_unit)
          return false;
        std::memcpy(data, device_.info.bytes, std::min(payload, fwdrv::kInfoSize));
        *returned = fwdrv::kRequestHeader + fwdrv::kInfoSize;
        return true;
      }
      case fwdrv::kReqVendor:
      case fwdrv::kReqUnitVendor:
        if ((r.code == fwdrv::kReqUnitVendor) != unit_code) return false;
        // The command numbers come from the device's own information block, so that must be filled
        // in before flash requests make sense. A write replaces the whole stored block, and a
        // block never written reads as 0xEE. Other commands, such as begin, end and reset, succeed
        // and leave their trace in the log alone.
        if (r.command == device_.info.CmdWrite()) {
          device_.flash[r.block].assign(data, data + payload);
        } else if (r.command == device_.info.CmdRead()) {
          auto found = device_.flash.find(r.block);
          if (found != device_.flash.end())
            std::copy_n(found->second.begin(), std::min(payload, found->second.size()), data);
          else
            std::fill_n(data, payload, 0xEE);
          *returned = buffer.size();
          return true;
        }
        *returned = fwdrv::kRequestHeader;
        return true;
      default:
        return false;
    }
  }

 private:
  FakeChannel& channel_;
  FakeDevice& device_;
};

}  // namespace

// Fields are stored byte by byte, low byte first, because some sit at odd offsets: key 0x1234
// becomes 34 12 00 00 from offset 55. Longer texts are cut, the name to 15 bytes and the id to 16,
// which ends right before the key.
fwdrv::DevInfoBlock MakeInfo(const std::string& name, const std::string& firmware_id,
                             uint32_t key, uint16_t block_size, uint16_t blocks,
                             uint32_t first_address, uint16_t value) {
  fwdrv::DevInfoBlock info;
  std::memcpy(info.bytes + 6, name.data(), std::min<size_t>(name.size(), 15));
  auto put16 = [&](size_t at, uint16_t v) {
    info.bytes[at] = static_cast<uint8_t>(v);
    info.bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put16(22, value);
  put16(24, block_size);
  put16(26, blocks);
  for (int k = 0; k < 4; ++k) info.bytes[28 + k] = static_cast<uint8_t>(first_address >> (8 * k));
  put16(32, 5);
  info.bytes[34] = 0x10;
  info.bytes[35] = 0x11;
  info.bytes[36] = 0x12;
  info.bytes[37] = 0x13;
  info.bytes[38] = 0x14;
  std::memcpy(info.bytes + 39, firmware_id.data(), std::min<size_t>(firmware_id.size(), 16));
  for (int k = 0; k < 4; ++k) info.bytes[55 + k] = static_cast<uint8_t>(key >> (8 * k));
  return info;
}

// The device lives on the heap, so the returned reference survives later additions. Use a path
// once: adding it again replaces the device and ends the old reference.
FakeDevice& FakeChannel::Add(const std::string& path) {
  order_.push_back(path);
  auto& slot = devices_[path];
  slot = std::make_unique<FakeDevice>();
  return *slot;
}

// Paths come in the order they were added, not the map's sorted order, so a test can rely on item
// indexes.
std::vector<std::string> FakeChannel::ListInterfaces(size_t max) {
  std::vector<std::string> out(order_.begin(), order_.begin() + std::min(max, order_.size()));
  return out;
}

std::unique_ptr<fwdrv::DriverHandle> FakeChannel::Open(const std::string& path) {
  auto found = devices_.find(path);
  if (found == devices_.end()) return nullptr;
  return std::make_unique<FakeHandle>(*this, *found->second);
}

}  // namespace fake
