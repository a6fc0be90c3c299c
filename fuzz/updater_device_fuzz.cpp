// What the updater reads from its devices: the driver's replies (the status
// word, the device's key name, the information block and the vendor
// commands' data, as an adapter sends them back) through the device item
// and a whole write-and-verify or read-out run, and the status word file
// another updater of the user may have left. Input: a byte that picks the
// status file (then the key up to the first line break, then the file) or
// the device, whose replies are taken from the rest one after the other:
// a byte that fails the request when odd, a byte giving the reply's length,
// then the reply. A device that runs out of replies fails every request.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/channel/status_store.h"
#include "firmware/updater/dev_drv.h"
#include "firmware/updater/fui_data.h"
#include "firmware/updater/update.h"
#include "fuzz/fuzz_support.h"

namespace {

using Replies = fuzzing::Rest;

class ReplyHandle : public fwdrv::DriverHandle {
 public:
  explicit ReplyHandle(Replies& replies) : replies_(replies) {}
  bool IoControl(uint32_t, std::vector<uint8_t>& buffer, size_t* returned, int) override {
    *returned = 0;
    if (replies_.Left() < 2 || buffer.size() < fwdrv::kRequestHeader) return false;
    const bool fail = *replies_.at++ & 1;
    size_t length = *replies_.at++;
    if (fail) return false;
    const uint32_t code = buffer[0] | buffer[1] << 8;
    // The status word comes back in the header, everything else after it.
    const bool status = code == fwdrv::kReqGetStatus;
    const size_t offset = status ? 8 : fwdrv::kRequestHeader;
    const size_t room = status ? 4 : buffer.size() - fwdrv::kRequestHeader;
    if (length > room) length = room;
    if (length > replies_.Left()) length = replies_.Left();
    std::memcpy(buffer.data() + offset, replies_.at, length);
    replies_.at += length;
    *returned = fwdrv::kRequestHeader + (status ? 0 : length);
    return true;
  }

 private:
  Replies& replies_;
};

class ReplyChannel : public fwdrv::DriverChannel {
 public:
  std::vector<std::string> ListInterfaces(size_t) override { return {"1-1"}; }
  std::unique_ptr<fwdrv::DriverHandle> Open(const std::string&) override {
    return std::make_unique<ReplyHandle>(replies);
  }
  Replies replies;
};

void StatusFile(std::string_view rest) {
  const size_t end = rest.find('\n');
  const std::string key(rest.substr(0, end));
  const std::string_view file = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  const std::string folder = fuzzing::ScratchFolder() + "/status";
  const fwusb::StatusStore store(folder);
  // A name the file system cannot hold ("<key>.status" past 255 bytes) is
  // a failure, not a fault: only the rest must work.
  if (key.size() > 200) return;
  const bool plain = !key.empty() && key != "." && key != ".." &&
                     key.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
  if (plain) {
    std::filesystem::create_directories(folder);
    fuzzing::PutFile(folder + "/" + key + ".status", file);
  }
  uint32_t word = 0;
  if (store.Read(key, &word) != plain) std::abort();
  if (!plain) return;
  if (!store.Write(key, word ^ 0xA5) || !store.Read(key, &word)) std::abort();
  uint32_t again = 0;
  if (!store.Read(key, &again) || again != word) std::abort();
}

}  // namespace

// Runs free request buffers and read-out texts of up to megabytes: with
// the default quarantine of freed memory a run settled near 400 MB; a
// smaller one keeps it modest (ASAN_OPTIONS still wins).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    StatusFile(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
  }
  static ReplyChannel channel;
  static CFuiData config;
  static CUpdate update(config, channel, nullptr);
  channel.replies = {data + 1, data + size};
  fwdrv::CDevDrvItem item(channel, "1-1", (data[0] & 2) != 0);
  (void)item.info().DeviceName();
  (void)item.info().FirmwareId();
  if (!item.valid() || !item.Open()) return 0;
  // One entry for every run: its 2 MiB image is made once.
  static CFuiFirm entry;
  entry.range_start = {0};
  entry.range_end = {CFuiFirm::kImageSize - 1};
  entry.read_out_counter = 0;
  if (data[0] & 4) {
    // A read-out writes the image as HEX text up to the device's last block
    // (at most the whole image), tens of milliseconds for a long one. Past
    // the second 64 KiB segment a longer dump is mostly the same work over
    // again, so it is only made when the input asks for it with bit 3.
    const fwdrv::DevInfoBlock& info = item.info();
    const uint64_t end = info.FirstAddress() + uint64_t{info.BlockSize()} * info.BlockCount();
    if (end > 0x11000 && !(data[0] & 8)) {
      item.Close();
      return 0;
    }
    entry.file_spec = fuzzing::ScratchFolder() + "/read-out%d.hex";
    (void)update.ReadOut(item, entry);
  } else {
    entry.file_spec.clear();
    (void)update.WriteAndVerify(item, entry);
  }
  if (entry.image.size() != CFuiFirm::kImageSize) std::abort();
  item.Close();
  return 0;
}
