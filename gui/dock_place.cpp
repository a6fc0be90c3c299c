/*
 * Turns a bar's place into blank-separated words and back, and shifts a floating origin so that
 * part of the bar stays on the screen. Writing and reading share one table of side words, and the
 * side decides what follows it: layer, row and position when docked, x and y when floating.
 * Reading refuses the whole text when a field is missing, extra or out of range.
 */
#include "gui/dock_place.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace gui {

namespace {

struct SideWord {
  DockSide side;
  std::string_view word;
};
constexpr std::array<SideWord, 5> kSides = {{{DockSide::kTop, "top"},
                                             {DockSide::kBottom, "bottom"},
                                             {DockSide::kLeft, "left"},
                                             {DockSide::kRight, "right"},
                                             {DockSide::kFloating, "float"}}};

// Screen coordinates a floating bar may have been saved at.
constexpr int kMaxCoordinate = 1 << 20;

// The next blank-separated word of `text`, taken off its front.
std::string_view NextWord(std::string_view& text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    text = {};
    return {};
  }
  text.remove_prefix(start);
  // With no blank left, find gives npos, and the minimum makes the last word end with the text.
  const size_t end = std::min(text.find(' '), text.size());
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

std::optional<int> Number(std::string_view word, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // Parsing stops at the first character that does not fit, so "12x" yields 12 and only the end
  // check refuses it; an empty word gives an error.
  if (ec != std::errc() || end != word.data() + word.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string FormatDockPlace(const DockPlace& place) {
  std::string text;
  for (const SideWord& s : kSides) {
    if (s.side == place.side) text = s.word;
  }
  if (place.side == DockSide::kFloating) {
    return text + " " + std::to_string(place.origin.x) + " " + std::to_string(place.origin.y);
  }
  return text + " " + std::to_string(place.layer) + " " + std::to_string(place.row) + " " +
         std::to_string(place.position);
}

std::optional<DockPlace> ParseDockPlace(std::string_view text) {
  const std::string_view word = NextWord(text);
  const std::string_view first = NextWord(text);
  const std::string_view second = NextWord(text);
  const std::string_view third = NextWord(text);
  // Missing words come back empty and fail further down; a fifth word is refused here.
  if (!NextWord(text).empty()) return std::nullopt;
  const auto side = std::find_if(kSides.begin(), kSides.end(),
                                 [&](const SideWord& s) { return s.word == word; });
  if (side == kSides.end()) return std::nullopt;
  DockPlace place;
  place.side = side->side;
  if (place.side == DockSide::kFloating) {
    const auto x = Number(first, -kMaxCoordinate, kMaxCoordinate);
    const auto y = Number(second, -kMaxCoordinate, kMaxCoordinate);
    if (!x || !y || !third.empty()) return std::nullopt;
    place.origin = {*x, *y};
    return place;
  }
  const auto layer = Number(first, 0, kMaxDockLayer);
  const auto row = Number(second, 0, kMaxDockRow);
  const auto position = Number(third, 0, kMaxDockPosition);
  if (!layer || !row || !position) return std::nullopt;
  place.layer = *layer;
  place.row = *row;
  place.position = *position;
  return place;
}

Point KeepOnScreen(Point origin, Size size, const Rect& screen, int keep) {
  const int keepX = std::min(keep, size.w);
  const int keepY = std::min(keep, size.h);
  // std::clamp is undefined when high is below low, as on a very small screen; low wins then.
  auto clamp = [](int v, int low, int high) { return high < low ? low : std::clamp(v, low, high); };
  // With keepX 32, a bar 200 wide and a screen from 0 to 1000, x stays within -168 to 968. The top
  // edge may not rise above the screen's.
  return {clamp(origin.x, screen.x + keepX - size.w, screen.Right() - keepX),
          clamp(origin.y, screen.y, screen.Bottom() - keepY)};
}

}  // namespace gui
