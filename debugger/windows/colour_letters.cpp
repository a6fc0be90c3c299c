/*
 * Looks up a cell's colour letter in one shared table of 32 colours. The foreground folds lower
 * case to upper and falls back to black, while the background test takes the letter as it stands,
 * so 'b' has a foreground colour but leaves the background undrawn.
 */
#include "debugger/windows/colour_letters.h"

namespace dbgwin {

const std::array<Rgb, kColourCount>& PaletteColours() {
  static const std::array<Rgb, kColourCount> table = [] {
    std::array<Rgb, kColourCount> t{};  // 'U' onwards stay black
    const Rgb first[20] = {{0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},
                           {128, 0, 0},     {128, 0, 128},   {128, 128, 0},   {192, 192, 192},
                           {128, 128, 128}, {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
                           {255, 0, 0},     {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
                           {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164}};
    for (int i = 0; i < 20; ++i) t[i] = first[i];
    return t;
  }();
  return table;
}

int ColourIndex(char letter) {
  int c = static_cast<unsigned char>(letter);
  // 'c' folds to 'C' and gives 2; '{' is left alone and gives 58, so -1.
  if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
  const int index = c - 'A';
  return index >= 0 && index < kColourCount ? index : -1;
}

bool BackgroundDrawn(char letter) {
  const unsigned char c = static_cast<unsigned char>(letter);
  return c >= 'A' && c <= 'Z';
}

Rgb ForegroundColour(char letter) {
  const int index = ColourIndex(letter);
  return index < 0 ? Rgb{0, 0, 0} : PaletteColours()[index];
}

}  // namespace dbgwin
