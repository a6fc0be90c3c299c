// The shipped transport: libusb-1.0. Adapters are the devices whose vendor
// and product IDs are in the generation's table, numbered in bus and port
// order so an index names the same adapter every time; one interface with
// bulk OUT 0x02 and bulk IN 0x81, claimed exclusively.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "usbif/transport.h"
#include "usbif/usb_ids.h"

struct libusb_context;

namespace usbif {

class LibusbTransport : public Transport {
 public:
  explicit LibusbTransport(std::vector<UsbId> ids);
  ~LibusbTransport() override;
  LibusbTransport(const LibusbTransport&) = delete;
  LibusbTransport& operator=(const LibusbTransport&) = delete;

  OpenResult Open(int index, std::unique_ptr<Device>* device) override;

 private:
  std::vector<UsbId> ids_;
  libusb_context* context_ = nullptr;  // made at the first open
  // Adapters open in this process, by bus and port path: a second open of
  // one is refused. Devices must be closed before the transport goes.
  std::set<std::vector<uint8_t>> open_;
};

}  // namespace usbif
