/*
 * Cuts a row into runs greedily in one left-to-right pass, comparing letters exactly, so 'P' and
 * 'p' part.
 */
#include "gui/cell_rows.h"

#include <algorithm>

namespace gui {

std::vector<CellRun> SplitRuns(const CellRow& row, bool (*isLeadByte)(unsigned char)) {
  std::vector<CellRun> runs;
  const int n = static_cast<int>(row.text.size());
  // Text "abcd" with fg "BB" and no bg gives columns 0-1 in 'B' and 2-3 in 'A', both on 'P'.
  auto fgAt = [&](int i) { return i < static_cast<int>(row.fg.size()) ? row.fg[i] : 'A'; };
  auto bgAt = [&](int i) { return i < static_cast<int>(row.bg.size()) ? row.bg[i] : 'P'; };
  int i = 0;
  while (i < n) {
    CellRun run{i, 0, fgAt(i), bgAt(i)};
    while (i < n && fgAt(i) == run.fg && bgAt(i) == run.bg) {
      // A lead byte takes its trail byte into the same run.
      const bool pair = isLeadByte != nullptr && i + 1 < n &&
                        isLeadByte(static_cast<unsigned char>(row.text[i]));
      // The trail byte's own letters are ignored; a lead byte ending the row counts as one cell.
      i += pair ? 2 : 1;
    }
    run.length = std::min(i, n) - run.column;
    runs.push_back(run);
  }
  return runs;
}

}  // namespace gui
