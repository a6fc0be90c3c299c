// Rows of cells as the text panes compute them: text bytes with a
// foreground and a background colour letter per byte. The letter, taken in
// upper case, minus 'A' indexes the program's 32 colours; a lower-case
// background letter leaves the cell undrawn, so the pane's own background
// shows there.
#pragma once

#include <string>
#include <vector>

namespace gui {

inline constexpr int kPaletteSize = 32;

struct CellRow {
  std::string text;
  std::string fg;  // one letter per byte of text; missing letters are 'A'
  std::string bg;  // missing letters are 'P'
};

// Palette index of a colour letter (0..31; anything else is 0).
inline int ColourIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  const int index = letter - 'A';
  return index >= 0 && index < kPaletteSize ? index : 0;
}

inline bool BackgroundDrawn(char letter) { return !(letter >= 'a' && letter <= 'z'); }

// A stretch of one row with the same letters, drawn in one go.
struct CellRun {
  int column = 0;
  int length = 0;
  char fg = 'A';
  char bg = 'P';
};

// The runs of a row, left to right, covering every byte of its text. A
// double-byte character (its lead byte by `isLeadByte`) never splits.
std::vector<CellRun> SplitRuns(const CellRow& row, bool (*isLeadByte)(unsigned char) = nullptr);

}  // namespace gui
