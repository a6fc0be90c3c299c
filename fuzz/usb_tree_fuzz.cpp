// The updater's USB tree walks sysfs, whose names and attributes come from
// the devices plugged in (a product string is whatever a device says). The
// input is a tree, one line per item: "name/attribute=text" writes an
// attribute file (the folder is made when missing), "name/" makes a
// folder, "name>other" a link to another item. Names hold letters, digits
// and ".:-" and do not begin with a dot. The walk never crashes, every
// entry's parent comes before it and functions carry their device's key.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "firmware/flashor/usb_tree.h"
#include "fuzz/fuzz_support.h"

namespace {

bool PlainName(std::string_view name) {
  if (name.empty() || name[0] == '.' || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == ':' || c == '-';
    if (!ok) return false;
  }
  return true;
}

void MakeItem(const std::string& root, std::string_view line) {
  const size_t link = line.find('>');
  const size_t slash = line.find('/');
  if (link != std::string_view::npos && link < slash) {
    const std::string_view name = line.substr(0, link), target = line.substr(link + 1);
    if (PlainName(name) && PlainName(target))
      (void)symlink(std::string(target).c_str(), (root + "/" + std::string(name)).c_str());
    return;
  }
  if (slash == std::string_view::npos) return;
  const std::string_view name = line.substr(0, slash);
  if (!PlainName(name)) return;
  const std::string folder = root + "/" + std::string(name);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string_view rest = line.substr(slash + 1);
  const size_t eq = rest.find('=');
  if (eq == std::string_view::npos || !PlainName(rest.substr(0, eq))) return;
  const std::string file = folder + "/" + std::string(rest.substr(0, eq));
  if (std::filesystem::is_directory(folder, ignored) && !std::filesystem::exists(file, ignored))
    fuzzing::PutFile(file, rest.substr(eq + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string root = fuzzing::ScratchFolder() + "/devices";
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  std::filesystem::create_directories(root);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  for (size_t at = 0; at < text.size() && lines < 64; ++lines) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    MakeItem(root, text.substr(at, end - at));
    at = end + 1;
  }
  flashor::CUsbTree tree(root);
  tree.Build();
  const auto& entries = tree.entries();
  if (entries.empty() || entries[0].parent != -1) std::abort();
  for (size_t i = 1; i < entries.size(); ++i) {
    const flashor::UsbTreeEntry& e = entries[i];
    if (e.parent < 0 || static_cast<size_t>(e.parent) >= i) std::abort();
    if (e.device_key != flashor::DeviceKeyOf(e.driver_key)) std::abort();
  }
  return 0;
}
