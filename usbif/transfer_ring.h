// The transfer ring: ten slots shared by every open handle of the process,
// the next-slot index, the wrapped flag and the sticky failure flag. Writes
// are queued and not waited for; a slot is reused only once its previous
// transfer has finished. After any failed transfer every later one fails at
// once, without touching the device, until the library is loaded again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "usbif/adapter_protocol.h"
#include "usbif/transport.h"

namespace usbif {

class TransferRing {
 public:
  // Sends a frame whose data holds `words` words (bytes 0-1 get the sync
  // bytes); the write is queued, not waited for.
  bool SendAdapterFrame(Device& device, uint8_t* frame, uint32_t words);
  // Sends the 8-byte read frame and receives exactly 2 x `words` bytes into
  // `answer`.
  bool ReadAdapterFrame(Device& device, uint8_t* frame, uint32_t words, uint8_t* answer);
  // Two pipe resets through the next two slots; results are not checked.
  void ResetAdapterPipes(Device& device);
  // Finishes the device's transfers before it is closed, keeping their
  // outcome for the next user of each slot.
  void Detach(Device& device);

  bool Failed() const { return failed_; }
  int NextSlot() const { return next_; }
  bool Wrapped() const { return wrapped_; }

 private:
  struct Slot {
    std::array<uint8_t, kSlotPayload + kInSlack> payload{};
    Device* owner = nullptr;  // device of the slot's last transfer
    bool detached_ok = true;  // its outcome, once that device was closed
  };

  // Waits for the previous transfer of the next slot once the ring has wrapped.
  bool ReuseSlot(const char* timeout_trace, const char* error_trace);
  void Advance();
  bool Fail() {
    failed_ = true;
    return false;
  }

  std::array<Slot, kRingSlots> slots_{};
  int next_ = 0;
  bool wrapped_ = false;
  bool failed_ = false;
};

}  // namespace usbif
