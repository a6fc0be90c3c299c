/*
 * Answers the updater's request blocks, either with libusb control transfers or from the status
 * store. A caller lists the attached devices by sysfs name, opens one by that name and passes
 * buffers to the handle, which puts its answers into the same buffer. The sysfs name is also the
 * key of the device's status word and lock. Open handles use the channel's libusb context and
 * status store, so they must be destroyed before the channel.
 */
#include "firmware/channel/libusb_channel.h"

#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <cstring>

#include "firmware/channel/usb_requests.h"
#include "platform/file.h"

namespace fwusb {

namespace {

using fwdrv::kRequestHeader;

uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to unsigned before its shift, because as a promoted int its high bit
  // would land in the sign.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t{b[at + 3]} << 24;
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// The kernel's name of a device: bus, '-', the port path joined by '.'.
std::string SysfsName(libusb_device* device) {
  uint8_t ports[8];
  const int n = libusb_get_port_numbers(device, ports, sizeof ports);
  std::string name = std::to_string(libusb_get_bus_number(device));
  // A root hub has no port path and gets a name like "usb1", while a device on bus 1 behind ports
  // 2 and 3 becomes "1-2.3".
  if (n <= 0) return "usb" + name;
  for (int i = 0; i < n; ++i) name += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
  return name;
}

bool IsUpdater(libusb_device* device, const std::vector<usbif::UsbId>& ids) {
  libusb_device_descriptor d{};
  if (libusb_get_device_descriptor(device, &d) != 0) return false;
  return std::find(ids.begin(), ids.end(), usbif::UsbId{d.idVendor, d.idProduct}) != ids.end();
}

class LibusbHandle : public fwdrv::DriverHandle {
 public:
  // Takes ownership of the open handle and closes it on destruction, but only refers to the store,
  // which must outlive this object.
  LibusbHandle(libusb_device_handle* handle, std::string key, const StatusStore& store)
      : handle_(handle), key_(std::move(key)), store_(store) {}
  ~LibusbHandle() override { libusb_close(handle_); }

  bool IoControl(uint32_t ioctl, std::vector<uint8_t>& buffer, size_t* returned,
                 int timeout_ms) override {
    *returned = 0;
    if (buffer.size() < kRequestHeader) return false;
    const uint32_t code = U32(buffer, 0);
    const bool by_unit = ioctl == fwdrv::kIoctlUnit;
    // -1 tells Transfer to skip the unit selection.
    const int unit = by_unit ? static_cast<int>(U32(buffer, 4)) : -1;
    switch (code) {
      case fwdrv::kReqName:
        return Name(buffer, returned);
      case fwdrv::kReqGetStatus: {
        uint32_t word = 0;
        if (!store_.Read(key_, &word)) return false;
        PutU32(buffer, 8, word);
        *returned = kRequestHeader;
        return true;
      }
      case fwdrv::kReqSetStatus:
        if (!store_.Write(key_, U32(buffer, 8))) return false;
        *returned = kRequestHeader;
        return true;
      case fwdrv::kReqInfo:
      case fwdrv::kReqUnitInfo:
        // The request code and the ioctl must agree on whether a unit is addressed: a unit code
        // through the plain ioctl is refused, and so is a plain code through the unit ioctl.
        if ((code == fwdrv::kReqUnitInfo) != by_unit) return false;
        return Transfer(unit, kRequestTypeIn, kRequestInfo, 0, 0, buffer, returned, timeout_ms);
      case fwdrv::kReqVendor:
      case fwdrv::kReqUnitVendor:
        if ((code == fwdrv::kReqUnitVendor) != by_unit) return false;
        // Only a direction word of exactly 1 reads from the device; every other value sends the
        // payload out.
        return Transfer(unit, U32(buffer, 16) == 1 ? kRequestTypeIn : kRequestTypeOut, buffer[8],
                        U16(buffer, 10), U16(buffer, 12), buffer, returned, timeout_ms);
      default:
        return false;
    }
  }

 private:
  // The key as UTF-16 after four bytes, bounded by the buffer.
  bool Name(std::vector<uint8_t>& buffer, size_t* returned) {
    const size_t room = buffer.size() - kRequestHeader;
    // Six bytes are the least that fit: the four skipped ones and a two-byte terminator.
    if (room < 6) return false;
    size_t at = kRequestHeader + 4;
    for (unsigned char c : key_) {
      // Each step needs room for one character and the terminator after it, so a long key is cut
      // but still terminated. With 10 bytes of room, two characters are stored at offsets 4 and 6
      // and the terminator at 8.
      if (at + 4 > buffer.size()) break;
      buffer[at++] = c;
      buffer[at++] = 0;
    }
    buffer[at++] = 0;
    buffer[at++] = 0;
    *returned = at;
    return true;
  }

