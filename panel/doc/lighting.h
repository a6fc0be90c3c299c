// Segment lighting: which (digit pin, segment pin) pairs of a panel are lit
// by the display memory the debugger sent, through the chip entry's drive
// lines. VFD panels are scanned grid by grid through time slots and their
// pins may be shorted; LCD panels map display-RAM bits to (common, segment)
// pairs directly. Fixed-size vectors and matrices, no allocation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "panel/db/panel_chip.h"

namespace segmo {

using paneldb::kMaxPins;
// [a][b], pins 0-99. Lit: digit pin a, segment pin b. Shorts: see CSegmoDoc.
using PinMatrix = std::array<std::array<uint8_t, kMaxPins>, kMaxPins>;

// The received display bytes; an address outside them reads as 0.
class DisplayBytes {
 public:
  DisplayBytes() = default;
  explicit DisplayBytes(std::span<const uint8_t> data) : data_(data) {}
  uint8_t At(int64_t address) const {
    return address >= 0 && static_cast<uint64_t>(address) < data_.size()
               ? data_[static_cast<size_t>(address)]
               : 0;
  }

 private:
  std::span<const uint8_t> data_;
};

// The next line of `kind` from `index` on whose conditions hold; its action
// term's position in the line, or -1 at the end (index then = line count).
// The caller steps `index` past a line it used.
int NextDriveLine(const paneldb::CChipDB& chip, int& index, uint8_t kind, const DisplayBytes& data);

// Both add to `lit`; the caller clears it first.
void LightVfdPanel(const paneldb::CChipDB& chip, const PinMatrix& shorts, const DisplayBytes& data,
                   PinMatrix& lit);
void LightLcdPanel(const paneldb::CChipDB& chip, const DisplayBytes& data, PinMatrix& lit);

// Clears `lit` and lights it when the panel's chip is the one the debugger
// reports and the run state is one the chip lights the panel in.
void ComputeLitMatrix(const paneldb::CChipDB& chip, const paneldb::CChipDB* reported,
                      int32_t run_state, const PinMatrix& shorts, const DisplayBytes& data,
                      PinMatrix& lit);

}  // namespace segmo
