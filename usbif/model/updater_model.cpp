/*
 * Answers the updater's control requests from two byte arrays: an information block, which the
 * constructor fills, and a flash image. Control is the way in for requests: it logs one, takes up
 * the pending unit selection and then serves or stalls it. Commands later reduces that log to
 * request bytes. Begin, end and reset are accepted without changing any state, so the model
 * enforces no order around block writes.
 */
#include "usbif/model/updater_model.h"

#include <algorithm>
#include <cstring>

#include "firmware/channel/usb_requests.h"

namespace usbif_model {

namespace {

// Copies at most 15 bytes into a block that starts zeroed, so each 16-byte text field keeps a
// final zero.
void PutText(std::vector<uint8_t>& info, size_t at, const std::string& text) {
  std::memcpy(info.data() + at, text.data(), std::min<size_t>(text.size(), 15));
}

void PutU16(std::vector<uint8_t>& info, size_t at, uint16_t v) {
  info[at] = static_cast<uint8_t>(v);
  info[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(std::vector<uint8_t>& info, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) info[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

UpdaterModel::UpdaterModel(const std::string& name, const std::string& firmware_id, uint32_t key,
                           uint16_t size, uint16_t blocks, uint32_t first_address, uint16_t value)
    : flash(size_t{size} * blocks, 0xFF), block_size(size) {
  PutText(info, 6, name);
  PutU16(info, 22, value);
  PutU16(info, 24, size);
  PutU16(info, 26, blocks);
  PutU32(info, 28, first_address);
  PutU16(info, 32, 0);
  info[34] = kBegin;
  info[35] = kEnd;
  info[36] = kWrite;
  info[37] = kRead;
  info[38] = kReset;
  PutText(info, 39, firmware_id);
  PutU32(info, 55, key);
}

std::vector<uint8_t> UpdaterModel::Commands() const {
  std::vector<uint8_t> out;
  for (const Logged& l : log_) {
    if (l.setup.request != fwusb::kRequestInfo && l.setup.request != fwusb::kRequestSelectUnit)
      out.push_back(l.setup.request);
  }
  return out;
}

bool UpdaterModel::Control(const ControlSetup& setup, std::span<const uint8_t> out,
                           std::vector<uint8_t>* in) {
  if (unplugged_) return false;
  // Logged before any check, so stalled requests appear in the log too; requests after an unplug
  // do not.
  log_.push_back({setup, selected_unit_});
  const int unit = selected_unit_;
  selected_unit_ = -1;  // a selection holds for the one request after it
  const bool to_host = (setup.request_type & 0x80) != 0;
  switch (setup.request) {
    case fwusb::kRequestSelectUnit:
      if (to_host) return false;
      selected_unit_ = setup.value;
      return true;
    case fwusb::kRequestInfo:
      // With answering_unit at 2, only an information request directly after selecting unit 2 is
      // answered.
      if (!to_host || unit != answering_unit) return false;
      in->assign(info.begin(), info.begin() + std::min<size_t>(setup.length, info.size()));
      return true;
    case kBegin:
    case kEnd:
    case kReset:
      return !to_host;
    case kWrite: {
      if (to_host) return false;
      const size_t at = size_t{setup.index} * block_size;
      // The index counts blocks: index 3 with 1024-byte blocks starts at byte 3072. Partial blocks
      // stall.
      if (out.size() != block_size || at + block_size > flash.size()) return false;
      std::copy(out.begin(), out.end(), flash.begin() + static_cast<ptrdiff_t>(at));
      ++writes_;
      // The write that reaches the limit still succeeds; the next request is the first to fail.
      if (unplug_after_writes && writes_ >= *unplug_after_writes) unplugged_ = true;
      return true;
    }
    case kRead: {
      if (!to_host) return false;
      const size_t at = size_t{setup.index} * block_size;
      if (at + block_size > flash.size()) return false;
      in->assign(flash.begin() + static_cast<ptrdiff_t>(at),
                 flash.begin() + static_cast<ptrdiff_t>(at + std::min<size_t>(setup.length, block_size)));
      // Only the reply is altered, so the flash keeps the byte as written.
      if (corrupt_read_block == setup.index && !in->empty()) (*in)[0] ^= 0xFF;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace usbif_model
