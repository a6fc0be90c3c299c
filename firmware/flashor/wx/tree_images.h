// The pictures of the updater's tree and legend: one 24 x 16 image per
// entry type (0-4, 10) and per state of the updater's own devices (11-16),
// drawn here rather than loaded, on a white ground.
#pragma once

#include <wx/bitmap.h>
#include <wx/imaglist.h>

namespace flashor {

inline constexpr int kImageWidth = 24;
inline constexpr int kImageHeight = 16;
inline constexpr int kImageCount = 17;

wxBitmap TreeImage(int index);
// Every index 0-16 (5-9 are blank), for the tree control.
wxImageList* MakeTreeImages();

}  // namespace flashor
