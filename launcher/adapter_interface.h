// One interface library as the launcher uses it: the calls it makes to probe
// and configure adapters. InterfaceEntry is a loaded QntIf library; tests
// put scripted libraries in its place.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dynlib.h"
#include "usbif/bi_api.h"

namespace launcher {

class AdapterInterface {
 public:
  virtual ~AdapterInterface() = default;

  // Full path of the library file, and its short name ("USB", "US2") for
  // lists and traces.
  virtual const std::string& Path() const = 0;
  virtual const std::string& ShortName() const = 0;

  virtual BiErrorCode OpenInterface(int device_index, BiHandle* handle) = 0;
  virtual BiErrorCode CloseInterface(BiHandle handle) = 0;
  virtual BiErrorCode SetupInterfaceI0(BiHandle handle) = 0;
  virtual BiErrorCode SetupInterfaceI1(BiHandle handle) = 0;
  virtual BiErrorCode GetIceId(BiHandle handle, uint32_t* id) = 0;
  virtual BiErrorCode GetSubboardId(BiHandle handle, uint32_t* id) = 0;
  virtual BiErrorCode GetPodId(BiHandle handle, uint32_t* id) = 0;
  virtual BiErrorCode ReadI0Ram(BiHandle handle, char* text16) = 0;
  virtual BiErrorCode WriteI0Ram(BiHandle handle, const char* text16) = 0;
  virtual BiErrorCode GetFxConfigured(BiHandle handle, int n, int* configured) = 0;
  virtual BiErrorCode UnconfigFx(BiHandle handle, int n) = 0;
  virtual BiErrorCode ConfigFx(BiHandle handle, int n, const char* hex_path) = 0;
  // The library's text of an error code; false when it has none.
  virtual bool ErrorString(int code, std::string& text) = 0;
};

// The short name of a library file: the three characters after "QntIf".
std::string InterfaceShortName(const std::string& path);

// A loaded interface library with its 19 exports resolved by name.
class InterfaceEntry : public AdapterInterface {
 public:
  // Loads the library by its absolute path and resolves every export; null
  // with `error` set when it does not load or lacks an export (it is then
  // unloaded again).
  static std::unique_ptr<InterfaceEntry> Load(const std::string& path, std::string* error);

  const std::string& Path() const override { return path_; }
  const std::string& ShortName() const override { return short_name_; }
  BiErrorCode OpenInterface(int device_index, BiHandle* handle) override;
  BiErrorCode CloseInterface(BiHandle handle) override;
  BiErrorCode SetupInterfaceI0(BiHandle handle) override;
  BiErrorCode SetupInterfaceI1(BiHandle handle) override;
  BiErrorCode GetIceId(BiHandle handle, uint32_t* id) override;
  BiErrorCode GetSubboardId(BiHandle handle, uint32_t* id) override;
  BiErrorCode GetPodId(BiHandle handle, uint32_t* id) override;
  BiErrorCode ReadI0Ram(BiHandle handle, char* text16) override;
  BiErrorCode WriteI0Ram(BiHandle handle, const char* text16) override;
  BiErrorCode GetFxConfigured(BiHandle handle, int n, int* configured) override;
  BiErrorCode UnconfigFx(BiHandle handle, int n) override;
  BiErrorCode ConfigFx(BiHandle handle, int n, const char* hex_path) override;
  bool ErrorString(int code, std::string& text) override;

 private:
  template <typename Fn>
  Fn Entry(BiExport index) const {
    return reinterpret_cast<Fn>(functions_[static_cast<size_t>(index)]);
  }

  std::string path_;
  std::string short_name_;
  platform::DynamicLibrary module_;
  std::array<void*, kBiExportCount> functions_{};
};

}  // namespace launcher
