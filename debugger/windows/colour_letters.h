// The colour letters every pane cell carries: a letter, folded to upper case,
// minus 'A' indexes the application's 32 shared colours.
#pragma once

#include <array>
#include <cstdint>

namespace dbgwin {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

inline constexpr int kColourCount = 32;
inline constexpr char kDefaultForeground = 'A';
inline constexpr char kDefaultBackground = 'P';
inline constexpr int kViewBackground = 18;  // 'S'
inline constexpr int kPaneBackground = 15;  // 'P'

const std::array<Rgb, kColourCount>& PaletteColours();

// Index 0..31 of a colour letter. A byte outside 'A'..'`' after folding (a
// blank, a digit, a zero) would index past the table: it gives -1.
int ColourIndex(char letter);
// A background letter above 'Z' (lower case and the six after 'Z') leaves the
// cell undrawn; so does a letter that has no colour at all.
bool BackgroundDrawn(char letter);
// The colour a foreground letter draws in; black for a letter with no colour.
Rgb ForegroundColour(char letter);

}  // namespace dbgwin
