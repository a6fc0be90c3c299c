// The software updater device: answers the flash updater's vendor control
// requests (firmware/channel/usb_requests.h) from a 64-byte information
// block and a flash memory of whole blocks, logs every request and injects
// faults (a corrupted read-back, an unplug after so many block writes).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace usbif_model {

struct ControlSetup {
  uint8_t request_type = 0;
  uint8_t request = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  uint16_t length = 0;
};

class UpdaterModel {
 public:
  // Commands the information block names.
  static constexpr uint8_t kBegin = 0x21, kEnd = 0x22, kWrite = 0x23, kRead = 0x24, kReset = 0x25;

  // Blocks of `block_size` bytes from `first_address`, all 0xFF at first.
  UpdaterModel(const std::string& name, const std::string& firmware_id, uint32_t key,
               uint16_t block_size, uint16_t blocks, uint32_t first_address,
               uint16_t value = 0x5A);

  // One control transfer: for requests to the device `out` holds the data
  // stage; for requests from it, the reply goes to `in`. False stalls.
  bool Control(const ControlSetup& setup, std::span<const uint8_t> out,
               std::vector<uint8_t>* in);

  std::vector<uint8_t> info = std::vector<uint8_t>(64, 0);
  std::vector<uint8_t> flash;  // block_size x blocks bytes
  uint16_t block_size = 0;
  // The only unit the information request answers for (-1: the plain one).
  int answering_unit = -1;

  // Faults: reads of this block come back with their first byte inverted;
  // after this many block writes the device is gone.
  std::optional<uint16_t> corrupt_read_block;
  std::optional<int> unplug_after_writes;
  bool Unplugged() const { return unplugged_; }
  void Unplug() { unplugged_ = true; }

  struct Logged {
    ControlSetup setup;
    int unit = -1;  // the unit selected when it came
  };
  const std::vector<Logged>& log() const { return log_; }
  // The commands of the log, in order, as their command bytes.
  std::vector<uint8_t> Commands() const;
  int writes() const { return writes_; }

 private:
  std::vector<Logged> log_;
  int selected_unit_ = -1;
  int writes_ = 0;
  bool unplugged_ = false;
};

}  // namespace usbif_model
