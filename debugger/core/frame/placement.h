// Window geometry as the layout keys of a profile keep it: the 44-byte
// placement record (length, flags, show command, minimised and maximised
// positions, normal rectangle; eleven little-endian 32-bit words) and the
// rectangles the frame and its child frames are placed by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

struct FrameRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool operator==(const FrameRect&) const = default;
};

struct FramePoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const FramePoint&) const = default;
};

// Show commands a placement carries.
enum ShowCommand : uint32_t {
  kShowHide = 0,
  kShowNormal = 1,
  kShowMinimised = 2,
  kShowMaximised = 3,
  kShowRestore = 9,
};

struct WindowPlacement {
  static constexpr size_t kBytes = 44;
  uint32_t length = kBytes;
  uint32_t flags = 0;
  uint32_t show = kShowNormal;
  FramePoint minimised{-1, -1};
  FramePoint maximised{-1, -1};
  FrameRect normal;
  bool operator==(const WindowPlacement&) const = default;

  std::array<uint8_t, kBytes> Encode() const;
  // False for anything but exactly 44 bytes; `out` is then untouched.
  static bool Decode(std::span<const uint8_t> bytes, WindowPlacement& out);
};

// The part of the screen windows may use: the virtual screen (all
// monitors) and the icon size that must stay visible of a window.
struct ScreenArea {
  FrameRect virtual_screen{0, 0, 1024, 768};
  int32_t icon_width = 32;
  int32_t icon_height = 32;
};
