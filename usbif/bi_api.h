// The exports of the interface libraries QntIfUSB.so and QntIfUS2.so, as the
// debugger and the launcher load them by name. Every function returns a
// BiErrorCode (0 = success); the text of a code comes from BiGetErrorString.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int BiErrorCode;
// The opaque adapter handle that BiOpenInterface returns.
typedef void* BiHandle;

BiErrorCode BiGetDllVersion(uint32_t* version);
BiErrorCode BiOpenInterface(int deviceIndex, BiHandle* handle);
BiErrorCode BiCloseInterface(BiHandle handle);
BiErrorCode BiSetupInterfaceI0(BiHandle handle);
BiErrorCode BiSetupInterfaceI1(BiHandle handle);
BiErrorCode BiSetupInterfaceFx(BiHandle handle);
BiErrorCode BiGetIceId(BiHandle handle, uint32_t* id);
BiErrorCode BiGetSubboardId(BiHandle handle, uint32_t* id);
BiErrorCode BiGetPodId(BiHandle handle, uint32_t* id);
BiErrorCode BiReadI0Ram(BiHandle handle, char* text16);
BiErrorCode BiWriteI0Ram(BiHandle handle, const char* text16);
BiErrorCode BiGetFxConfigured(BiHandle handle, int n, int* configured);
BiErrorCode BiUnconfigFx(BiHandle handle, int n);
BiErrorCode BiConfigFx(BiHandle handle, int n, const char* hexPath);
BiErrorCode BiReadFx(BiHandle handle, uint32_t wordAddress, uint32_t wordCount, uint16_t* buffer);
BiErrorCode BiWriteFx(BiHandle handle, uint32_t wordAddress, uint32_t wordCount,
                      const uint16_t* buffer);
BiErrorCode BiGetFxBit(BiHandle handle, uint32_t wordAddress, int width, int shift,
                       uint32_t* value);
BiErrorCode BiSetFxBit(BiHandle handle, uint32_t wordAddress, int width, int shift, uint32_t value);
// `text` must hold at least 1040 bytes.
BiErrorCode BiGetErrorString(int code, char* text);

// Pointer types for callers that resolve the exports at run time.
typedef BiErrorCode (*BiGetDllVersionFn)(uint32_t*);
typedef BiErrorCode (*BiOpenInterfaceFn)(int, BiHandle*);
typedef BiErrorCode (*BiHandleFn)(BiHandle);
typedef BiErrorCode (*BiGetIdFn)(BiHandle, uint32_t*);
typedef BiErrorCode (*BiReadI0RamFn)(BiHandle, char*);
typedef BiErrorCode (*BiWriteI0RamFn)(BiHandle, const char*);
typedef BiErrorCode (*BiGetFxConfiguredFn)(BiHandle, int, int*);
typedef BiErrorCode (*BiUnconfigFxFn)(BiHandle, int);
typedef BiErrorCode (*BiConfigFxFn)(BiHandle, int, const char*);
typedef BiErrorCode (*BiReadFxFn)(BiHandle, uint32_t, uint32_t, uint16_t*);
typedef BiErrorCode (*BiWriteFxFn)(BiHandle, uint32_t, uint32_t, const uint16_t*);
typedef BiErrorCode (*BiGetFxBitFn)(BiHandle, uint32_t, int, int, uint32_t*);
typedef BiErrorCode (*BiSetFxBitFn)(BiHandle, uint32_t, int, int, uint32_t);
typedef BiErrorCode (*BiGetErrorStringFn)(int, char*);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// Positions of the exports in kBiExportNames.
enum BiExport : int {
  kBiGetDllVersion,
  kBiOpenInterface,
  kBiCloseInterface,
  kBiSetupInterfaceI0,
  kBiSetupInterfaceI1,
  kBiSetupInterfaceFx,
  kBiGetIceId,
  kBiGetSubboardId,
  kBiGetPodId,
  kBiReadI0Ram,
  kBiWriteI0Ram,
  kBiGetFxConfigured,
  kBiUnconfigFx,
  kBiConfigFx,
  kBiReadFx,
  kBiWriteFx,
  kBiGetFxBit,
  kBiSetFxBit,
  kBiGetErrorString,
  kBiExportCount
};
// The 19 export names in the order callers resolve them.
inline constexpr const char* kBiExportNames[kBiExportCount] = {
    "BiGetDllVersion",    "BiOpenInterface",    "BiCloseInterface", "BiSetupInterfaceI0",
    "BiSetupInterfaceI1", "BiSetupInterfaceFx", "BiGetIceId",       "BiGetSubboardId",
    "BiGetPodId",         "BiReadI0Ram",        "BiWriteI0Ram",     "BiGetFxConfigured",
    "BiUnconfigFx",       "BiConfigFx",         "BiReadFx",         "BiWriteFx",
    "BiGetFxBit",         "BiSetFxBit",         "BiGetErrorString"};
#endif
