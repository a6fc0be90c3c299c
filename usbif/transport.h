// The library's view of the USB side: a transport finds and opens the
// adapters of one generation, and an open device runs bulk transfers on the
// ring's slots. The shipped libraries use libusb; tests put the software
// adapter model behind the same interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace usbif {

enum class OpenStatus { kOk, kNoDevice, kAccessDenied, kError };

struct OpenResult {
  OpenStatus status = OpenStatus::kError;
  int system_error = 0;  // the reason in the transport's own numbers
};

enum class WaitStatus { kDone, kTimeout };

class Device {
 public:
  virtual ~Device() = default;
  // Clears a halted pipe; the library does not check the result.
  virtual bool ResetPipe(uint8_t endpoint) = 0;
  // Starts a bulk transfer on `slot`; `buffer` stays valid until the
  // transfer has finished. False when it could not be started at all.
  virtual bool Submit(int slot, uint8_t endpoint, uint8_t* buffer, size_t length) = 0;
  // Waits for the slot's transfer; a slot without one is done at once.
  virtual WaitStatus Wait(int slot, int timeout_ms) = 0;
  // The outcome of the slot's finished transfer and the bytes it moved.
  virtual bool Result(int slot, size_t* transferred) = 0;
  // Cancels every pending transfer of the device and returns when none is
  // left in flight, so their buffers may be reused.
  virtual void CancelAll() = 0;
  // Releases the device; false when that failed (the device is gone anyway).
  virtual bool Close() = 0;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Opens the adapter with this index exclusively.
  virtual OpenResult Open(int index, std::unique_ptr<Device>* device) = 0;
};

}  // namespace usbif
