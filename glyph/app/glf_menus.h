// The editor's menu bar and keys as rows in English and Japanese (no
// toolkit). The pop-ups the frame fills from the active view are named here
// so the frame finds them by their texts.
#pragma once

#include <span>

#include "gui/resource_tables.h"

namespace glyph {

extern const gui::MenuRow kLeftColourRow;
extern const gui::MenuRow kRightColourRow;
extern const gui::MenuRow kConfigRow;
extern const gui::MenuRow kModeRow;
extern const gui::MenuRow kDepthRows[4];

std::span<const gui::MenuRow> GlfMenuRows();
// Keys beyond those the menu texts show.
std::span<const gui::AcceleratorRow> GlfExtraKeys();

// The command of a Shift (and Ctrl) key on a printable key, by the key's
// upper-case letter or digit: the inversions, Change Placement and the
// left (right, with Ctrl) colours 0-F; 0 for any other key.
int ShiftKeyCommand(int key, bool ctrl);

}  // namespace glyph
