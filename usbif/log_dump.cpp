// The adapter log dump of the first generation: a ".zul" file beside the
// library holding the log length the adapter reported and its log words.
#include <algorithm>
#include <ctime>
#include <vector>

#include "platform/file.h"
#include "platform/strformat.h"
#include "usbif/interface_library.h"
#include "usbif/trace.h"

namespace usbif {

void InterfaceLibrary::DumpAdapterLog(Device* device) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string path = platform::StrPrintf(
      "%s%04d-%02d-%02d_%02d-%02d-%02d.zul", folder_.c_str(), local.tm_year + 1900,
      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  // Made whole or not at all: a dump cut short by a failed write is not
  // left looking like the adapter's log.
  platform::AtomicFileWriter file(path);
  if (!file.Open()) {
    Trace("ERROR : Fail to open %s\n", path.c_str());
    return;
  }
  // Read failures are not reported: the file keeps zero words for them.
  uint8_t length_bytes[4] = {};
  ReadFrame(device, kLogLength, 2, length_bytes);
  uint32_t length = static_cast<uint32_t>(length_bytes[0]) << 24 |
                    static_cast<uint32_t>(length_bytes[1]) << 16 |
                    static_cast<uint32_t>(length_bytes[2]) << 8 | length_bytes[3];
  const uint8_t header[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                             static_cast<uint8_t>(length >> 16),
                             static_cast<uint8_t>(length >> 24)};
  file.Append({reinterpret_cast<const char*>(header), sizeof header});
  length = std::min(length, kMaxLogWords);

  constexpr uint32_t kBlockWords = 0x10000;
  std::vector<uint16_t> block(kBlockWords);
  std::vector<uint8_t> bytes(2 * kBlockWords);
  uint32_t address = kLogWords;
  for (uint32_t remaining = length; remaining > 0;) {
    const uint32_t n = std::min(remaining, kBlockWords);
    std::fill(block.begin(), block.end(), 0);
    ReadHost(device, address, n, block.data());
    // Control-space words arrive low byte first; they go out as received.
    for (uint32_t i = 0; i < n; ++i) {
      bytes[2 * i] = static_cast<uint8_t>(block[i]);
      bytes[2 * i + 1] = static_cast<uint8_t>(block[i] >> 8);
    }
    file.Append({reinterpret_cast<const char*>(bytes.data()), 2 * static_cast<size_t>(n)});
    remaining -= n;
    address += kBlockWords;
  }
  if (!file.Commit()) Trace("ERROR : Fail to write %s\n", path.c_str());
}

}  // namespace usbif
