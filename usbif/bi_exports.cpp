// The 19 C exports of the interface library. This file is built once per
// adapter generation (QNTIF_GENERATION 1 for QntIfUSB, 2 for QntIfUS2); the
// library's one instance lives from load to unload, so the transfer ring and
// its failure flag start afresh every time the library is loaded.
#include <dlfcn.h>

#include <memory>
#include <string>

#include "usbif/bi_api.h"
#include "usbif/interface_library.h"
#include "usbif/libusb_transport.h"
#include "usbif/trace.h"
#include "usbif/usb_ids.h"

#ifndef QNTIF_GENERATION
#error "QNTIF_GENERATION must be 1 or 2"
#endif

// Default visibility keeps the exports findable by dlsym even when the rest of the library is
// built hidden, and C linkage keeps their names unmangled, exactly as kBiExportNames spells them.
#define BI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr usbif::Generation kGeneration = static_cast<usbif::Generation>(QNTIF_GENERATION);

// The folder of this library file, with a trailing separator.
std::string LibraryFolder() {
  Dl_info info{};
  // dladdr finds the loaded object that contains an address, so one of the library's own functions
  // serves as the key; a return of 0 means that nothing matched.
  if (dladdr(reinterpret_cast<void*>(&BiGetDllVersion), &info) == 0 || info.dli_fname == nullptr)
    return "./";
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  // The slash itself is kept: lib/a.so gives lib/, and a bare a.so gives ./ so that a file name
  // can be appended in either case.
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Ties the life of the InterfaceLibrary to static construction and destruction, so that loading
// the file creates it and unloading closes what is still open.
class LoadedLibrary {
 public:
  LoadedLibrary() {
    usbif::Trace("DllMain(DLL_PROCESS_ATTACH)\n");
    std::string folder = LibraryFolder();
    usbif::Trace("  Dll-Directory = %s\n", folder.c_str());
    // The transport is built in a statement of its own because LoadUsbIds needs the folder text,
    // which the next statement moves away. No adapter is opened yet; libusb is first initialised
    // in LibusbTransport::Open.
    auto transport =
        std::make_unique<usbif::LibusbTransport>(usbif::LoadUsbIds(kGeneration, folder));
    library_ = std::make_unique<usbif::InterfaceLibrary>(kGeneration, std::move(transport),
                                                         std::move(folder));
  }
  ~LoadedLibrary() {
    usbif::Trace("DllMain(DLL_PROCESS_DETACH)\n");
    // Destroying the library detaches and closes the handles that callers left open.
    library_.reset();
  }
  usbif::InterfaceLibrary& operator*() { return *library_; }
  usbif::InterfaceLibrary* operator->() { return library_.get(); }

 private:
  std::unique_ptr<usbif::InterfaceLibrary> library_;
};

// Static initialisers run inside dlopen, so the instance exists before a caller can resolve an
// export.
LoadedLibrary g_library;

}  // namespace

BI_EXPORT BiErrorCode BiGetDllVersion(uint32_t* version) {
  return g_library->GetDllVersion(version);
}
// On success the handle is a pointer to a Device that the library keeps owning; on failure *handle
// is left as it was.
BI_EXPORT BiErrorCode BiOpenInterface(int deviceIndex, BiHandle* handle) {
  return g_library->OpenInterface(deviceIndex, handle);
}
BI_EXPORT BiErrorCode BiCloseInterface(BiHandle handle) {
  return g_library->CloseInterface(handle);
}
BI_EXPORT BiErrorCode BiSetupInterfaceI0(BiHandle handle) {
  return g_library->SetupInterfaceI0(handle);
}
BI_EXPORT BiErrorCode BiSetupInterfaceI1(BiHandle handle) {
  return g_library->SetupInterfaceI1(handle);
}
BI_EXPORT BiErrorCode BiSetupInterfaceFx(BiHandle handle) {
  return g_library->SetupInterfaceFx(handle);
}
BI_EXPORT BiErrorCode BiGetIceId(BiHandle handle, uint32_t* id) {
  return g_library->GetIceId(handle, id);
}
BI_EXPORT BiErrorCode BiGetSubboardId(BiHandle handle, uint32_t* id) {
  return g_library->GetSubboardId(handle, id);
}
BI_EXPORT BiErrorCode BiGetPodId(BiHandle handle, uint32_t* id) {
  return g_library->GetPodId(handle, id);
}
BI_EXPORT BiErrorCode BiReadI0Ram(BiHandle handle, char* text16) {
  return g_library->ReadI0Ram(handle, text16);
}
BI_EXPORT BiErrorCode BiWriteI0Ram(BiHandle handle, const char* text16) {
  return g_library->WriteI0Ram(handle, text16);
}
BI_EXPORT BiErrorCode BiGetFxConfigured(BiHandle handle, int n, int* configured) {
  return g_library->GetFxConfigured(handle, n, configured);
}
BI_EXPORT BiErrorCode BiUnconfigFx(BiHandle handle, int n) {
  return g_library->UnconfigFx(handle, n);
}
BI_EXPORT BiErrorCode BiConfigFx(BiHandle handle, int n, const char* hexPath) {
  return g_library->ConfigFx(handle, n, hexPath);
}
BI_EXPORT BiErrorCode BiReadFx(BiHandle handle, uint32_t wordAddress, uint32_t wordCount,
                               uint16_t* buffer) {
  return g_library->ReadFx(handle, wordAddress, wordCount, buffer);
}
BI_EXPORT BiErrorCode BiWriteFx(BiHandle handle, uint32_t wordAddress, uint32_t wordCount,
                                const uint16_t* buffer) {
  return g_library->WriteFx(handle, wordAddress, wordCount, buffer);
}
// width and shift select bits of the 32-bit number formed by the words at wordAddress (low half)
// and wordAddress + 1 (high half).
BI_EXPORT BiErrorCode BiGetFxBit(BiHandle handle, uint32_t wordAddress, int width, int shift,
                                 uint32_t* value) {
  return g_library->GetFxBit(handle, wordAddress, width, shift, value);
}
BI_EXPORT BiErrorCode BiSetFxBit(BiHandle handle, uint32_t wordAddress, int width, int shift,
                                 uint32_t value) {
  return g_library->SetFxBit(handle, wordAddress, width, shift, value);
}
BI_EXPORT BiErrorCode BiGetErrorString(int code, char* text) {
  return g_library->GetErrorString(code, text);
}
