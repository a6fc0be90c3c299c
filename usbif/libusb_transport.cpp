/*
 * Finds adapters on the USB bus and runs their bulk transfers through libusb. Open lists the
 * devices with a known id, orders them by location so that an index is repeatable, and claims
 * interface 0 of the chosen one. The resulting device has kRingSlots slots: Submit starts a
 * transfer in one, Wait handles libusb events until its callback has run, and Result tells how it
 * ended. Devices share the transport's context and its set of open locations, so the transport has
 * to outlive them.
 */
#include "usbif/libusb_transport.h"

#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <set>
#include <vector>

#include "usbif/adapter_protocol.h"
#include "usbif/trace.h"

namespace usbif {

namespace {

using Clock = std::chrono::steady_clock;

// Where a device sits: bus, then the port path. Indices follow this order.
using Location = std::vector<uint8_t>;

// A device on bus 1, ports 2 and 3, address 9 gives {1, 2, 3, 9}. If the port query fails, n is
// negative, the loop is skipped, and bus and address still tell devices apart.
Location LocationOf(libusb_device* device) {
  Location location{libusb_get_bus_number(device)};
  uint8_t ports[8];
  const int n = libusb_get_port_numbers(device, ports, sizeof ports);
  for (int i = 0; i < n; ++i) location.push_back(ports[i]);
  location.push_back(libusb_get_device_address(device));
  return location;
}

class LibusbDevice : public Device {
 public:
  LibusbDevice(libusb_context* context, libusb_device_handle* handle, Location location,
               std::set<Location>& open)
      : context_(context), handle_(handle), location_(std::move(location)), open_(open) {
    for (Slot& slot : *slots_) {
      slot.transfer = libusb_alloc_transfer(0);
    }
  }

  ~LibusbDevice() override {
    if (handle_ != nullptr) Close();
  }
  LibusbDevice(const LibusbDevice&) = delete;
  LibusbDevice& operator=(const LibusbDevice&) = delete;

  bool ResetPipe(uint8_t endpoint) override { return libusb_clear_halt(handle_, endpoint) == 0; }

  bool Submit(int index, uint8_t endpoint, uint8_t* buffer, size_t length) override {
    Slot& slot = (*slots_)[static_cast<size_t>(index)];
    if (slot.transfer == nullptr || slot.in_flight) return false;
    // Timeout 0 disables libusb's own limit; Wait bounds the waiting instead. The buffer must stay
    // valid until the transfer has reported back.
    libusb_fill_bulk_transfer(slot.transfer, handle_, endpoint, buffer, static_cast<int>(length),
                              &LibusbDevice::Completed, &slot, 0);
    slot.done = 0;
    slot.started = true;
    if (libusb_submit_transfer(slot.transfer) != 0) {
      // No callback will come for a refused transfer, so the slot is given its failed state here
      // for Result.
      slot.done = 1;
      slot.status = LIBUSB_TRANSFER_ERROR;
      return false;
    }
    slot.in_flight = true;
    return true;
  }

