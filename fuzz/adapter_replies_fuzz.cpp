// What the interface library reads back from an adapter: the status words,
// identity and configuration-name blocks, word runs, bit fields and the log
// the first generation dumps, as frames an adapter (or something posing as
// one) sends on its IN pipe. Input: a byte that picks the generation, the
// start word (three bytes), a word count (two bytes) and a bit field (one
// byte), then the device's answers one after the other: a byte whose bit 0
// fails the transfer and bit 1 lets it time out, two bytes giving the
// answer's length (low byte first), then the answer. Writes always go out.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/debug_out.h"
#include "usbif/interface_library.h"

namespace {

using Answers = fuzzing::Rest;

class AnswerDevice : public usbif::Device {
 public:
  explicit AnswerDevice(Answers& answers) : answers_(answers) {}
  bool ResetPipe(uint8_t) override { return true; }
  bool Submit(int slot, uint8_t endpoint, uint8_t* buffer, size_t length) override {
    Slot& s = slots_[static_cast<size_t>(slot)];
    s = {true, true, length};
    if (!(endpoint & 0x80)) return true;
    if (answers_.Left() < 3) return false;
    const uint8_t how = *answers_.at++;
    size_t n = answers_.at[0] | answers_.at[1] << 8;
    answers_.at += 2;
    if (how & 1) return false;
    s.done = !(how & 2);
    if (n > length) n = length;
    if (n > answers_.Left()) n = answers_.Left();
    std::memcpy(buffer, answers_.at, n);
    answers_.at += n;
    s.transferred = n;
    return true;
  }
  usbif::WaitStatus Wait(int slot, int) override {
    return slots_[static_cast<size_t>(slot)].done ? usbif::WaitStatus::kDone : usbif::WaitStatus::kTimeout;
  }
  bool Result(int slot, size_t* transferred) override {
    const Slot& s = slots_[static_cast<size_t>(slot)];
    *transferred = s.transferred;
    return s.ok;
  }
  void CancelAll() override {
    for (Slot& s : slots_) s.done = true;
  }
  bool Close() override { return true; }

 private:
  struct Slot {
    bool ok = true;
    bool done = true;
    size_t transferred = 0;
  };
  Answers& answers_;
  Slot slots_[usbif::kRingSlots];
};

class AnswerTransport : public usbif::Transport {
 public:
  explicit AnswerTransport(Answers& answers) : answers_(answers) {}
  usbif::OpenResult Open(int, std::unique_ptr<usbif::Device>* device) override {
    *device = std::make_unique<AnswerDevice>(answers_);
    return {usbif::OpenStatus::kOk, 0};
  }

 private:
  Answers& answers_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  static const bool quiet = [] {
    platform::SetDebugOutputSink([](const std::string&) {});
    return true;
  }();
  (void)quiet;
  const auto generation = data[0] & 1 ? usbif::Generation::kSecond : usbif::Generation::kFirst;
  const uint32_t address = data[1] << 16 | data[2] << 8 | data[3];
  const uint32_t count = (data[4] | data[5] << 8) % 0x1400;
  const int width = (data[6] & 0x1F) + 1, shift = data[6] >> 3;
  Answers answers{data + 7, data + size};
  usbif::InterfaceLibrary library(generation, std::make_unique<AnswerTransport>(answers),
                                  fuzzing::ScratchFolder() + "/");
  void* handle = nullptr;
  if (library.OpenInterface(0, &handle) != 0) return 0;
  uint32_t id = 0;
  (void)library.GetIceId(handle, &id);
  (void)library.GetSubboardId(handle, &id);
  (void)library.GetPodId(handle, &id);
  char text[16];
  (void)library.ReadI0Ram(handle, text);
  (void)library.SetupInterfaceFx(handle);
  std::vector<uint16_t> words(count + 1, 0);
  (void)library.ReadFx(handle, address, count, words.data());
  uint32_t value = 0;
  if (library.GetFxBit(handle, address, width, shift, &value) == 0 && width < 32 &&
      value >> width != 0) {
    std::abort();
  }
  if (data[0] & 2) {
    const uint16_t trigger = usbif::kLogDumpTriggerValue;
    (void)library.WriteFx(handle, usbif::kLogDumpTrigger, 1, &trigger);
  }
  (void)library.CloseInterface(handle);
  return 0;
}
