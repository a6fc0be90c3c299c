// Which USB devices are adapters of a generation: a table of vendor and
// product IDs. The compiled-in rows are placeholders until the adapters'
// real IDs are known; a file "QntIfUSB.ids" or "QntIfUS2.ids" beside the
// library replaces them, one "vvvv:pppp" (hexadecimal) a line, '#' starting
// a comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "usbif/adapter_protocol.h"

namespace usbif {

struct UsbId {
  uint16_t vendor;
  uint16_t product;
  bool operator==(const UsbId&) const = default;
};

std::vector<UsbId> DefaultUsbIds(Generation generation);
// The rows of an ids file's text; lines that are not "vvvv:pppp" are skipped.
std::vector<UsbId> ParseUsbIds(std::string_view text);
// The ids file name of a generation ("QntIfUSB.ids").
std::string UsbIdsFileName(Generation generation);
// The table in effect: the ids file in `folder` when it has rows, else the defaults.
std::vector<UsbId> LoadUsbIds(Generation generation, const std::string& folder);

}  // namespace usbif