  WaitStatus Wait(int index, int timeout_ms) override {
    Slot& slot = (*slots_)[static_cast<size_t>(index)];
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // Event handling may return early or for another slot's transfer, so the flag and the time
    // left are checked again. On timeout the transfer stays in flight and still uses its buffer.
    while (slot.in_flight) {
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return WaitStatus::kTimeout;
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
      timeval tv{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
      libusb_handle_events_timeout_completed(context_, &tv, &slot.done);
    }
    return WaitStatus::kDone;
  }

  bool Result(int index, size_t* transferred) override {
    const Slot& slot = (*slots_)[static_cast<size_t>(index)];
    // A slot that was never submitted counts as a success with 0 bytes.
    if (!slot.started) {
      *transferred = 0;
      return true;
    }
    *transferred = static_cast<size_t>(slot.actual_length);
    return !slot.in_flight && slot.status == LIBUSB_TRANSFER_COMPLETED;
  }

  void CancelAll() override {
    for (Slot& slot : *slots_)
      if (slot.in_flight) libusb_cancel_transfer(slot.transfer);
    // Cancelled transfers still report back; their buffers are busy until then.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTransferTimeoutMs);
    // All slots are awaited together, so no single done flag is passed; each pass blocks for about
    // 100 ms at most before the deadline is checked.
    while (AnyInFlight() && Clock::now() < deadline) {
      timeval tv{0, 100000};
      libusb_handle_events_timeout_completed(context_, &tv, nullptr);
    }
  }

  bool Close() override {
    // Transfers use the handle, so they are cancelled before the interface is released and the
    // handle closed.
    CancelAll();
    const bool released = libusb_release_interface(handle_, 0) == 0;
    if (AnyInFlight()) {
      // A transfer that never reported back keeps its slots, its transfer
      // and the handle: freeing them under it would be worse than the leak.
      Trace("ERROR : Bulk transfer did not finish at close\n");
      slots_.release();
    } else {
      for (Slot& slot : *slots_) libusb_free_transfer(slot.transfer);
      libusb_close(handle_);
    }
    // The null handle keeps the destructor from closing twice, and erasing the location lets the
    // adapter be opened again.
    handle_ = nullptr;
    open_.erase(location_);
    return released;
  }

 private:
  struct Slot {
    libusb_transfer* transfer = nullptr;
    int done = 1;
    bool in_flight = false;
    bool started = false;
    int status = LIBUSB_TRANSFER_COMPLETED;
    int actual_length = 0;
  };

  // The slot comes from user_data, set in Submit. Clearing in_flight comes after status and length
  // are stored, and it frees the slot for reuse.
  static void LIBUSB_CALL Completed(libusb_transfer* transfer) {
    Slot* slot = static_cast<Slot*>(transfer->user_data);
    slot->status = transfer->status;
    slot->actual_length = transfer->actual_length;
    slot->in_flight = false;
    slot->done = 1;
  }

  bool AnyInFlight() const {
    return std::any_of(slots_->begin(), slots_->end(), [](const Slot& s) { return s.in_flight; });
  }

  libusb_context* context_;
  libusb_device_handle* handle_;
  Location location_;
  std::set<Location>& open_;  // the transport's list of open adapters
  // On the heap, so that transfers which never report back can keep their
  // slots when the device object goes.
  std::unique_ptr<std::array<Slot, kRingSlots>> slots_ =
      std::make_unique<std::array<Slot, kRingSlots>>();
};

}  // namespace

LibusbTransport::LibusbTransport(std::vector<UsbId> ids) : ids_(std::move(ids)) {}

LibusbTransport::~LibusbTransport() {
  if (context_ != nullptr) libusb_exit(context_);
}

OpenResult LibusbTransport::Open(int index, std::unique_ptr<Device>* device) {
  // Set up on first use; a failure resets the pointer so that the next Open tries again.
  if (context_ == nullptr && libusb_init(&context_) != 0) {
    context_ = nullptr;
    return OpenResult{OpenStatus::kNoDevice, ENODEV};
  }
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context_, &list);
  if (count < 0) return OpenResult{OpenStatus::kNoDevice, ENODEV};

  std::vector<std::pair<Location, libusb_device*>> adapters;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
    const UsbId id{descriptor.idVendor, descriptor.idProduct};
    if (std::find(ids_.begin(), ids_.end(), id) != ids_.end())
      adapters.emplace_back(LocationOf(list[i]), list[i]);
  }
  std::sort(adapters.begin(), adapters.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });

  OpenResult result{OpenStatus::kNoDevice, ENODEV};
  if (index >= 0 && static_cast<size_t>(index) < adapters.size()) {
    const auto& [location, usb_device] = adapters[static_cast<size_t>(index)];
    libusb_device_handle* handle = nullptr;
    int rc = LIBUSB_SUCCESS;
    // An adapter already opened through this transport is refused before libusb is asked.
    if (open_.count(location) != 0) {
      result = OpenResult{OpenStatus::kAccessDenied, EBUSY};
    } else if ((rc = libusb_open(usb_device, &handle)) != 0) {
      // libusb codes are negative and are reported with the sign turned: LIBUSB_ERROR_ACCESS, -3,
      // becomes 3.
      result = OpenResult{
          rc == LIBUSB_ERROR_ACCESS ? OpenStatus::kAccessDenied : OpenStatus::kError, -rc};
      if (rc == LIBUSB_ERROR_ACCESS)
        Trace("    no access to the adapter's device node (udev rules missing?)\n");
    } else if ((rc = libusb_claim_interface(handle, 0)) != 0) {
      libusb_close(handle);
      const bool busy = rc == LIBUSB_ERROR_BUSY || rc == LIBUSB_ERROR_ACCESS;
      result = OpenResult{busy ? OpenStatus::kAccessDenied : OpenStatus::kError, -rc};
    } else {
      open_.insert(location);
      *device = std::make_unique<LibusbDevice>(context_, handle, location, open_);
      result = OpenResult{OpenStatus::kOk, 0};
    }
  }
  // Drops the references of the list, so usb_device must not be used afterwards; an opened handle
  // keeps its own reference.
  libusb_free_device_list(list, 1);
  return result;
}

}  // namespace usbif
