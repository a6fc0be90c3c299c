/*
 * Binds an interface library to the launcher. Load opens the module, looks up each name in
 * kBiExportNames and keeps the address under the same index; the forwarding methods then fetch
 * their slot through Entry, cast it to a function type and call it. The order of kBiExportNames
 * therefore has to agree with the BiExport values. Load hands out an entry only when all slots are
 * filled, which is why the forwarding methods do not test for null.
 */
#include "launcher/adapter_interface.h"

#include <vector>

#include "platform/path.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace launcher {

namespace {

constexpr char kLibraryPrefix[] = "QntIf";
// BiGetErrorString writes at most 1035 bytes; the callers' buffers are larger.
constexpr size_t kErrorStringBuffer = 2048;

}  // namespace

// "QntIfUSB.so" gives "USB"; "QntIfU.so" first gives "U.s", which is cut at the dot to "U". A name
// without the prefix gives its first three characters, with no cut at a dot.
std::string InterfaceShortName(const std::string& path) {
  const std::string name = platform::FileNameOf(path);
  const size_t prefix = sizeof(kLibraryPrefix) - 1;
  if (!platform::StartsWithNoCase(name, kLibraryPrefix)) return name.substr(0, 3);
  std::string rest = name.substr(prefix, 3);
  const size_t dot = rest.find('.');
  if (dot != std::string::npos) rest.resize(dot);
  return rest;
}

std::unique_ptr<InterfaceEntry> InterfaceEntry::Load(const std::string& path, std::string* error) {
  std::unique_ptr<InterfaceEntry> entry(new InterfaceEntry);
  if (!entry->module_.Open(path, error)) return nullptr;
  for (size_t i = 0; i < entry->functions_.size(); ++i) {
    entry->functions_[i] = entry->module_.Symbol(kBiExportNames[i]);
    if (!entry->functions_[i]) {
      if (error) *error = platform::StrPrintf("%s lacks %s", path.c_str(), kBiExportNames[i]);
      return nullptr;  // the module unloads with the entry
    }
  }
  entry->path_ = path;
  entry->short_name_ = InterfaceShortName(path);
  return entry;
}

// The cast in Entry is unchecked, here and in the methods below: the function type and the export
// index have to be changed together, or the library is called with the wrong signature.
BiErrorCode InterfaceEntry::OpenInterface(int device_index, BiHandle* handle) {
  return Entry<BiOpenInterfaceFn>(kBiOpenInterface)(device_index, handle);
}
BiErrorCode InterfaceEntry::CloseInterface(BiHandle handle) {
  return Entry<BiHandleFn>(kBiCloseInterface)(handle);
}
BiErrorCode InterfaceEntry::SetupInterfaceI0(BiHandle handle) {
  return Entry<BiHandleFn>(kBiSetupInterfaceI0)(handle);
}
BiErrorCode InterfaceEntry::SetupInterfaceI1(BiHandle handle) {
  return Entry<BiHandleFn>(kBiSetupInterfaceI1)(handle);
}
BiErrorCode InterfaceEntry::GetIceId(BiHandle handle, uint32_t* id) {
  return Entry<BiGetIdFn>(kBiGetIceId)(handle, id);
}
BiErrorCode InterfaceEntry::GetSubboardId(BiHandle handle, uint32_t* id) {
  return Entry<BiGetIdFn>(kBiGetSubboardId)(handle, id);
}
BiErrorCode InterfaceEntry::GetPodId(BiHandle handle, uint32_t* id) {
  return Entry<BiGetIdFn>(kBiGetPodId)(handle, id);
}
BiErrorCode InterfaceEntry::ReadI0Ram(BiHandle handle, char* text16) {
  return Entry<BiReadI0RamFn>(kBiReadI0Ram)(handle, text16);
}
BiErrorCode InterfaceEntry::WriteI0Ram(BiHandle handle, const char* text16) {
  return Entry<BiWriteI0RamFn>(kBiWriteI0Ram)(handle, text16);
}
BiErrorCode InterfaceEntry::GetFxConfigured(BiHandle handle, int n, int* configured) {
  return Entry<BiGetFxConfiguredFn>(kBiGetFxConfigured)(handle, n, configured);
}
BiErrorCode InterfaceEntry::UnconfigFx(BiHandle handle, int n) {
  return Entry<BiUnconfigFxFn>(kBiUnconfigFx)(handle, n);
}
BiErrorCode InterfaceEntry::ConfigFx(BiHandle handle, int n, const char* hex_path) {
  return Entry<BiConfigFxFn>(kBiConfigFx)(handle, n, hex_path);
}
bool InterfaceEntry::ErrorString(int code, std::string& text) {
  std::vector<char> buffer(kErrorStringBuffer, '\0');
  // A nonzero result leaves the caller's text as it was.
  if (Entry<BiGetErrorStringFn>(kBiGetErrorString)(code, buffer.data()) != 0) return false;
  // Ends the string inside the buffer even if the library wrote no terminator.
  buffer.back() = '\0';
  text = buffer.data();
  return true;
}

}  // namespace launcher
