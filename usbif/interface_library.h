// One loaded interface library: the generation it was built for, its
// transport, the process-wide transfer ring and the open handles. The C
// exports forward to the one instance made at load; tests make their own
// over the software adapter model.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "usbif/adapter_protocol.h"
#include "usbif/transfer_ring.h"
#include "usbif/transport.h"

namespace usbif {

class InterfaceLibrary {
 public:
  // `folder` is the library's own folder with a trailing separator.
  InterfaceLibrary(Generation generation, std::unique_ptr<Transport> transport, std::string folder);
  ~InterfaceLibrary();
  InterfaceLibrary(const InterfaceLibrary&) = delete;
  InterfaceLibrary& operator=(const InterfaceLibrary&) = delete;

  Generation generation() const { return generation_; }
  const std::string& folder() const { return folder_; }
  const TransferRing& ring() const { return ring_; }

  int GetDllVersion(uint32_t* version);
  int OpenInterface(int device_index, void** handle);
  int CloseInterface(void* handle);
  int SetupInterfaceI0(void* handle);
  int SetupInterfaceI1(void* handle);
  int SetupInterfaceFx(void* handle);
  int GetIceId(void* handle, uint32_t* id);
  int GetSubboardId(void* handle, uint32_t* id);
  int GetPodId(void* handle, uint32_t* id);
  int ReadI0Ram(void* handle, char* text16);
  int WriteI0Ram(void* handle, const char* text16);
  int GetFxConfigured(void* handle, int n, int* configured);
  int UnconfigFx(void* handle, int n);
  int ConfigFx(void* handle, int n, const char* hex_path);
  int ReadFx(void* handle, uint32_t address, uint32_t count, uint16_t* buffer);
  int WriteFx(void* handle, uint32_t address, uint32_t count, const uint16_t* buffer);
  int GetFxBit(void* handle, uint32_t address, int width, int shift, uint32_t* value);
  int SetFxBit(void* handle, uint32_t address, int width, int shift, uint32_t value);
  int GetErrorString(int code, char* text);

 private:
  Device* Find(void* handle) const;
  // One frame of at most 1024 words as raw wire bytes (2 per word).
  // `device` is nullptr for a handle that is not open: that fails at once.
  bool ReadFrame(Device* device, uint32_t address, uint32_t count, uint8_t* bytes);
  bool WriteFrame(Device* device, uint32_t address, uint32_t count, const uint8_t* bytes);
  // Word runs in host order: cut into frames at 1024 words and at the
  // control space, bytes exchanged where the generation wants it. Runs that
  // leave the 24-bit word space are refused without a transfer.
  bool ReadHost(Device* device, uint32_t address, uint32_t count, uint16_t* words);
  bool WriteHost(Device* device, uint32_t address, uint32_t count, const uint16_t* words);
  bool SendMasked(Device* device, uint32_t address, uint8_t op, uint32_t mask, uint32_t value);
  // Reads one status word; false for a failed transfer.
  bool ReadStatus(Device* device, uint32_t address, uint16_t* status);
  int Setup(void* handle, uint32_t address, const char* name, int base_code);
  int ReadIdentity(void* handle, int which, uint32_t* id);
  bool ReadU32(Device* device, uint32_t address, uint32_t words, uint32_t* values);
  void DumpAdapterLog(Device* device);
  bool SwapsWords(uint32_t address) const {
    return generation_ == Generation::kFirst && address < kControlSpace;
  }

  // Adapter configuration (adapter_config.cpp).
  int ConfigFirstGeneration(Device* device, int n, uint32_t highest);
  int ConfigSecondGeneration(Device* device, int n, uint32_t highest);
  // Writes image bytes [start, end) in blocks: each block goes to
  // word_base + (block_addressing ? offset / 1024 : (offset - origin) / 2);
  // whole blocks always send block_bytes / 2 words, others only what is left.
  struct ImageRun {
    uint32_t start, end, block_bytes, word_base, origin;
    bool block_addressing, whole_blocks;
  };
  void SendImage(Device* device, const ImageRun& run);
  // Sends the logic stream and reads the logic configuration status.
  int DownloadLogic(Device* device, const ImageRun& run);

  Generation generation_;
  std::unique_ptr<Transport> transport_;
  std::string folder_;
  TransferRing ring_;
  std::vector<std::unique_ptr<Device>> open_;
  std::vector<uint8_t> image_;  // the configuration image of the current BiConfigFx
};

}  // namespace usbif
