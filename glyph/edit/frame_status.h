// The main window's placement as the profile keeps it ("FrameStatus"): the
// 44-byte placement record of platform/frame_placement.h written as 88
// hexadecimal digits, and the rectangle brought back onto the screen when it
// is restored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/frame_placement.h"

namespace glyph {

inline constexpr char kProfileSection[] = "KIWAN_GLF2";
inline constexpr char kFrameStatusKey[] = "FrameStatus";
inline constexpr char kBarSettingsSection[] = "BarSettings";

using FrameRect = platform::FrameEdges;

// The editor writes show command 5 for a frame that is not maximised.
struct FramePlacement : platform::FramePlacement {
  static constexpr uint32_t kShowMaximised = platform::kShowMaximised;
  static constexpr uint32_t kShowPlain = platform::kShowPlain;
  FramePlacement() { show = kShowPlain; }
  explicit FramePlacement(const platform::FramePlacement& record) : platform::FramePlacement(record) {}
  bool operator==(const FramePlacement&) const = default;
};

// "%02X" for each byte.
inline std::string FormatFrameStatus(const FramePlacement& placement) { return placement.ToHex(); }
// Hex digits two at a time, at most 44 bytes; nullopt unless exactly 44
// were read.
inline std::optional<FramePlacement> ParseFrameStatus(std::string_view text) {
  const auto record = platform::FramePlacement::FromHex(text);
  if (!record) return std::nullopt;
  return FramePlacement(*record);
}

// Each edge is drawn back far enough that an icon-sized strip of the
// window stays on the virtual screen.
inline FrameRect KeepOnScreen(FrameRect rect, const FrameRect& virtual_screen, int icon_w, int icon_h) {
  return platform::ClampToScreen(rect, {virtual_screen, icon_w, icon_h});
}

}  // namespace glyph
