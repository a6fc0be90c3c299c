/*
 * Turns received display bytes into a matrix of lit digit and segment pin pairs, steered by the
 * drive lines of a chip entry. ComputeLitMatrix clears the matrix, checks that the panel may light
 * at all, and passes on to the VFD or the LCD routine. Both routines first work out which pins are
 * present and then look up their layout line through NextDriveLine, which tests a line's
 * conditions against the same bytes. Nothing is kept between calls, and after the clearing step
 * cells are only ever switched on.
 */
#include "panel/doc/lighting.h"

#include <algorithm>

namespace segmo {

using paneldb::CChipDB;
using paneldb::DriveLine;
using paneldb::DriveTerm;
using paneldb::kMaxDriveTerms;

namespace {

using PinVector = std::array<uint8_t, kMaxPins>;

// Takes 64 bits so that a computed pin number can be checked before it is used as an index.
bool ValidPin(int64_t pin) { return pin >= 0 && pin < kMaxPins; }

// A count above the table's size is cut off at kMaxPins, and entries that are no valid pin are
// passed over.
void MarkPresent(const std::array<int32_t, kMaxPins>& table, int32_t count, PinVector& present) {
  present.fill(0);
  for (int32_t i = 0; i < count && i < kMaxPins; ++i) {
    if (ValidPin(table[i])) present[table[i]] = 1;
  }
}

// Digit and segment pins the chip drives, less those a DRIVER_OFF line whose
// conditions hold switches off.
void PresentPins(const CChipDB& chip, const DisplayBytes& data, PinVector& digits,
                 PinVector& segments) {
  MarkPresent(chip.digits, chip.digit_count, digits);
  MarkPresent(chip.segments, chip.segment_count, segments);
  int index = 0;
  for (;;) {
    const int action = NextDriveLine(chip, index, paneldb::kLineDriverOff, data);
    if (action < 0) break;
    const DriveLine& line = chip.drive_lines[index];
    // Starts at the action term, since the terms before it are conditions. One line may name
    // digits and segments together, and terms of other kinds are skipped.
    for (int t = action; t < kMaxDriveTerms && line.terms[t].kind != paneldb::kTermEnd; ++t) {
      const DriveTerm& term = line.terms[t];
      PinVector* target = term.kind == paneldb::kTermDigits     ? &digits
                          : term.kind == paneldb::kTermSegments ? &segments
                                                                : nullptr;
      if (target == nullptr) continue;
      for (int64_t p = term.small; p <= term.large && p < kMaxPins; ++p) (*target)[p] = 0;
    }
    // NextDriveLine leaves index on the line it found, so without this step the same line would be
    // found forever.
    ++index;
  }
}

// Spreads the on state across shorted pins until nothing changes; `shorted`
// says whether pins i < j are shorted.
template <typename Shorted>
void SpreadShorts(PinVector& on, Shorted shorted) {
  // A short can reach back to a pin already visited, hence the repeated passes. With shorts 0-1
  // and 1-2 and only pin 2 on, the first pass lights pin 1, the second pin 0, and the third
  // changes nothing. Pins are never switched off, so the loop ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = 0; i < kMaxPins; ++i) {
      for (int j = i + 1; j < kMaxPins; ++j) {
        if (!shorted(i, j)) continue;
        if (!on[i] && on[j]) {
          on[i] = 1;
          changed = true;
          break;
        }
        if (on[i] && !on[j]) {
          on[j] = 1;
          changed = true;
          break;
        }
      }
    }
  }
}

}  // namespace

int NextDriveLine(const CChipDB& chip, int& index, uint8_t kind, const DisplayBytes& data) {
  const int count = static_cast<int>(chip.drive_lines.size());
  if (index < 0) index = 0;
  for (; index < count; ++index) {
    const DriveLine& line = chip.drive_lines[index];
    // A line without any term has neither condition nor action and is passed over.
    if (line.kind != kind || line.terms[0].kind == paneldb::kTermEnd) continue;
    for (int t = 0; t < kMaxDriveTerms; ++t) {
      const DriveTerm& term = line.terms[t];
      if (term.kind == paneldb::kTermEnd) break;
      // For 40&0F=3 a byte of 13 hexadecimal gives 13 & 0F = 3, so the condition holds. A failed
      // condition breaks out to the next line.
      const uint8_t masked = data.At(term.address) & term.small;
      const uint8_t want = static_cast<uint8_t>(term.large);
      if (term.kind == paneldb::kTermEqual) {
        if (masked != want) break;
      } else if (term.kind == paneldb::kTermDiffers) {
        if (masked == want) break;
      } else {
        // The first term that is no condition is the action. A line made of conditions alone never
        // gets here and is passed over.
        return t;
      }
    }
  }
  return -1;
}

