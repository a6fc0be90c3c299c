// An interface library that lacks one export (BiSetFxBit): the back end
// must refuse it before it calls anything. Every other export succeeds
// without doing anything.
#include <stdint.h>

#define STUB_EXPORT extern "C" __attribute__((visibility("default"))) int

STUB_EXPORT BiGetDllVersion(uint32_t* v) { return *v = 0x10000, 0; }
STUB_EXPORT BiOpenInterface(int, void** h) { return *h = nullptr, 0; }
STUB_EXPORT BiCloseInterface(void*) { return 0; }
STUB_EXPORT BiSetupInterfaceI0(void*) { return 0; }
STUB_EXPORT BiSetupInterfaceI1(void*) { return 0; }
STUB_EXPORT BiSetupInterfaceFx(void*) { return 0; }
STUB_EXPORT BiGetIceId(void*, uint32_t*) { return 0; }
STUB_EXPORT BiGetSubboardId(void*, uint32_t*) { return 0; }
STUB_EXPORT BiGetPodId(void*, uint32_t*) { return 0; }
STUB_EXPORT BiReadI0Ram(void*, char*) { return 0; }
STUB_EXPORT BiWriteI0Ram(void*, const char*) { return 0; }
STUB_EXPORT BiGetFxConfigured(void*, int, int*) { return 0; }
STUB_EXPORT BiUnconfigFx(void*, int) { return 0; }
STUB_EXPORT BiConfigFx(void*, int, const char*) { return 0; }
STUB_EXPORT BiReadFx(void*, uint32_t, uint32_t, uint16_t*) { return 0; }
STUB_EXPORT BiWriteFx(void*, uint32_t, uint32_t, const uint16_t*) { return 0; }
STUB_EXPORT BiGetFxBit(void*, uint32_t, int, int, uint32_t*) { return 0; }
STUB_EXPORT BiGetErrorString(int, char* text) { return text[0] = '\0', 0; }
