/*
 * Plays the adapter's side of the frame protocol over a sparse word memory. An OUT payload is
 * parsed into a frame, recorded and carried out at once: writes land in memory or in the firmware
 * and logic images, and a read queues its answer. IN transfers take answers from the front of that
 * queue, so they leave in the order the reads came. One pending fault is shared by both
 * directions. Nothing here locks, so callers on several threads must serialize their calls.
 */
#include "usbif/model/adapter_model.h"

#include <algorithm>

#include "usbif/adapter_config.h"

namespace usbif_model {

using namespace usbif;

namespace {

// Subtracting the base, rather than adding the size to it, keeps the test right for ranges near
// the top of 32 bits.
bool InRange(uint32_t address, uint32_t base, uint32_t size) {
  return address >= base && address - base < size;
}

}  // namespace

AdapterModel::AdapterModel(Generation generation)
    : firmware(0x80000, 0xFF), generation_(generation) {}

uint16_t AdapterModel::WireWord(uint32_t address) const {
  auto it = memory_.find(address);
  return it == memory_.end() ? 0 : it->second;
}

void AdapterModel::SetWireWord(uint32_t address, uint16_t value) { memory_[address] = value; }

uint16_t AdapterModel::HostWord(uint32_t address) const {
  const uint16_t wire = WireWord(address);
  // First-generation words below the control space are byte-swapped for the host: a wire word
  // 0x1234 reads as 0x3412. Control words and the second generation pass unchanged.
  if (generation_ == Generation::kFirst && address < kControlSpace)
    return static_cast<uint16_t>(wire >> 8 | wire << 8);
  return wire;
}

uint32_t AdapterModel::FirmwareChecksum(uint32_t start, uint32_t end, uint32_t gap_start,
                                        uint32_t gap_end) const {
  return usbif::ImageChecksum(firmware, start, end, gap_start, gap_end);
}

size_t AdapterModel::CountFrames(uint8_t op, uint32_t start, uint32_t end) const {
  return static_cast<size_t>(std::count_if(frames_.begin(), frames_.end(), [&](const auto& f) {
    return f.op == op && f.address >= start && f.address < end;
  }));
}

void AdapterModel::PutU32(std::vector<uint8_t>& out, uint32_t value) const {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A special block answers only a read that starts exactly at its address. Its answer is then
// padded with zeros or cut to the requested count, so a 4-word read of a status gives 2 status
// bytes and 6 zeros.
std::vector<uint8_t> AdapterModel::ReadWords(uint32_t address, uint32_t count) {
  std::vector<uint8_t> out;
  // Blocks that the adapter answers as a whole, by the frame's address.
  auto status = [&](uint16_t value) {
    out = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  };
  switch (address) {
    case kOpenStatus:
      status(open_status);
      break;
    case kCloseStatus:
      status(close_status);
      break;
    case kSetupI0Status:
      status(setup_i0_status);
      break;
    case kSetupI1Status:
      status(setup_i1_status);
      break;
    case kSetupFxStatus:
      status(setup_fx_status);
      break;
    case kLogicDownload:
      status(logic_status);
      break;
    case kIdentityBlock:
      PutU32(out, ice_id);
      PutU32(out, subboard_id);
      PutU32(out, pod_id);
      break;
    case kFirmwareCheck:
      if (generation_ == Generation::kFirst) {
        PutU32(out, FirmwareChecksum(0, 0x40000));
      } else if (override_descriptors) {
        for (uint32_t v : raw_check) PutU32(out, v);
      } else {
        for (uint32_t v :
             {check_start, check_gap_start, check_gap_end, check_end,
              FirmwareChecksum(check_start, check_end, check_gap_start, check_gap_end)})
          PutU32(out, v);
      }
      break;
    case kFirmwareUpdate:
      if (generation_ == Generation::kFirst) {
        PutU32(out, FirmwareChecksum(0x40000, 0x70000));
      } else if (override_descriptors) {
        for (uint32_t v : raw_update) PutU32(out, v);
      } else {
        for (uint32_t v : {update_start, update_end, FirmwareChecksum(update_start, update_end)})
          PutU32(out, v);
      }
      break;
    case kLogLength: {
      const uint32_t length =
          reported_log_length ? reported_log_length : static_cast<uint32_t>(log.size());
      // High byte first, unlike the other blocks: length 0x0102 goes out as 00 00 01 02, the order
      // in which DumpAdapterLog puts it together.
      out = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
             static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
      break;
    }
    default:
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = address + i;
        uint16_t wire = WireWord(at);
        // The log range wins over an override, and an override wins over memory. Log words past
        // the end of `log` read as zero.
        if (auto it = read_overrides.find(at); it != read_overrides.end()) wire = it->second;
        if (InRange(at, kLogWords, kMaxLogWords))
          wire = at - kLogWords < log.size() ? log[at - kLogWords] : 0;
        out.push_back(static_cast<uint8_t>(wire));
        out.push_back(static_cast<uint8_t>(wire >> 8));
      }
      return out;
  }
  out.resize(2 * static_cast<size_t>(count), 0);
  return out;
}

void AdapterModel::WriteWord(uint32_t address, uint16_t wire) {
  if (address == kOpenSyncWord && wire == kOpenSyncPattern) ++link_starts;
  memory_[address] = wire;
}

bool AdapterModel::Out(std::span<const uint8_t> payload) {
  if (fault_ == Fault::kUnplug) return false;
  if (fault_ == Fault::kStall) {
    fault_ = Fault::kNone;
    return false;
  }
  // A payload without a full header and both sync bytes is dropped and not recorded, yet the
  // transfer itself succeeds.
  if (payload.size() < kFrameHeader || payload[0] != kSync0 || payload[1] != kSync1) return true;
  FrameRecord frame;
  frame.op = payload[2];
  // The address bytes are not in plain order: the high byte comes first, then the low, then the
  // middle. Bytes 01 34 12 give 0x011234.
  frame.address = uint32_t{payload[3]} << 16 | uint32_t{payload[5]} << 8 | payload[4];
  frame.count = uint32_t{payload[7]} << 8 | payload[6];
  frame.data.assign(payload.begin() + kFrameHeader, payload.end());
  frames_.push_back(frame);
  const auto& d = frame.data;
  const uint32_t a = frame.address;

  if (frame.op == kOpRead) {
    Answer answer{Answer::kData, ReadWords(a, frame.count)};
    if (fault_ == Fault::kTimeout) {
      fault_ = Fault::kNone;
      return true;  // the answer never comes
    }
    if (fault_ == Fault::kShortRead) answer.bytes.resize(answer.bytes.size() - 2);
    if (fault_ == Fault::kLongRead) answer.bytes.resize(answer.bytes.size() + 2, 0xEE);
    if (fault_ == Fault::kShortRead || fault_ == Fault::kLongRead) fault_ = Fault::kNone;
    answers_.push_back(std::move(answer));
    return true;
  }
  if (frame.op == kOpWrite && d.size() == 2 * size_t{frame.count}) {
    // Word offsets reach 0x18000 (firmware) and 0x40000 (logic) in the first generation.
    const bool firmware_block = InRange(a, kFirmwareDownload, 0x20000);
    // The frame's start address places all its words: one that starts in a download block never
    // spills into the word memory.
    const bool logic_block = InRange(a, kLogicDownload, 0x40000);
    for (uint32_t i = 0; i < frame.count; ++i) {
      const uint16_t wire = static_cast<uint16_t>(d[2 * i] | d[2 * i + 1] << 8);
      if (!firmware_block && !logic_block) {
        WriteWord(a + i, wire);
        continue;
      }
      // Downloads address words from an image offset (first generation) or
      // 1 KB blocks (second generation).
      const uint32_t k = a - (firmware_block ? kFirmwareDownload : kLogicDownload);
      // Gives the byte offset in the image. In the first generation word offset 0x100 is byte
      // 0x200, and firmware adds 0x40000, so it lands at 0x40200; in the second generation block 3
      // starts at byte 0xC00.
      uint32_t offset = generation_ == Generation::kFirst ? 2 * k : 1024 * k;
      offset += 2 * i;
      if (firmware_block) {
        offset += generation_ == Generation::kFirst ? 0x40000 : 0;
        // A refused update drops the data silently; the host can tell from the checksum, which
        // still covers the old bytes.
        if (!refuse_firmware_update && offset + 1 < firmware.size()) {
          firmware[offset] = d[2 * i];
          firmware[offset + 1] = d[2 * i + 1];
        }
      } else if (offset + 1 < 0x80000) {
        // The image grows as far as the highest byte written; gaps hold 0xFF.
        if (logic.size() < offset + 2) logic.resize(offset + 2, 0xFF);
        logic[offset] = d[2 * i];
        logic[offset + 1] = d[2 * i + 1];
      }
    }
    return true;
  }
  if (frame.op == kOpMaskedWrite16 && frame.count == 2 && d.size() == 4) {
    const uint16_t mask = static_cast<uint16_t>(d[0] | d[1] << 8);
    const uint16_t value = static_cast<uint16_t>(d[2] | d[3] << 8);
    // Only bits set in the mask change: 0x1234 with mask 0x00FF and value 0xABCD becomes 0x12CD.
    memory_[a] = static_cast<uint16_t>((WireWord(a) & ~mask) | (value & mask));
    return true;
  }
  if (frame.op == kOpMaskedWrite32 && frame.count == 4 && d.size() == 8) {
    const uint32_t mask = d[0] | d[1] << 8 | d[2] << 16 | uint32_t{d[3]} << 24;
    const uint32_t value = d[4] | d[5] << 8 | d[6] << 16 | uint32_t{d[7]} << 24;
    const uint32_t old = WireWord(a) | uint32_t{WireWord(a + 1)} << 16;
    const uint32_t now = (old & ~mask) | (value & mask);
    memory_[a] = static_cast<uint16_t>(now);
    memory_[a + 1] = static_cast<uint16_t>(now >> 16);
  }
  // Frames with an unknown operation or a data size that does not fit the count also end here;
  // they change nothing, but the transfer succeeds.
  return true;
}

Answer AdapterModel::TakeAnswer() {
  if (fault_ == Fault::kUnplug) return Answer{Answer::kStall, {}};
  if (fault_ == Fault::kStall) {
    // The stall takes no answer from the queue, so the next transfer still gets it.
    fault_ = Fault::kNone;
    return Answer{Answer::kStall, {}};
  }
  if (answers_.empty()) return Answer{};
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

}  // namespace usbif_model
