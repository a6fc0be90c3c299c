// A frame's placement as programs keep it in their profile: the 44-byte
// record (length, flags, show command, minimised and maximised positions,
// normal rectangle as edges; eleven little-endian 32-bit words), and how a
// stored rectangle is brought back onto the screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "gui/geometry.h"

namespace gui {

struct FrameEdges {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const FrameEdges&) const = default;
};

// Show commands a record carries.
inline constexpr uint32_t kShowCmdNormal = 1;
inline constexpr uint32_t kShowCmdMinimised = 2;
inline constexpr uint32_t kShowCmdMaximised = 3;
inline constexpr uint32_t kShowCmdShow = 5;

struct FramePlacementRecord {
  static constexpr size_t kBytes = 44;
  uint32_t length = kBytes;
  uint32_t flags = 0;
  uint32_t show = kShowCmdNormal;
  Point minimised{-1, -1};
  Point maximised{-1, -1};
  FrameEdges normal;
  bool operator==(const FramePlacementRecord&) const = default;

  std::array<uint8_t, kBytes> Encode() const;
  // Nothing unless exactly 44 bytes.
  static std::optional<FramePlacementRecord> Decode(std::span<const uint8_t> bytes);
};

// Each edge that lies off the virtual screen is drawn back by itself, so an
// icon-sized strip of the window stays where it can be grabbed.
FrameEdges ClampToScreen(FrameEdges edges, const Rect& virtualScreen, Size icon);

// The rectangle to give a frame from its edges: at least `minimum` in each
// direction, so a record with its corners swapped still makes a window.
Rect FrameRectOf(const FrameEdges& edges, Size minimum);

}  // namespace gui
