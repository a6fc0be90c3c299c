// The main window's placement as the profile keeps it ("FrameStatus"): the
// 44-byte placement record (eleven little-endian 32-bit words: length,
// flags, show command, minimised and maximised corners, normal rectangle)
// written as 88 hexadecimal digits, and the rectangle brought back onto
// the screen when it is restored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glyph {

inline constexpr char kProfileSection[] = "KIWAN_GLF2";
inline constexpr char kFrameStatusKey[] = "FrameStatus";
inline constexpr char kBarSettingsSection[] = "BarSettings";

struct FrameRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const FrameRect&) const = default;
};

struct FramePlacement {
  static constexpr size_t kBytes = 44;
  static constexpr uint32_t kShowMaximised = 3;
  static constexpr uint32_t kShowPlain = 5;
  uint32_t length = kBytes;
  uint32_t flags = 0;
  uint32_t show = kShowPlain;
  int32_t min_x = -1, min_y = -1, max_x = -1, max_y = -1;
  FrameRect normal;
  bool operator==(const FramePlacement&) const = default;
};

// "%02X" for each byte.
std::string FormatFrameStatus(const FramePlacement& placement);
// Hex digits two at a time, at most 44 bytes; nullopt unless exactly 44
// were read.
std::optional<FramePlacement> ParseFrameStatus(std::string_view text);

// Each edge is drawn back far enough that an icon-sized strip of the
// window stays on the virtual screen.
FrameRect KeepOnScreen(FrameRect rect, const FrameRect& virtual_screen, int icon_w, int icon_h);

}  // namespace glyph
