/*
 * Supplies the USB vendor and product ids that belong to an adapter generation. LoadUsbIds reads
 * the generation's list file from the given folder and parses it line by line; if the file cannot
 * be read or yields no valid row, the built-in row is used. Rows from a file replace the built-in
 * one and are not added to it.
 */
#include "usbif/usb_ids.h"

#include "platform/file.h"
#include "platform/path.h"
#include "platform/text.h"

namespace usbif {

namespace {

// Placeholder rows: vendor 0xFFFF is reserved and never assigned, so these
// match no real product.
constexpr UsbId kPlaceholderFirst = {0xFFFF, 0x7101};
constexpr UsbId kPlaceholderSecond = {0xFFFF, 0x7102};

// Takes exactly four hex digits, so the result always fits 16 bits; *value is written only on
// success.
bool ParseHex16(std::string_view text, uint16_t* value) {
  if (text.size() != 4) return false;
  unsigned v = 0;
  for (char c : text) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<unsigned>(d);
  }
  *value = static_cast<uint16_t>(v);
  return true;
}

}  // namespace

std::vector<UsbId> DefaultUsbIds(Generation generation) {
  return {generation == Generation::kFirst ? kPlaceholderFirst : kPlaceholderSecond};
}

std::vector<UsbId> ParseUsbIds(std::string_view text) {
  std::vector<UsbId> ids;
  size_t pos = 0;
  // With <=, a text that ends in a newline gives one last empty line, which is skipped for want of
  // a colon.
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) eol = text.size();
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::string trimmed(platform::TrimSpaces(line));
    const size_t colon = trimmed.find(':');
    UsbId id{};
    if (colon == std::string::npos) continue;
    // Splits at the first colon, so "1:2:3" fails on length; spaces next to the colon fail too.
    if (ParseHex16(std::string_view(trimmed).substr(0, colon), &id.vendor) &&
        ParseHex16(std::string_view(trimmed).substr(colon + 1), &id.product))
      ids.push_back(id);
  }
  return ids;
}

std::string UsbIdsFileName(Generation generation) {
  return generation == Generation::kFirst ? "QntIfUSB.ids" : "QntIfUS2.ids";
}

std::vector<UsbId> LoadUsbIds(Generation generation, const std::string& folder) {
  std::string text;
  if (platform::ReadWholeFile(platform::JoinPath(folder, UsbIdsFileName(generation)), text, nullptr, 1 << 16)) {
    std::vector<UsbId> ids = ParseUsbIds(text);
    if (!ids.empty()) return ids;
  }
  return DefaultUsbIds(generation);
}

}  // namespace usbif
