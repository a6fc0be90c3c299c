/*
 * Runs the adapter's bulk transfers through a fixed ring of slots, each with its own buffer. A
 * write is queued and its outcome is looked at when its slot comes round again, so a failed write
 * can surface in a later, unrelated call. A read sends its request through one slot and waits for
 * the answer in the next. Failures on these paths set a flag that makes later sends and reads
 * return false at once. Detach has to run before a device goes away, because slots keep a plain
 * pointer to it.
 */
#include "usbif/transfer_ring.h"

#include <cstring>

#include "usbif/trace.h"

namespace usbif {

void TransferRing::Advance() {
  if (++next_ == kRingSlots) {
    next_ = 0;
    wrapped_ = true;
  }
}

// Before the first wrap the slots are unused and need no check. With ten slots, the eleventh
// transfer is the first that waits, for the transfer in slot 0. If the owner has been closed
// since, the outcome saved by Detach stands in for the wait.
bool TransferRing::ReuseSlot(const char* timeout_trace, const char* error_trace) {
  if (!wrapped_) return true;
  Slot& slot = slots_[next_];
  if (slot.owner == nullptr) {
    if (slot.detached_ok) return true;
    Trace("%s", error_trace);
    return Fail();
  }
  if (slot.owner->Wait(next_, kTransferTimeoutMs) == WaitStatus::kTimeout) {
    slot.owner->CancelAll();
    Trace("%s", timeout_trace);
    return Fail();
  }
  size_t transferred = 0;
  if (!slot.owner->Result(next_, &transferred)) {
    Trace("%s", error_trace);
    return Fail();
  }
  return true;
}

bool TransferRing::SendAdapterFrame(Device& device, uint8_t* frame, uint32_t words) {
  if (failed_) return false;
  frame[0] = kSync0;
  frame[1] = kSync1;
  if (!ReuseSlot("ERROR : Bulk-OUT Timeout\n", "ERROR : Bulk-OUT Error\n")) return false;
  Slot& slot = slots_[next_];
  const size_t length = kFrameHeader + 2 * static_cast<size_t>(words);
  // The transfer goes on after this function returns, so it needs a copy that outlives the
  // caller's frame.
  std::memcpy(slot.payload.data(), frame, length);
  slot.owner = &device;
  if (!device.Submit(next_, kEndpointOut, slot.payload.data(), length)) {
    Trace("ERROR : Bulk-OUT Error\n");
    return Fail();
  }
  Advance();
  return true;
}

bool TransferRing::ReadAdapterFrame(Device& device, uint8_t* frame, uint32_t words,
                                    uint8_t* answer) {
  if (!SendAdapterFrame(device, frame, 0)) return false;
  // The old result of an IN slot carries this trace line in the adapter's
  // tools; callers compare it, so it stays as it is.
  if (!ReuseSlot("ERROR : Bulk-IN Timeout\n", "ERROR : Bulk-ON Error\n")) return false;
  const int index = next_;
  Slot& slot = slots_[index];
  const size_t wanted = 2 * static_cast<size_t>(words);
  slot.owner = &device;
  // Asking for kInSlack bytes more than wanted lets an overlong answer show up as a wrong count
  // below.
  if (!device.Submit(index, kEndpointIn, slot.payload.data(), wanted + kInSlack)) {
    Trace("ERROR : Bulk-IN Error\n");
    return Fail();
  }
  if (device.Wait(index, kTransferTimeoutMs) == WaitStatus::kTimeout) {
    device.CancelAll();
    Trace("ERROR : Bulk-IN Timeout\n");
    return Fail();
  }
  size_t transferred = 0;
  if (!device.Result(index, &transferred)) {
    Trace("ERROR : Bulk-IN Error\n");
    return Fail();
  }
  Advance();
  if (transferred != wanted) {
    Trace("ERROR : Bulk-IN invlalid data-size req=%d res=%d\n", static_cast<int>(wanted),
          static_cast<int>(transferred));
    return Fail();
  }
  std::memcpy(answer, slot.payload.data(), wanted);
  return true;
}

void TransferRing::ResetAdapterPipes(Device& device) {
  for (uint8_t endpoint : {kEndpointIn, kEndpointOut}) {
    Slot& slot = slots_[next_];
    if (wrapped_ && slot.owner != nullptr &&
        slot.owner->Wait(next_, kTransferTimeoutMs) == WaitStatus::kTimeout) {
      slot.owner->CancelAll();
    }
    // The slot's old transfer is finished or cancelled; its outcome is not
    // checked here, and the reset itself never fails the ring.
    slot.owner = nullptr;
    slot.detached_ok = true;
    device.ResetPipe(endpoint);
    Advance();
  }
}

// Clearing the owner keeps later slot reuse from calling a closed device. The ring position stays
// as it is, since other handles share it.
void TransferRing::Detach(Device& device) {
  for (int i = 0; i < kRingSlots; ++i) {
    Slot& slot = slots_[i];
    if (slot.owner != &device) continue;
    if (device.Wait(i, kTransferTimeoutMs) == WaitStatus::kTimeout) {
      device.CancelAll();
      slot.detached_ok = false;
    } else {
      size_t transferred = 0;
      slot.detached_ok = device.Result(i, &transferred);
    }
    slot.owner = nullptr;
  }
}

}  // namespace usbif
