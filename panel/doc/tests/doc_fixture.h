// A panel database of two chip entries for the document tests, and pictures
// drawn from text.
#pragma once

#include <string>
#include <vector>

#include "panel/db/panel_db.h"
#include "panel/doc/panel_doc.h"

namespace segmo_test {

// VFD4X7: digit pins 0-3, segment pins 10-16, shorts allowed. LCDONE: the
// one-digit LCD whose entry disables multiple connection.
inline paneldb::CPanelDatabase TestDatabase() {
  paneldb::CPanelDatabase db;
  paneldb::LoadZqdText(db,
                       "BEGIN_CHIP\nVFD_PANEL\nCHIP_LIST TQ71F4\nDIGIT 0 1 2 3\n"
                       "SEGMENT 10 11 12 13 14 15 16\nDGRD 1\nXRAM 0/1/2 0 1\nDECLARE VFD4X7\nEND\n"
                       "BEGIN_CHIP\nLCD_PANEL\nDISABLE_MULTI\nDIGIT 0\nSEGMENT 0 1\nXRAM 0/1/1 1\n"
                       "DECLARE LCDONE\nEND\n",
                       "test.ZQD", [](const std::string&) {});
  return db;
}

// Rows of characters, one per pixel from the top: '.' white, 'r' red, 'g'
// green, 'b' blue.
inline segmo::Picture PictureOf(const std::vector<std::string>& rows) {
  segmo::Picture p;
  p.height = static_cast<int32_t>(rows.size());
  p.width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
  const int32_t stride = segmo::Picture::Stride(p.width);
  p.rows.assign(static_cast<size_t>(stride) * p.height, 0);
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      segmo::Bgr c{255, 255, 255};
      switch (rows[y][x]) {
        case 'r': c = {0, 0, 255}; break;
        case 'g': c = {0, 255, 0}; break;
        case 'b': c = {255, 0, 0}; break;
        default: break;
      }
      uint8_t* px = &p.rows[static_cast<size_t>(p.height - 1 - y) * stride + x * 3];
      px[0] = c.b;
      px[1] = c.g;
      px[2] = c.r;
    }
  }
  return p;
}

}  // namespace segmo_test