  // One control transfer with the payload as its data stage; a unit index
  // is selected first, under the device's lock, so no other updater's
  // request comes between.
  bool Transfer(int unit, uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                std::vector<uint8_t>& buffer, size_t* returned, int timeout_ms) {
    const size_t length = buffer.size() - kRequestHeader;
    // The length field of a control transfer has 16 bits, so a larger payload would be truncated
    // by the cast below.
    if (length > 0xFFFF) return false;
    // Declared outside the block so that the lock lasts until the function returns, covering the
    // selection and the request that depends on it.
    std::unique_ptr<StatusStore::Hold> hold;
    if (unit >= 0) {
      hold = std::make_unique<StatusStore::Hold>(store_, key_);
      if (!hold->ok()) return false;
      if (libusb_control_transfer(handle_, kRequestTypeOut, kRequestSelectUnit,
                                  static_cast<uint16_t>(unit), 0, nullptr, 0,
                                  static_cast<unsigned>(timeout_ms)) < 0)
        return false;
    }
    // An IN transfer overwrites the payload in place and adds its byte count to the returned size;
    // an OUT transfer returns the header size alone.
    const int n = libusb_control_transfer(handle_, type, request, value, index,
                                          buffer.data() + kRequestHeader,
                                          static_cast<uint16_t>(length),
                                          static_cast<unsigned>(timeout_ms));
    if (n < 0) return false;
    *returned = kRequestHeader + ((type & 0x80) ? static_cast<size_t>(n) : 0);
    // The information block is whole or not at all.
    if (request == kRequestInfo && static_cast<size_t>(n) < kInfoLength) return false;
    return true;
  }

  libusb_device_handle* handle_;
  std::string key_;
  const StatusStore& store_;
};

}  // namespace

std::vector<usbif::UsbId> DefaultUpdaterIds() {
  // Placeholder: not any maker's real IDs.
  return {{0xFFFF, 0x7110}};
}

std::vector<usbif::UsbId> LoadUpdaterIds(const std::string& folder) {
  std::string text;
  if (platform::ReadWholeFile(folder + "/" + kUpdaterIdsFile, text, nullptr, 1 << 20)) {
    std::vector<usbif::UsbId> ids = usbif::ParseUsbIds(text);
    // A file without a usable row counts as no file, so the table never ends up empty here.
    if (!ids.empty()) return ids;
  }
  return DefaultUpdaterIds();
}

LibusbChannel::LibusbChannel(std::vector<usbif::UsbId> ids, std::string status_folder)
    : ids_(std::move(ids)), store_(std::move(status_folder)) {
  // A null context marks the failed start; listing then gives nothing and opening gives null.
  if (libusb_init(&context_) != 0) context_ = nullptr;
}

LibusbChannel::~LibusbChannel() {
  if (context_) libusb_exit(context_);
}

std::vector<std::string> LibusbChannel::ListInterfaces(size_t max) {
  // Sorting by numbers instead of names puts port 2 before port 10, where the text "1-10" would
  // come before "1-2".
  std::vector<std::pair<std::vector<uint8_t>, std::string>> found;
  if (!context_) return {};
  libusb_device** list = nullptr;
  const ssize_t n = libusb_get_device_list(context_, &list);
  for (ssize_t i = 0; i < n; ++i) {
    if (!IsUpdater(list[i], ids_)) continue;
    std::vector<uint8_t> where{libusb_get_bus_number(list[i])};
    uint8_t ports[8];
    const int k = libusb_get_port_numbers(list[i], ports, sizeof ports);
    for (int j = 0; j < k; ++j) where.push_back(ports[j]);
    found.emplace_back(std::move(where), SysfsName(list[i]));
  }
  // The 1 also drops the list's reference to each device; on a negative count no list was
  // allocated.
  if (n >= 0) libusb_free_device_list(list, 1);
  // Bus and port order, so the same devices list the same way every time.
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& f : found) {
    if (paths.size() >= max) break;
    paths.push_back(std::move(f.second));
  }
  return paths;
}

std::unique_ptr<fwdrv::DriverHandle> LibusbChannel::Open(const std::string& path) {
  if (!context_) return nullptr;
  libusb_device** list = nullptr;
  const ssize_t n = libusb_get_device_list(context_, &list);
  libusb_device_handle* handle = nullptr;
  for (ssize_t i = 0; i < n && !handle; ++i) {
    // The device is looked up afresh by name, so a path listed earlier gives null once nothing
    // matching is plugged in there.
    if (IsUpdater(list[i], ids_) && SysfsName(list[i]) == path) {
      if (libusb_open(list[i], &handle) != 0) handle = nullptr;
    }
  }
  // The list can go while the handle stays in use, since an open handle keeps its own reference to
  // the device.
  if (n >= 0) libusb_free_device_list(list, 1);
  if (!handle) return nullptr;
  return std::make_unique<LibusbHandle>(handle, path, store_);
}

}  // namespace fwusb
