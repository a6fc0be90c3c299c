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

}  // namespace glyph
