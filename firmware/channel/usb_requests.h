// How the updater's driver requests travel to a real adapter over USB: the
// adapter's vendor commands become vendor control transfers on endpoint 0,
// the information block is a vendor IN request of its own, and a unit index
// is chosen by a select request sent just before a unit-addressed request.
// The driver key name and the shared status word need no transfer: the key
// is the device's sysfs name and the status word lives in a small file per
// key (status_store.h).
//
//   vendor command   bmRequestType 0x40 (to the device) or 0xC0 (from it),
//                    bRequest = command byte, wValue = value,
//                    wIndex = block number, data = the payload or the reply
//   information      0xC0, bRequest 0xF0, wValue 0, wIndex 0, 64 bytes
//   select unit      0x40, bRequest 0xF1, wValue = unit index, no data
//
// The adapter firmware is outside this program; the model in usbif/model
// answers the same requests.
#pragma once

#include <cstdint>

namespace fwusb {

inline constexpr uint8_t kRequestTypeOut = 0x40;  // vendor, device, host to device
inline constexpr uint8_t kRequestTypeIn = 0xC0;   // vendor, device, device to host
inline constexpr uint8_t kRequestInfo = 0xF0;
inline constexpr uint8_t kRequestSelectUnit = 0xF1;
inline constexpr uint16_t kInfoLength = 64;

}  // namespace fwusb
