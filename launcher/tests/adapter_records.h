// What the end-to-end runs of the launcher share: the records of a board and
// of the simulator, and what a configured software adapter shows.
#pragma once

#include <string>

#include "usbif/adapter_protocol.h"
#include "usbif/model/adapter_model.h"

namespace launcher_test {

// A board whose ZCB-ID begins 0001, with firmware check, update and logic.
inline constexpr char kBoardRecord[] =
    "1:Board one\r\n2:0001\r\n3:chk.hex/upd.hex/lca.hex\r\n4:QorQnt\r\n5:TQ71F000/\r\n9:\r\n";
inline constexpr char kEmulationRecord[] =
    "1:Simulator\r\n2:EMULATION\r\n4:QorQnt\r\n5:TQ71F000/TQ71F001/\r\n9:\r\n";

// The 16 bytes of the configuration name the adapter keeps.
inline std::string ConfigNameOf(const usbif_model::AdapterModel& model) {
  std::string name;
  for (uint32_t i = 0; i < usbif::kConfigNameWords; ++i) {
    const uint16_t w = model.WireWord(usbif::kConfigName + i);
    name += static_cast<char>(w & 0xFF);
    name += static_cast<char>(w >> 8);
  }
  return name;
}

// Write frames of the logic download.
inline size_t LogicFramesOf(const usbif_model::AdapterModel& model) {
  return model.CountFrames(usbif::kOpWrite, usbif::kLogicDownload, usbif::kLogicDownload + 0x10000);
}

}  // namespace launcher_test
