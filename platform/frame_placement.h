// A window's placement as the programs keep it in their profiles: the
// 44-byte record (length, flags, show command, minimised and maximised
// positions, normal rectangle as edges; eleven little-endian 32-bit words),
// as bytes or as 88 hexadecimal digits, and how a stored rectangle is
// brought back onto the screen. No toolkit here: the debugger's frame logic
// and the GUI programs share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct FrameEdges {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const FrameEdges&) const = default;
};

struct FramePoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const FramePoint&) const = default;
};

// Show commands a record carries.
inline constexpr uint32_t kShowHide = 0;
inline constexpr uint32_t kShowNormal = 1;
inline constexpr uint32_t kShowMinimised = 2;
inline constexpr uint32_t kShowMaximised = 3;
inline constexpr uint32_t kShowPlain = 5;
inline constexpr uint32_t kShowRestore = 9;

struct FramePlacement {
  static constexpr size_t kBytes = 44;
  uint32_t length = kBytes;
  uint32_t flags = 0;
  uint32_t show = kShowNormal;
  FramePoint minimised{-1, -1};
  FramePoint maximised{-1, -1};
  FrameEdges normal;
  bool operator==(const FramePlacement&) const = default;

  std::array<uint8_t, kBytes> Encode() const;
  // Nothing unless exactly 44 bytes.
  static std::optional<FramePlacement> Decode(std::span<const uint8_t> bytes);

  // "%02X" for each byte.
  std::string ToHex() const;
  // Hex digits two at a time (blanks and tabs between bytes skipped), at
  // most 44 bytes; nothing unless exactly 44 were read.
  static std::optional<FramePlacement> FromHex(std::string_view text);
};

// The part of the screen windows may use: the virtual screen (all
// monitors, as edges) and the icon size that must stay visible of a window.
struct ScreenArea {
  FrameEdges virtual_screen{0, 0, 1024, 768};
  int32_t icon_width = 32;
  int32_t icon_height = 32;
};

// Each edge that lies off the virtual screen is drawn back by itself, so an
// icon-sized strip of the window stays where it can be grabbed.
FrameEdges ClampToScreen(FrameEdges edges, const ScreenArea& screen);

// The rectangle moved as a whole (no larger than the virtual screen) so
// that all of it lies on the virtual screen: a frame stored off the screen
// comes back at its size with every edge in sight.
FrameEdges MoveOntoScreen(FrameEdges edges, const ScreenArea& screen);

}  // namespace platform
