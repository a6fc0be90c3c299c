/*
 * Pairs ZLD records with adapters and sorts the pairs best first. RankCandidates tries each record
 * with each device, skips pairs that do not fit, and fills a CandidateKey for the rest; the order
 * of its fields decides the ranking. SetAdapterIdentity supplies the ZCB-ID and configuration name
 * compared there. The keys hold indexes, so both lists must stay unchanged while keys are in use.
 */
#include "launcher/ranking.h"

#include <algorithm>

#include "platform/strformat.h"
#include "platform/text.h"

namespace launcher {

AdapterDevice EmulationPseudoDevice() { return AdapterDevice{}; }

void SetAdapterIdentity(AdapterDevice& device, uint32_t ice_id, uint32_t subboard_id,
                        uint32_t pod_id, const char name16[16]) {
  // A name that fills all 16 bytes has no terminating zero, hence the fixed length and the cut at
  // the first zero, if any.
  std::string name(name16, 16);
  name.resize(name.find('\0') == std::string::npos ? 16 : name.find('\0'));
  if (ice_id == kNamedIceId && subboard_id == kNamedSubboardId) {
    device.zcbId = name;
    device.configName.clear();
  } else {
    device.zcbId = platform::StrPrintf("%08X-%04X-%04X", ice_id, subboard_id, pod_id);
    device.configName = name;
  }
}

bool ChipListContains(const std::string& chip_list, const std::string& chip) {
  // The slash keeps TQ71F00 from matching "TQ71F000/". An empty name is refused because it would
  // match at any slash.
  return !chip.empty() && chip_list.find(chip + "/") != std::string::npos;
}

std::vector<CandidateKey> RankCandidates(const std::vector<ZldRecord>& records,
                                         const std::vector<AdapterDevice>& devices,
                                         const RankInputs& inputs) {
  const std::string cpu = platform::ToUpperAscii(inputs.cpuName);
  const std::string last_chip = platform::ToUpperAscii(inputs.lastChip);
  std::vector<CandidateKey> keys;
  for (size_t r = 0; r < records.size(); ++r) {
    const ZldRecord& record = records[r];
    if (inputs.emulationRequest && !record.emulation) continue;
    for (size_t d = 0; d < devices.size(); ++d) {
      const AdapterDevice& device = devices[d];
      const bool pseudo = device.entry == nullptr;
      // Emulation records pair only with the device that has no entry, other records only with
      // real adapters.
      if (record.emulation != pseudo) continue;
      if (!pseudo && !platform::StartsWithNoCase(device.zcbId, record.zcbPrefix)) continue;
      CandidateKey key;
      key.cpuInChipList = ChipListContains(record.chipList, cpu);
      key.requestedKind = record.emulation == inputs.emulationRequest;
      key.prefixLength = record.zcbPrefix.size();
      key.lastChipInList = ChipListContains(record.chipList, last_chip);
      key.configured = platform::EqualsNoCase(device.configName, record.baseName);
      key.sameInterface = device.deviceIndex == inputs.lastInterface;
      key.device = d;
      key.record = r;
      keys.push_back(key);
    }
  }
  // Descending; no two keys are equal, since each pair is made once.
  std::sort(keys.begin(), keys.end(), [](const CandidateKey& a, const CandidateKey& b) {
    return b < a;
  });
  return keys;
}

}  // namespace launcher
