/*
 * Finds the driver's devices and talks to each of them through fixed-layout request blocks.
 * Enumerate builds one item per interface path; the item's constructor opens the device, settles
 * its status word, reads the key name and the information block, and closes it again. Callers
 * therefore open an item before they send it vendor commands or touch its status bits. This
 * traffic passes through Request, which stamps the code and unit into the header and picks the
 * control code. The unit index found while the information block is read decides how later vendor
 * commands are addressed.
 */
#include "firmware/updater/dev_drv.h"

#include <algorithm>
#include <mutex>

#include "platform/codepage.h"

namespace fwdrv {
namespace {

// The status word is read, changed and written back under one lock of the
// process, so the dialog and the update worker never lose each other's bits.
std::mutex& StatusLock() {
  static std::mutex lock;
  return lock;
}

// A field that fills all max bytes has no terminating zero, so the scan is bounded by max as well.
std::string ZeroEnded(const uint8_t* bytes, size_t max) {
  size_t n = 0;
  while (n < max && bytes[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

// UTF-16LE up to a zero unit or the end, as UTF-8.
std::string Utf16ToUtf8(const uint8_t* p, size_t bytes) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    uint32_t c = p[i] | p[i + 1] << 8;
    if (c == 0) break;
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes) {
      uint32_t low = p[i + 2] | p[i + 3] << 8;
      if (low >= 0xDC00 && low < 0xE000) {
        // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600, written below as F0 9F 98 80. A high surrogate without its partner becomes '?',
        // and the unit after it is decoded on its own.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        c = '?';
      }
    } else if (c >= 0xD800 && c < 0xE000) {
      c = '?';
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::string DevInfoBlock::DeviceName() const { return ZeroEnded(bytes + 6, 16); }
std::string DevInfoBlock::FirmwareId() const { return ZeroEnded(bytes + 39, 16); }

void DrvRequestBlock::SetU16(size_t at, uint16_t v) {
  bytes[at] = static_cast<uint8_t>(v);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

void DrvRequestBlock::SetU32(size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

uint32_t DrvRequestBlock::GetU32(size_t at) const {
  // The top byte is widened to unsigned first; as a promoted int, 0x80 or more shifted by 24 would
  // reach the sign bit.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

CDevDrvItem::CDevDrvItem(DriverChannel& channel, std::string path, bool clear_status)
    : channel_(channel), path_(std::move(path)) {
  // valid_ starts out true because Request refuses to run without it. The chain stops at the first
  // step that fails and leaves the item invalid.
  if (Open()) valid_ = InitStatus(clear_status) && ReadName() && ReadInfo();
  Close();
}

bool CDevDrvItem::Open() {
  if (handle_) return true;
  handle_ = channel_.Open(path_);
  // Nothing sets valid_ back to true after construction, so one failed open makes Request refuse
  // this item from then on.
  if (!handle_) valid_ = false;
  return handle_ != nullptr;
}

void CDevDrvItem::Close() { handle_.reset(); }

bool CDevDrvItem::Request(DrvRequestBlock& block, uint32_t code, size_t* returned,
                          int timeout_ms) {
  if (returned) *returned = 0;
  if (!valid_ || !handle_) return false;
  uint32_t ioctl = kIoctlPlain;
  uint32_t unit = 0;
  if (unit_index_ >= 0) {
    // Once a unit is known, information and vendor requests change to their unit codes, 1041
    // becoming 2041 for example. The status and name codes stay below 2001 and still go out on the
    // plain control code with unit 0.
    if (code == kReqInfo) code = kReqUnitInfo;
    if (code == kReqVendor) code = kReqUnitVendor;
    if (code >= 2001) {
      ioctl = kIoctlUnit;
      unit = static_cast<uint32_t>(unit_index_);
    }
  }
  block.SetU32(0, code);
  block.SetU32(4, unit);
  size_t got = 0;
  if (!handle_->IoControl(ioctl, block.bytes, &got, timeout_ms)) return false;
  // The driver's count includes the 28 header bytes, so 92 returned means 64 of payload. A count
  // shorter than the header yields 0 instead of wrapping around.
  if (returned) *returned = got > kRequestHeader ? got - kRequestHeader : 0;
  return true;
}

bool CDevDrvItem::Vendor(uint8_t command, uint16_t value, uint16_t block_number,
                         uint32_t direction, std::vector<uint8_t>* data, size_t* returned,
                         int timeout_ms) {
  DrvRequestBlock block(data ? data->size() : 0);
  block.bytes[8] = command;
  block.SetU16(10, value);
  block.SetU16(12, block_number);
  block.SetU32(16, direction);
  if (data && direction == 0) std::copy(data->begin(), data->end(), block.Payload());
  size_t got = 0;
  if (!Request(block, kReqVendor, &got, timeout_ms)) return false;
  if (returned) *returned = got;
  // The full size of data is copied back even after a shorter reply; returned tells the caller how
  // many bytes arrived.
  if (data && direction == 1) std::copy(block.Payload(), block.Payload() + data->size(), data->begin());
  return true;
}

// Takes no lock itself, and neither does WriteStatus: their callers already hold StatusLock, and a
// std::mutex must not be locked twice by one thread.
bool CDevDrvItem::ReadStatus(uint32_t* word) {
  DrvRequestBlock block;
  if (!Request(block, kReqGetStatus, nullptr, kCommandTimeoutMs)) return false;
  *word = block.GetU32(8);
  return true;
}

bool CDevDrvItem::WriteStatus(uint32_t word) {
  DrvRequestBlock block;
  block.SetU32(8, word);
  return Request(block, kReqSetStatus, nullptr, kCommandTimeoutMs);
}

bool CDevDrvItem::InitStatus(bool clear) {
  std::lock_guard<std::mutex> hold(StatusLock());
  uint32_t word = 0;
  if (!ReadStatus(&word)) return false;
  if (clear || (word & 1u << kBitForeign)) return WriteStatus(0);
  return true;
}

bool CDevDrvItem::ReadName() {
  constexpr size_t kOffered = 4096;
  DrvRequestBlock block(kOffered);
  size_t got = 0;
  if (!Request(block, kReqName, &got, kCommandTimeoutMs)) return false;
  // The reported length is capped at the space offered, which keeps the conversion inside the
  // block. The text starts 4 bytes into the payload, so a reply of 4 bytes or fewer gives an empty
  // name.
  size_t usable = std::min(got, kOffered);
  std::string utf8 = usable > 4 ? Utf16ToUtf8(block.Payload() + 4, usable - 4) : std::string();
  std::string ansi;
  key_name_ = platform::FromUtf8(utf8, platform::AnsiCodePage(), ansi) ? ansi : utf8;
  return true;
}

bool CDevDrvItem::ReadInfo() {
  // The first pass, -1, is the plain request; units 0 to 7 follow. Request reads unit_index_, so
  // it is set before each try, and the index that answers stays for later vendor commands.
  for (int unit = -1; unit < 8; ++unit) {
    unit_index_ = unit;
    DrvRequestBlock block(kInfoSize);
    block.bytes[8] = static_cast<uint8_t>(kInfoSize);
    size_t got = 0;
    if (!Request(block, kReqInfo, &got, kCommandTimeoutMs)) continue;
    std::copy(block.Payload(), block.Payload() + kInfoSize, info_.bytes);
    return true;
  }
  unit_index_ = -1;
  return false;
}

bool CDevDrvItem::ReadStatusWord(uint32_t* word) {
  std::lock_guard<std::mutex> hold(StatusLock());
  return ReadStatus(word);
}

// False means either that the bit is clear or that the status could not be read; ReadStatusWord
// tells the two apart.
bool CDevDrvItem::TestStatusBit(int n) {
  std::lock_guard<std::mutex> hold(StatusLock());
  uint32_t word = 0;
  if (!ReadStatus(&word)) return false;
  return (word >> n & 1u) != 0;
}

bool CDevDrvItem::ChangeBit(int n, bool set) {
  std::lock_guard<std::mutex> hold(StatusLock());
  uint32_t word = 0;
  if (!ReadStatus(&word)) return false;
  // With a word of 0x06, setting bit 3 writes 0x0E and clearing bit 1 writes 0x04.
  word = set ? word | 1u << n : word & ~(1u << n);
  return WriteStatus(word);
}

bool CDevDrvItem::SetStatusBit(int n) { return ChangeBit(n, true); }
bool CDevDrvItem::ClearStatusBit(int n) { return ChangeBit(n, false); }

bool CDevDrvItem::ResetDevice() {
  if (!Open()) return false;
  uint32_t word = 0;
  // The command goes only to a device with kBitTarget set and kBitForeign clear. Its outcome is
  // ignored, so a true result says no more than that the device could be opened.
  if (ReadStatusWord(&word) && !(word & 1u << kBitForeign) && (word & 1u << kBitTarget))
    Vendor(info_.CmdReset(), 0, 0, 0, nullptr, nullptr, kCommandTimeoutMs);
  Close();
  return true;
}

CDevDrvList::~CDevDrvList() {
  if (reset_at_exit_) {
    for (auto& item : items_) item->ResetDevice();
  }
}

void CDevDrvList::Enumerate(bool clear_status) {
  // Pointers handed out earlier by GetItem and FindByKey end here. Items whose constructor failed
  // are still added below, so users of GetItem check valid().
  items_.clear();
  for (const std::string& path : channel_.ListInterfaces(kMaxInterfaces)) {
    if (items_.size() >= kMaxInterfaces) break;
    items_.push_back(std::make_unique<CDevDrvItem>(channel_, path, clear_status));
  }
}

CDevDrvItem* CDevDrvList::GetItem(size_t index) const {
  return index < items_.size() ? items_[index].get() : nullptr;
}

CDevDrvItem* CDevDrvList::FindByKey(const std::string& name) const {
  for (const auto& item : items_) {
    if (item->valid() && item->key_name() == name) return item.get();
  }
  return nullptr;
}

}  // namespace fwdrv