void LightVfdPanel(const CChipDB& chip, const PinMatrix& shorts, const DisplayBytes& data,
                   PinMatrix& lit) {
  PinVector digitPresent, segmentPresent;
  PresentPins(chip, data, digitPresent, segmentPresent);

  int64_t slots = 0;
  for (int index = 0;; ++index) {
    const int action = NextDriveLine(chip, index, paneldb::kLineDgrd, data);
    if (action < 0) break;
    // Each DGRD line whose conditions hold adds its own number of time slots.
    slots += chip.drive_lines[index].terms[action].small;
  }
  int index = 0;
  const int action = NextDriveLine(chip, index, paneldb::kLineXram, data);
  if (action < 0 || slots == 0) return;
  const DriveLine& layout = chip.drive_lines[index];
  const DriveTerm& t0 = layout.terms[action];
  const int64_t n = t0.large;
  // The step is a signed byte: FF means -1, and memory is then read downwards.
  const int64_t step = static_cast<int8_t>(t0.small);

  for (int64_t k = 0; k < slots; ++k) {
    PinVector on{};
    for (int64_t i = 0; i < n; ++i) {
      // The terms after the layout term tell, byte by byte, which pins the bits belong to: group 2
      // covers pins 16 to 23. A negative group leaves its byte unused.
      const int64_t group = action + 1 + i;
      if (group >= kMaxDriveTerms) break;  // no term tells where these bits go
      const int g = static_cast<int8_t>(layout.terms[group].small);
      if (g < 0) continue;
      // Slots follow one another n bytes apart: with n = 3 and step 1, byte 2 of slot 1 lies at
      // offset 5.
      const uint8_t byte = data.At(t0.address + (k * n + i) * step);
      for (int b = 0; b < 8; ++b) {
        const int pin = 8 * g + b;
        if ((byte >> b) & 1 && pin < kMaxPins) on[pin] = 1;
      }
    }
    // Copied before any short is spread, so that digit shorts do not leak into the segments.
    PinVector segmentOn = on;
    // Digit shorts lie above the diagonal, segment shorts below it.
    SpreadShorts(on, [&](int i, int j) { return shorts[i][j] != 0; });
    SpreadShorts(segmentOn, [&](int i, int j) { return shorts[j][i] != 0; });
    for (int d = 0; d < kMaxPins; ++d) {
      if (!digitPresent[d] || !on[d]) continue;
      for (int s = 0; s < kMaxPins; ++s) {
        if (segmentPresent[s] && segmentOn[s]) lit[d][s] = 1;
      }
    }
  }
}

void LightLcdPanel(const CChipDB& chip, const DisplayBytes& data, PinMatrix& lit) {
  PinVector digitPresent, segmentPresent;
  PresentPins(chip, data, digitPresent, segmentPresent);
  int index = 0;
  const int action = NextDriveLine(chip, index, paneldb::kLineXram, data);
  if (action < 0) return;
  const DriveLine& layout = chip.drive_lines[index];
  const DriveTerm& t0 = layout.terms[action];
  const int64_t n = t0.large;
  const int64_t step = static_cast<int8_t>(t0.small);
  // The term after the layout gives the number of commons. A layout in the last place has none,
  // and the zero test below guards the divisions by it.
  const int commons = action + 1 < kMaxDriveTerms ? layout.terms[action + 1].small : 0;
  if (commons == 0) return;
  int64_t address = t0.address;
  const int64_t swaps = static_cast<int64_t>(chip.ram_swaps.size());
  // Bits past 100 x commons name no segment pin; a huge count stops there.
  const int64_t useful = std::min<int64_t>(n, int64_t{kMaxPins} * commons / 8 + 1);
  for (int64_t i = 0; i < useful; ++i, address += step) {
    // The first bytes come from the swap list. The running address still advances past them, so
    // with two swaps byte 2 is read at the start address plus two steps.
    const uint8_t byte = data.At(i < swaps ? chip.ram_swaps[i] : address);
    if (byte == 0) continue;
    for (int b = 0; b < 8; ++b) {
      if (!((byte >> b) & 1)) continue;
      const int64_t p = 8 * i + b;
      // With 4 commons, bit 6 of byte 1 is p = 14, which is common 2 and segment 3.
      const int64_t d = p % commons, s = p / commons;
      if (ValidPin(d) && ValidPin(s) && digitPresent[d] && segmentPresent[s]) lit[d][s] = 1;
    }
  }
}

void ComputeLitMatrix(const CChipDB& chip, const CChipDB* reported, int32_t run_state,
                      const PinMatrix& shorts, const DisplayBytes& data, PinMatrix& lit) {
  for (auto& row : lit) row.fill(0);
  // Entries are compared by address and not by name, and a null report leaves the panel dark.
  if (reported != &chip) return;
  // The remainder keeps the shift within 32 bits. Run state 1 tests the mask's bit of value 2.
  const uint32_t bit = static_cast<uint32_t>(run_state) % 32;
  if (!((static_cast<uint32_t>(chip.on_state_mask) >> bit) & 1)) return;
  if (chip.panel_type == paneldb::kVfdPanel) {
    LightVfdPanel(chip, shorts, data, lit);
  } else {
    LightLcdPanel(chip, data, lit);
  }
}

}  // namespace segmo
