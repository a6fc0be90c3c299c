// The software adapter: the device side of the frame protocol for either
// generation, for tests. It keeps the word space, answers the control words
// (statuses, identity, configuration name, firmware checksums and
// descriptors, logic status, log), takes firmware and logic downloads, logs
// every frame and injects faults.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "usbif/adapter_protocol.h"

namespace usbif_model {

using usbif::Generation;

// One frame as the adapter received it.
struct FrameRecord {
  uint8_t op = 0;
  uint32_t address = 0;
  uint32_t count = 0;
  std::vector<uint8_t> data;  // as on the wire
};

enum class Fault {
  kNone,
  kTimeout,    // the next read gets no answer at all
  kShortRead,  // the next answer is one word short
  kLongRead,   // the next answer is one word too long
  kStall,      // the next transfer fails with a stalled pipe
  kUnplug,     // the adapter is gone: every transfer fails, open finds nothing
};

// What a bulk-IN transfer gets.
struct Answer {
  enum Kind { kData, kNothing, kStall } kind = kNothing;
  std::vector<uint8_t> bytes;
};

class AdapterModel {
 public:
  explicit AdapterModel(Generation generation);

  Generation generation() const { return generation_; }

  // Device side of the pipes. Out() takes one bulk-OUT payload; false when
  // the transfer fails (stall, unplug). TakeAnswer() gives what the next IN
  // transfer receives.
  bool Out(std::span<const uint8_t> payload);
  Answer TakeAnswer();
  bool HasAnswer() const { return !answers_.empty(); }

  // Word space as wire bytes, low byte first in the stored u16.
  uint16_t WireWord(uint32_t address) const;
  void SetWireWord(uint32_t address, uint16_t value);
  // A word as the host sees it through the generation's byte order.
  uint16_t HostWord(uint32_t address) const;

  // Adapter state tests set and inspect.
  uint16_t open_status = 0, close_status = 0, setup_i0_status = 0, setup_i1_status = 0,
           setup_fx_status = 0, logic_status = 0;
  uint32_t ice_id = 0xFEFEFEFE, subboard_id = 0xDCDCDCDC, pod_id = 0xFFFF;
  std::vector<uint8_t> firmware;  // 512 KB the checksums run over
  bool refuse_firmware_update = false;
  // Second generation descriptors (the checksums are computed).
  uint32_t check_start = 0, check_gap_start = 0x40000, check_gap_end = 0x40000, check_end = 0x40000;
  uint32_t update_start = 0x40000, update_end = 0x70000;
  bool override_descriptors = false;  // send the raw values below instead
  uint32_t raw_check[5] = {}, raw_update[3] = {};
  std::vector<uint8_t> logic;        // logic stream bytes by image offset
  std::vector<uint16_t> log;         // adapter log words (wire values)
  uint32_t reported_log_length = 0;  // 0: the size of `log`
  int link_starts = 0;               // open sync pattern writes seen
  // Wire words that reads of these addresses return whatever was written
  // there: a target whose control words read back as status (its reset
  // control reads as "not in reset").
  std::unordered_map<uint32_t, uint16_t> read_overrides;

  // Faults apply to the next matching transfer; kUnplug stays.
  void Inject(Fault fault) { fault_ = fault; }
  bool Unplugged() const { return fault_ == Fault::kUnplug; }

  const std::vector<FrameRecord>& frames() const { return frames_; }
  void ClearFrames() { frames_.clear(); }
  // Frames of one operation touching [start, end) of the word space.
  size_t CountFrames(uint8_t op, uint32_t start, uint32_t end) const;

  uint32_t FirmwareChecksum(uint32_t start, uint32_t end, uint32_t gap_start = UINT32_MAX,
                            uint32_t gap_end = UINT32_MAX) const;

 private:
  std::vector<uint8_t> ReadWords(uint32_t address, uint32_t count);
  void WriteWord(uint32_t address, uint16_t wire);
  void PutU32(std::vector<uint8_t>& out, uint32_t value) const;

  Generation generation_;
  std::unordered_map<uint32_t, uint16_t> memory_;
  std::deque<Answer> answers_;
  std::vector<FrameRecord> frames_;
  Fault fault_ = Fault::kNone;
};

}  // namespace usbif_model
