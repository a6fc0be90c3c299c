// Files of the device side that another user or package may have written:
// an adapter ids file (.ids), read by the launcher, the interface libraries
// and the updater, and the driver installer's option comment in
// Drivalo.xml, read by a program that runs as root. The first byte picks
// the reader; only installer options may come out of the comment.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/drivalo/drivalo_options.h"
#include "usbif/usb_ids.h"

// Runs make and drop small strings by the thousand (id lists and option lists):
// with the default quarantine of freed memory a run settled near 500 MB;
// a smaller one keeps it modest (ASAN_OPTIONS still wins).
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    (void)usbif::ParseUsbIds(text);
    return 0;
  }
  std::vector<std::string> refused;
  for (const std::string& option : drivalo::OptionsFromXml(text, &refused))
    if (!drivalo::IsPassThroughOption(option)) std::abort();
  return 0;
}
