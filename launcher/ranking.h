// Answering adapters and the ranking of (record, adapter) pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/zld_records.h"

namespace launcher {

class AdapterInterface;

inline constexpr char kPseudoDeviceZcbId[] = "----";
// An adapter that reports this identifier pair names itself by its
// configuration name.
inline constexpr uint32_t kNamedIceId = 0xFEFEFEFE;
inline constexpr uint32_t kNamedSubboardId = 0xDCDCDCDC;

struct AdapterDevice {
  AdapterInterface* entry = nullptr;  // none for the emulation pseudo-device
  int deviceIndex = -1;               // as given to BiOpenInterface
  std::string zcbId = kPseudoDeviceZcbId;
  std::string configName;             // read from the adapter, at most 16 bytes
};

// The device that stands for the simulator.
AdapterDevice EmulationPseudoDevice();
// The ZCB-ID and configuration name of an adapter from its identifiers and
// its 16-byte configuration name.
void SetAdapterIdentity(AdapterDevice& device, uint32_t ice_id, uint32_t subboard_id,
                        uint32_t pod_id, const char name16[16]);

// What ranks one pair, most significant first. Compared field by field, so
// neither the record count nor the device count can overflow a field.
struct CandidateKey {
  bool cpuInChipList = false;    // the CPU name is in the record's chip list
  bool requestedKind = false;    // the record's emulation flag equals the request
  size_t prefixLength = 0;       // of the record's ZCB-ID prefix
  bool lastChipInList = false;   // the last chip is in the record's chip list
  bool configured = false;       // the adapter's configuration name is the record's base name
  bool sameInterface = false;    // the device index equals the last interface number
  size_t device = 0;             // index in the device list
  size_t record = 0;             // index in the record list

  auto operator<=>(const CandidateKey&) const = default;
};

struct RankInputs {
  std::string cpuName;
  std::string lastChip;
  int lastInterface = 0;
  bool emulationRequest = false;
};

// Every pair that may be proposed, best first.
std::vector<CandidateKey> RankCandidates(const std::vector<ZldRecord>& records,
                                         const std::vector<AdapterDevice>& devices,
                                         const RankInputs& inputs);

// True when the upper-cased chip list holds `chip` followed by '/'.
bool ChipListContains(const std::string& chip_list, const std::string& chip);

}  // namespace launcher
