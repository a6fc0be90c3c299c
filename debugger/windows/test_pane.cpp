/*
 * Builds each row's text on request: the program supplies the row, its address goes in front and
 * the decoder's result for that address behind. The view only owns the pane and sizes its frame.
 */
#include "debugger/windows/test_pane.h"

#include <algorithm>
#include <cstring>

#include "debugger/core/isa/decoder.h"
#include "debugger/program/prg_data.h"
#include "debugger/target/io_code_map.h"
#include "platform/strformat.h"

namespace dbgwin {

CTextTst::CTextTst(IWindowApp& app, const DebugContext& context) : CWndText(app), m_ctx(context) {
  m_nCols = 200;
  m_nLines = 0x7C000;
  m_nRefreshMode = 3;
}

std::string CTextTst::LineText(int32_t line) {
  CPrgData* prg = m_ctx.program;
  if (prg == nullptr || line < 0 || line >= prg->RowCount() + prg->ResidentCount()) return {};
  std::string row;
  const int kind = prg->GetLineText(-1, line, false, row);
  // A row of kind -2 gets no address, so it shows neither the prefix nor a decode.
  const int32_t address = kind == -2 ? -1 : prg->GetLineAddress(-1, line, false, true);
  std::string text =
      address >= 0 ? platform::StrPrintf("%06X: ", static_cast<unsigned>(address)) : std::string();
  // The prefix "%06X: " fills eight characters, so the row text begins at column 8 with or without
  // an address.
  text.resize(8, ' ');
  text += row;
  if (address >= 0 && m_ctx.io != nullptr) {
    CIoCodeMap map(*m_ctx.io);
    isa::BranchInfo branch;
    if (isa::DecodeBranch(map, static_cast<uint32_t>(address), branch)) {
      // Only pads: a row already past column 60 is not cut, and the decode follows it directly.
      if (text.size() < kDecodeColumn) text.resize(kDecodeColumn, ' ');
      text += branch.kind != 0 ? platform::StrPrintf("Size=%u Type=%u NextPc=%06X", branch.length,
                                                     branch.kind, branch.target)
                               : platform::StrPrintf("Size=%u", branch.length);
    }
  }
  return text;
}

void CTextTst::GetLineText(int32_t line, char* text, char*, char*) {
  const std::string s = LineText(line);
  // Copies at most m_nCols bytes and writes no terminator; the cells behind the text stay as the
  // caller left them.
  std::memcpy(text, s.data(), std::min(s.size(), static_cast<size_t>(m_nCols)));
}

CViewTst::CViewTst(IWindowApp& app, const DebugContext& context)
    : CViewBas(app), m_pane(app, context) {
  SetPane(&m_pane);
}

bool CViewTst::OnCreate() {
  const FontMetrics& m = m_app.Metrics();
  FitFrameToContent(2 * m.edgeX + 200 * m.cellWidth + m.vScrollWidth,
                    2 * m.edgeY + 63488 * m.cellHeight + m.hScrollHeight);
  return true;
}

}  // namespace dbgwin
