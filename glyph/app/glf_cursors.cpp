/*
 * Builds the mouse cursors of the editing view from character pictures, so no image files are
 * needed. A request looks in a cache first; on a miss the matching picture is painted into a
 * masked image, turned into a cursor and kept for the rest of the run. A kind without a picture
 * gets the toolkit's stock cross.
 */
#include "glyph/app/glf_cursors.h"

#include <wx/image.h>

#include <map>

namespace glyph {

namespace {

// 16 x 16 pictures: 'X' black, 'o' white, anything else clear; the hot
// spot is the arrow's tip at (0, 0) or the cross's centre.
struct CursorPicture {
  DragCursor which;
  int hot_x, hot_y;
  // Make reads columns 0 to 15 of each row without a length check, so a row must have at least 16
  // characters.
  const char* rows[16];
};

const CursorPicture kPictures[] = {
    {DragCursor::kSelect, 0, 0,
     {"X...............", "XX..............", "XoX.............", "XooX............",
      "XoooX...........", "XooooX..........", "XoooooX.........", "XooooooX........",
      "XoooXXXXX.......", "XooX............", "XoX....XXXXXXXX.", "XX.....XooooooX.",
      "X......XooooooX.", ".......XooooooX.", ".......XXXXXXXX.", "................"}},
    {DragCursor::kSelectDots, 7, 7,
     {".......X........", ".......X........", ".......X........", ".......X........",
      ".......X........", "................", "................", "XXXXX.....XXXXX.",
      "................", "................", ".......X..X.X.X.", ".......X........",
      ".......X..X...X.", ".......X........", ".......X..X.X.X.", "................"}},
    {DragCursor::kCopy, 0, 0,
     {"X...............", "XX..............", "XoX.............", "XooX............",
      "XoooX...........", "XooooX..........", "XoooooX.........", "XooooooX........",
      "XoooXXXXX.......", "XooX.XXXXXXX....", "XoX..XoooooX....", "XX...XooXooX....",
      "X....XoXXXoX....", ".....XooXooX....", ".....XoooooX....", ".....XXXXXXX...."}},
    {DragCursor::kSwap, 0, 0,
     {"X...............", "XX..............", "XoX.............", "XooX............",
      "XoooX...........", "XooooX..........", "XoooooX.........", "XooooooX........",
      "XoooXXXXX.......", "XooX....X.......", "XoX....XX.......", "XX....XoXXXXXXX.",
      "X....XoooooooooX", "......XoXXXXXXX.", ".......XX.......", "........X......."}},
    {DragCursor::kFloatPaste, 0, 0,
     {"X...............", "XX..............", "XoX.............", "XooX............",
      "XoooX...........", "XooooX..........", "XoooooX.........", "XooooooX........",
      "XoooXXXXX.......", "XooX..XXXXXX....", "XoX...XooooXXXX.", "XX....XoXXXXooX.",
      "X.....XoXooooXX.", "......XoXooooX..", "......XXXooooX..", "........XXXXXX.."}},
    {DragCursor::kMoveDots, 7, 7,
     {".......X........", "......XoX.......", ".....XoooX......", "....XXXoXXX.....",
      ".......o........", "...X...o...X....", "..XX...o...XX...", ".XoooooooooooX..",
      "..XX...o...XX...", "...X...o...X....", ".......o........", "....XXXoXXX.....",
      ".....XoooX......", "......XoX.......", ".......X........", "................"}},
};

// Paints the picture pixel by pixel; the mask colour then becomes the transparent part of the
// cursor.
wxCursor Make(const CursorPicture& p) {
  wxImage image(16, 16);
  image.SetMask(true);
  // Magenta can serve as the mask because the pictures paint only black and white.
  image.SetMaskColour(255, 0, 255);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      char c = p.rows[y][x];
      if (c == 'X') {
        image.SetRGB(x, y, 0, 0, 0);
      } else if (c == 'o') {
        image.SetRGB(x, y, 255, 255, 255);
      } else {
        image.SetRGB(x, y, 255, 0, 255);
      }
    }
  }
  // The cursor takes its hot spot from these image options, so they must be set before it is
  // constructed.
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, p.hot_x);
  image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, p.hot_y);
  return wxCursor(image);
}

}  // namespace

const wxCursor& GetDragCursor(DragCursor which) {
  // References to map elements stay valid when others are added, so a caller may keep the one
  // returned. wxWidgets must be running before the first call, since that call creates a cursor.
  static std::map<DragCursor, wxCursor> made;
  auto it = made.find(which);
  if (it != made.end()) return it->second;
  for (const CursorPicture& p : kPictures) {
    if (p.which == which) return made.emplace(which, Make(p)).first->second;
  }
  // The stock cross is not put in the cache, so the pictures are searched again at the next such
  // request.
  return *wxCROSS_CURSOR;
}

}  // namespace glyph
