/*
 * Completes the library's USB transfers by calling adapter models directly, with no threads or
 * waiting. Open claims an adapter and hands out a device; an OUT transfer runs inside Submit,
 * while an IN transfer stays pending in its slot until the model has an answer, which is looked
 * for at Submit and again at Wait. Destroying the device, not closing it, frees the adapter for
 * the next open.
 */
#include "usbif/model/in_process_transport.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace usbif_model {

using usbif::Device;
using usbif::OpenResult;
using usbif::OpenStatus;
using usbif::WaitStatus;

class InProcessDevice : public Device {
 public:
  InProcessDevice(AdapterModel& model, bool& claimed) : model_(model), claimed_(claimed) {}
  ~InProcessDevice() override { claimed_ = false; }

  bool ResetPipe(uint8_t) override { return !model_.Unplugged(); }

  bool Submit(int slot, uint8_t endpoint, uint8_t* buffer, size_t length) override {
    if (model_.Unplugged()) return false;
    Transfer& t = slots_[static_cast<size_t>(slot)];
    t = Transfer{};
    t.buffer = buffer;
    t.length = length;
    if (endpoint == usbif::kEndpointOut) {
      // A failed OUT still counts as submitted; Result reports the failure.
      t.ok = model_.Out(std::span<const uint8_t>(buffer, length));
      t.transferred = t.ok ? length : 0;
      return true;
    }
    t.pending = true;
    Deliver(t);
    return true;
  }

  WaitStatus Wait(int slot, int) override {
    Transfer& t = slots_[static_cast<size_t>(slot)];
    // Answers go to the slot that asks, not the one submitted first, so pending IN slots must be
    // waited for in order of submission. A timed-out slot stays pending and can be waited for
    // again.
    if (t.pending) Deliver(t);
    return t.pending ? WaitStatus::kTimeout : WaitStatus::kDone;
  }

  bool Result(int slot, size_t* transferred) override {
    const Transfer& t = slots_[static_cast<size_t>(slot)];
    *transferred = t.transferred;
    return !t.pending && t.ok;
  }

  void CancelAll() override {
    for (Transfer& t : slots_) {
      if (!t.pending) continue;
      t.pending = false;
      t.ok = false;
    }
  }

  bool Close() override {
    CancelAll();
    return true;
  }

 private:
  struct Transfer {
    uint8_t* buffer = nullptr;
    size_t length = 0;
    bool pending = false;
    bool ok = true;
    size_t transferred = 0;
  };

  // A pending IN transfer takes the model's next answer, if it has one.
  void Deliver(Transfer& t) {
    // An unplugged model is asked even with no answer queued, so that pending transfers fail
    // instead of timing out.
    if (!model_.HasAnswer() && !model_.Unplugged()) return;
    Answer answer = model_.TakeAnswer();
    if (answer.kind == Answer::kNothing) return;
    t.pending = false;
    // An answer longer than the request overflows it, as on the bus.
    t.ok = answer.kind == Answer::kData && answer.bytes.size() <= t.length;
    if (t.ok) {
      std::memcpy(t.buffer, answer.bytes.data(), answer.bytes.size());
      t.transferred = answer.bytes.size();
    }
  }

  AdapterModel& model_;
  // Refers into the transport's entry, so the transport must outlive its devices.
  bool& claimed_;
  std::array<Transfer, usbif::kRingSlots> slots_{};
};

InProcessTransport::InProcessTransport(std::vector<AdapterModel*> adapters) {
  for (AdapterModel* model : adapters) adapters_.push_back(Entry{model});
}

OpenResult InProcessTransport::Open(int index, std::unique_ptr<Device>* device) {
  if (index < 0 || static_cast<size_t>(index) >= adapters_.size() ||
      adapters_[static_cast<size_t>(index)].model->Unplugged())
    return OpenResult{OpenStatus::kNoDevice, ENODEV};
  Entry& entry = adapters_[static_cast<size_t>(index)];
  if (entry.claimed) return OpenResult{OpenStatus::kAccessDenied, EBUSY};
  entry.claimed = true;
  *device = std::make_unique<InProcessDevice>(*entry.model, entry.claimed);
  return OpenResult{OpenStatus::kOk, 0};
}

}  // namespace usbif_model
