/*
 * Turns calls on an adapter handle into wire frames, and the adapter's answers into error codes. A
 * call looks up its handle among the open devices, a helper builds the frames, and the transfer
 * ring exchanges them with the device. Opening, closing and setup each read a status word whose
 * last digit becomes the last digit of the error code. OpenInterface has to succeed before a call
 * can transfer anything, because a handle that is not in the open list fails without reaching the
 * ring. The list owns the devices until CloseInterface or the destructor removes them.
 */
#include "usbif/interface_library.h"

#include <algorithm>
#include <cstring>

#include "usbif/error_text.h"
#include "usbif/trace.h"

namespace usbif {

namespace {

constexpr int kUnsupported = 19990;
constexpr int kCommunication = 10000;

// Bytes 0 and 1 are not set here. The address goes out as high, low, middle byte, so 0x123456
// becomes 12 56 34, while the word count goes low byte first: 1024 becomes 00 04.
void FrameHeader(uint8_t* frame, uint8_t op, uint32_t address, uint32_t count) {
  frame[2] = op;
  frame[3] = static_cast<uint8_t>(address >> 16);
  frame[4] = static_cast<uint8_t>(address);
  frame[5] = static_cast<uint8_t>(address >> 8);
  frame[6] = static_cast<uint8_t>(count);
  frame[7] = static_cast<uint8_t>(count >> 8);
}

uint32_t U32le(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// C++ remainders keep the sign of the dividend, so -3 % 10 is -3; adding 10 first gives 7 and
// keeps the last digit of the error code in 0 to 9.
int Mod10(int value) { return (value % 10 + 10) % 10; }

// A run of `count` words from `address` must end inside the word space.
bool InWordSpace(uint32_t address, uint32_t count) {
  // The sum is taken in 64 bits, since 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and pass.
  return uint64_t{address} + count <= kWordSpaceEnd;
}

// The words a frame starting at `at` carries: at most 1024, and a frame in
// the function space stops where the control space begins, so that each
// frame has one byte order.
uint32_t FrameWords(uint32_t at, uint32_t remaining) {
  uint32_t n = std::min(remaining, kMaxFrameWords);
  // Starting 100 words below the control space with 1500 remaining, the frames carry 100, 1024 and
  // 376 words.
  if (at < kControlSpace) n = std::min(n, kControlSpace - at);
  return n;
}

bool ValidBitField(int width, int shift) {
  return width >= 1 && width <= 32 && shift >= 0 && width + shift <= 32;
}

}  // namespace

InterfaceLibrary::InterfaceLibrary(Generation generation, std::unique_ptr<Transport> transport,
                                   std::string folder)
    : generation_(generation), transport_(std::move(transport)), folder_(std::move(folder)) {}

// Each device is detached from the ring while it is still open. The members then go in reverse
// order of declaration, so the devices are destroyed before the transport whose state they may
// refer to.
InterfaceLibrary::~InterfaceLibrary() {
  for (auto& device : open_) {
    ring_.Detach(*device);
    device->Close();
  }
}

Device* InterfaceLibrary::Find(void* handle) const {
  // The handle is only compared, not dereferenced, so a stale or null one yields nullptr.
  for (const auto& device : open_)
    if (device.get() == handle) return device.get();
  return nullptr;
}

bool InterfaceLibrary::ReadFrame(Device* device, uint32_t address, uint32_t count, uint8_t* bytes) {
  if (device == nullptr) return false;
  uint8_t frame[kFrameHeader];
  FrameHeader(frame, kOpRead, address, count);
  return ring_.ReadAdapterFrame(*device, frame, count, bytes);
}

bool InterfaceLibrary::WriteFrame(Device* device, uint32_t address, uint32_t count,
                                  const uint8_t* bytes) {
  if (device == nullptr) return false;
  uint8_t frame[kFrameHeader + 2 * kMaxFrameWords];
  FrameHeader(frame, kOpWrite, address, count);
  std::memcpy(frame + kFrameHeader, bytes, 2 * static_cast<size_t>(count));
  return ring_.SendAdapterFrame(*device, frame, count);
}

bool InterfaceLibrary::ReadHost(Device* device, uint32_t address, uint32_t count, uint16_t* words) {
  if (!InWordSpace(address, count)) return false;
  uint8_t bytes[2 * kMaxFrameWords];
  for (uint32_t done = 0; done < count;) {
    const uint32_t at = address + done;
    const uint32_t n = FrameWords(at, count - done);
    if (!ReadFrame(device, at, n, bytes)) return false;
    // The order is chosen once per frame, which holds because FrameWords never lets a frame cross
    // into the control space. Bytes 12 34 become 0x1234 when swapped and 0x3412 otherwise.
    const bool swap = SwapsWords(at);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t b0 = bytes[2 * i], b1 = bytes[2 * i + 1];
      words[done + i] = static_cast<uint16_t>(swap ? b0 << 8 | b1 : b1 << 8 | b0);
    }
    done += n;
  }
  return true;
}

bool InterfaceLibrary::WriteHost(Device* device, uint32_t address, uint32_t count,
                                 const uint16_t* words) {
  if (!InWordSpace(address, count)) return false;
  uint8_t bytes[2 * kMaxFrameWords];
  for (uint32_t done = 0; done < count;) {
    const uint32_t at = address + done;
    const uint32_t n = FrameWords(at, count - done);
    const bool swap = SwapsWords(at);
    for (uint32_t i = 0; i < n; ++i) {
      const uint16_t w = words[done + i];
      bytes[2 * i] = static_cast<uint8_t>(swap ? w >> 8 : w);
      bytes[2 * i + 1] = static_cast<uint8_t>(swap ? w : w >> 8);
    }
    // Frames sent before a failure stay written; nothing is rolled back.
    if (!WriteFrame(device, at, n, bytes)) return false;
    done += n;
  }
  return true;
}

bool InterfaceLibrary::ReadStatus(Device* device, uint32_t address, uint16_t* status) {
  return ReadHost(device, address, 1, status);
}

bool InterfaceLibrary::ReadU32(Device* device, uint32_t address, uint32_t words, uint32_t* values) {
  uint8_t bytes[32];
  if (words > 16 || !ReadFrame(device, address, words, bytes)) return false;
  for (uint32_t i = 0; i < words / 2; ++i) values[i] = U32le(bytes + 4 * i);
  return true;
}

int InterfaceLibrary::GetDllVersion(uint32_t* version) {
  *version = kDllVersion;
  return 0;
}

int InterfaceLibrary::OpenInterface(int device_index, void** handle) {
  Trace("BiOpenInterface(%d)\n", device_index);
  std::unique_ptr<Device> device;
  const OpenResult opened = transport_->Open(device_index, &device);
  // The last digit of the code reflects the adapter index: index 12, if already in use, gives
  // 10112.
  const int i = Mod10(device_index);
  if (opened.status != OpenStatus::kOk || !device) {
    if (opened.status == OpenStatus::kAccessDenied) {
      Trace("    ERROR : ACCESS_DENIED\n");
      return 10110 + i;
    }
    Trace("    ERROR : OpenUnivUsbDevice(%d)\n", opened.system_error);
    return 10100 + i;
  }
  ring_.ResetAdapterPipes(*device);
  const uint16_t sync = kOpenSyncPattern;
  // The results of these writes are ignored; the status read that follows decides whether the
  // adapter answers.
  for (int k = 0; k < kOpenSyncWrites; ++k) WriteHost(device.get(), kOpenSyncWord, 1, &sync);

  uint16_t status = 0;
  int result = 0;
  if (!ReadStatus(device.get(), kOpenStatus, &status)) {
    result = kCommunication;
  } else if (status != 0) {
    Trace("    ERROR : CfOpenInterface(%d)\n", status);
    result = 10130 + status % 10;
  }
  // The device is not in open_ yet, so a failed start has to detach and close it here.
  if (result != 0) {
    ring_.Detach(*device);
    device->Close();
    return result;
  }
  *handle = device.get();
  // The list takes ownership after the handle is stored. The vector may move its pointers as it
  // grows, but the Device stays at its address, so handles remain valid.
  open_.push_back(std::move(device));
  return 0;
}

int InterfaceLibrary::CloseInterface(void* handle) {
  Trace("BiCloseHandle()\n");
  Device* device = Find(handle);
  uint16_t status = 0;
  int result = 0;
  // An unknown handle also ends up here, and the null check below then replaces the code with
  // 10210. A known device is closed even if the adapter failed to answer.
  if (!ReadStatus(device, kCloseStatus, &status)) {
    result = kCommunication;
  } else if (status != 0) {
    Trace("    ERROR : CfCloseInterface(%d)\n", status);
    result = 10200 + status % 10;
  }
  if (device == nullptr) return 10210;
  ring_.Detach(*device);
  const bool closed = device->Close();
  open_.erase(std::find_if(open_.begin(), open_.end(),
                           [device](const auto& d) { return d.get() == device; }));
  return closed ? result : 10210;
}

// Reading the status word is the whole exchange. The base codes end in 0, so a status of 23 from
// I0 gives 10313, and its text is still that of 1031.
int InterfaceLibrary::Setup(void* handle, uint32_t address, const char* name, int base_code) {
  Trace("BiSetupInterface%s()\n", name);
  uint16_t status = 0;
  if (!ReadStatus(Find(handle), address, &status)) return kCommunication;
  if (status == 0) return 0;
  Trace("    ERROR : CfSetupInterface%s(%d)\n", name, status);
  return base_code + status % 10;
}

int InterfaceLibrary::SetupInterfaceI0(void* handle) {
  return Setup(handle, kSetupI0Status, "I0", 10310);
}
int InterfaceLibrary::SetupInterfaceI1(void* handle) {
  return Setup(handle, kSetupI1Status, "I1", 10410);
}
int InterfaceLibrary::SetupInterfaceFx(void* handle) {
  return Setup(handle, kSetupFxStatus, "Fx", 10510);
}

// The three identity exports each read the whole block and keep one value.
struct IdentityRow {
  const char* call;
  const char* value;  // printf format of the traced value
};
// Row order matches the order of the values in the identity block, as the same index selects both.
constexpr IdentityRow kIdentityRows[3] = {{"BiGetIceId()\n", "    Ice-ID=%08X\n"},
                                          {"BiGetSubboardId()\n", "    Subboard-ID=%04X\n"},
                                          {"BiGetPodId()\n", "    Pod-ID=%04X\n"}};

int InterfaceLibrary::ReadIdentity(void* handle, int which, uint32_t* id) {
  const IdentityRow& row = kIdentityRows[which];
  Trace("%s", row.call);
  uint32_t ids[kIdentityWords / 2];
  if (!ReadU32(Find(handle), kIdentityBlock, kIdentityWords, ids)) return kCommunication;
  *id = ids[which];
  Trace(row.value, *id);
  return 0;
}

int InterfaceLibrary::GetIceId(void* handle, uint32_t* id) { return ReadIdentity(handle, 0, id); }
int InterfaceLibrary::GetSubboardId(void* handle, uint32_t* id) {
  return ReadIdentity(handle, 1, id);
}
int InterfaceLibrary::GetPodId(void* handle, uint32_t* id) { return ReadIdentity(handle, 2, id); }

int InterfaceLibrary::ReadI0Ram(void* handle, char* text16) {
  Trace("BiReadI0Ram()\n");
  uint8_t bytes[2 * kConfigNameWords];
  // The name is transferred as raw bytes, without the word swap of ReadHost, so the characters
  // keep their order.
  if (!ReadFrame(Find(handle), kConfigName, kConfigNameWords, bytes)) return kCommunication;
  std::memcpy(text16, bytes, sizeof bytes);
  Trace("   Data=<%s>\n", std::string(text16, strnlen(text16, sizeof bytes)).c_str());
  return 0;
}

int InterfaceLibrary::WriteI0Ram(void* handle, const char* text16) {
  Trace("BiWriteI0Ram()\n");
  const size_t size = 2 * kConfigNameWords;
  Trace("   Data=<%s>\n", std::string(text16, strnlen(text16, size)).c_str());
  uint8_t bytes[size];
  // All bytes are copied even after a shorter string's terminator, so text16 must point to the
  // full size.
  std::memcpy(bytes, text16, size);
  return WriteFrame(Find(handle), kConfigName, kConfigNameWords, bytes) ? 0 : kCommunication;
}

int InterfaceLibrary::GetFxConfigured(void*, int n, int* configured) {
  Trace("BiGetFxConfigured(%d)\n", n);
  *configured = n < 2 ? 1 : 0;
  return 0;
}

int InterfaceLibrary::UnconfigFx(void*, int n) {
  Trace("BiUnconfig(%d)\n", n);
  return 0;
}

int InterfaceLibrary::ReadFx(void* handle, uint32_t address, uint32_t count, uint16_t* buffer) {
  if (count == 0) return 0;
  return ReadHost(Find(handle), address, count, buffer) ? 0 : kCommunication;
}

int InterfaceLibrary::WriteFx(void* handle, uint32_t address, uint32_t count,
                              const uint16_t* buffer) {
  // This one-word write is a command, not data, and is not passed on to WriteHost. The second
  // generation accepts and drops it, and success is returned whatever the dump does.
  if (count == 1 && address == kLogDumpTrigger && buffer[0] == kLogDumpTriggerValue) {
    if (generation_ == Generation::kFirst) DumpAdapterLog(Find(handle));
    return 0;
  }
  if (count == 0) return 0;
  return WriteHost(Find(handle), address, count, buffer) ? 0 : kCommunication;
}

int InterfaceLibrary::GetFxBit(void* handle, uint32_t address, int width, int shift,
                               uint32_t* value) {
  if (generation_ == Generation::kSecond) return kUnsupported;
  if (!ValidBitField(width, shift)) return kCommunication;
  address %= kWordSpaceEnd;
  // A field wholly in the upper half is reduced to the next word: width 4, shift 20 at 0x100
  // becomes shift 4 at 0x101 and needs one word instead of two.
  if (shift >= 16) {
    address = (address + 1) % kWordSpaceEnd;
    shift -= 16;
  }
  const uint32_t words = width + shift <= 16 ? 1 : 2;
  uint8_t bytes[4] = {};
  if (!InWordSpace(address, words) || !ReadFrame(Find(handle), address, words, bytes))
    return kCommunication;
  // Bit fields take the received bytes low byte first in every range.
  const uint64_t number = U32le(bytes);
  uint64_t result = number >> shift;
  if (width < 32) result &= (uint64_t{1} << width) - 1;
  *value = static_cast<uint32_t>(result);
  return 0;
}

// The payload is the mask followed by the value, both low byte first: two words for a 16-bit
// field, four for a 32-bit one.
bool InterfaceLibrary::SendMasked(Device* device, uint32_t address, uint8_t op, uint32_t mask,
                                  uint32_t value) {
  if (device == nullptr) return false;
  const bool wide = op == kOpMaskedWrite32;
  const uint32_t words = wide ? 4 : 2;
  uint8_t frame[kFrameHeader + 8];
  FrameHeader(frame, op, address, words);
  uint8_t* data = frame + kFrameHeader;
  const int half = wide ? 4 : 2;
  for (int i = 0; i < half; ++i) {
    data[i] = static_cast<uint8_t>(mask >> (8 * i));
    data[half + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return ring_.SendAdapterFrame(*device, frame, words);
}

int InterfaceLibrary::SetFxBit(void* handle, uint32_t address, int width, int shift,
                               uint32_t value) {
  if (generation_ == Generation::kSecond) return kUnsupported;
  if (!ValidBitField(width, shift)) return kCommunication;
  // Whole words need no mask, so they go out as plain writes through WriteFx, where the log dump
  // trigger applies too.
  if (width == 16 && shift == 0) {
    const uint16_t w = static_cast<uint16_t>(value);
    return WriteFx(handle, address, 1, &w);
  }
  if (width == 16 && shift == 16) {
    const uint16_t w = static_cast<uint16_t>(value);
    return WriteFx(handle, address + 1, 1, &w);
  }
  if (width == 32 && shift == 0) {
    const uint16_t w[2] = {static_cast<uint16_t>(value), static_cast<uint16_t>(value >> 16)};
    return WriteFx(handle, address, 2, w);
  }
  address %= kWordSpaceEnd;
  if (shift >= 16) {
    address = (address + 1) % kWordSpaceEnd;
    shift -= 16;
  }
  // Width 4, shift 4 and value 0x25 give mask 0xF0 and shifted 0x50, so excess value bits cannot
  // reach neighbouring bits.
  const uint64_t mask = ((uint64_t{1} << width) - 1) << shift;
  const uint64_t shifted = (uint64_t{value} << shift) & mask;
  const uint8_t op = width + shift <= 16 ? kOpMaskedWrite16 : kOpMaskedWrite32;
  const uint32_t words = op == kOpMaskedWrite16 ? 1 : 2;
  if (!InWordSpace(address, words)) return kCommunication;
  return SendMasked(Find(handle), address, op, static_cast<uint32_t>(mask),
                    static_cast<uint32_t>(shifted))
             ? 0
             : kCommunication;
}

int InterfaceLibrary::GetErrorString(int code, char* text) {
  const std::string message = ErrorText(generation_, code);
  // No length is passed in, so text must have room for the whole message and its terminator.
  // Unknown codes also return 0.
  std::memcpy(text, message.c_str(), message.size() + 1);
  return 0;
}

}  // namespace usbif
