/*
 * Displays one bank of 0x10000 words as a text grid and turns typing into writes on the target. A
 * word's address is line * 16 plus its index in the line, and drawing, cell types, typing and the
 * header all depend on that one layout. No copy of the words is kept: GetLineText reads the target
 * for the line it is asked for, and OnChar reads a word, changes part of it and writes it back
 * before repainting. The view holds the bank number in the pane and again as text in the selector,
 * so the two are set together.
 */
#include "debugger/windows/word_pane.h"

#include "debugger/core/settings/profile.h"
#include "debugger/target/cio.h"
#include "platform/strformat.h"

namespace dbgwin {

using platform::StrPrintf;

namespace {

constexpr int32_t kCharPart = 80;  // columns from here on are the character part

char Shown(uint8_t b) { return b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.'; }

}  // namespace

CTextZem::CTextZem(IWindowApp& app, CIo& io) : CWndText(app), m_io(io) {
  // Sixteen words of five columns, one blank and sixteen pairs of three without the last gap give
  // 80 + 1 + 47 = 128; 4096 lines of 16 words cover the bank.
  m_nCols = 128;
  m_nLines = 4096;
  m_bSelectable = false;
  m_nRefreshMode = 3;
}

uint16_t CTextZem::ReadWord(uint32_t address) {
  uint16_t word = 0;
  m_io.RawAccess(CIo::kOpGet, &word, m_nBank, static_cast<int>(address), 1);
  return word;
}

void CTextZem::WriteWord(uint32_t address, uint16_t value) {
  m_io.RawAccess(CIo::kOpSet, &value, m_nBank, static_cast<int>(address), 1);
}

void CTextZem::GetLineText(int32_t line, char* text, char*, char*) {
  if (line < 0 || line >= m_nLines) return;
  uint16_t words[16] = {};
  m_io.RawAccess(CIo::kOpGet, words, m_nBank, line * 16, 16);
  // Only digits and characters are stored, so the gap columns keep what the caller's buffer held.
  for (int i = 0; i < 16; ++i) {
    const std::string hex = StrPrintf("%04X", words[i]);
    for (int k = 0; k < 4; ++k) text[5 * i + k] = hex[static_cast<size_t>(k)];
    const int32_t hi = 81 + 3 * i, lo = 82 + 3 * i;
    if (hi < m_nCols) text[hi] = Shown(static_cast<uint8_t>(words[i] >> 8));
    if (lo < m_nCols) text[lo] = Shown(static_cast<uint8_t>(words[i]));
  }
}

int CTextZem::GetCellType(int32_t column, int32_t line, int mode) {
  if (column < 0 || column >= 128 || line < 0 || line >= m_nLines) return 0;
  // "2111 " sixteen times, a blank, then "31 " sixteen times.
  char kind = ' ';
  if (column < kCharPart) {
    kind = "2111 "[column % 5];
  } else if (column > kCharPart) {
    kind = "31 "[(column - 81) % 3];
  }
  // Mode 0 tells gaps (2) from filled cells (1). Other modes mark just the first column of a word,
  // and only in the half the cursor is in: with the cursor on the digits, column 10 gives 1 and
  // columns 11 and 81 give 0.
  if (mode == 0) return kind == ' ' ? 2 : 1;
  if (m_ptCursor.col >= kCharPart) return kind == '3' ? 1 : 0;
  return kind == '2' ? 1 : 0;
}

bool CTextZem::OnChar(uint8_t ch) {
  const Cell at = m_ptCursor;
  if (at.line < 0 || at.line >= m_nLines) return false;
  bool units = false;
  if (at.col >= kCharPart) {
    if (at.col < 81) return true;
    // Column 84 gives i = 1 and part = 0, so the typed byte replaces the high half of the line's
    // second word and the low half is kept.
    const int32_t i = (at.col - 81) / 3, part = (at.col - 81) % 3;
    if (part == 2) return true;  // the gap between two character pairs
    const uint32_t address = static_cast<uint32_t>(at.line * 16 + i);
    uint16_t word = ReadWord(address);
    word = part == 0 ? static_cast<uint16_t>((word & 0x00FF) | ch << 8) : static_cast<uint16_t>((word & 0xFF00) | ch);
    WriteWord(address, word);
    units = part == 1;
  } else {
    const int digit = TypedHexDigit(ch);
    if (digit < 0) return false;
    const int32_t i = at.col / 5, m = at.col % 5;
    if (m == 4) return true;
    const uint32_t address = static_cast<uint32_t>(at.line * 16 + i);
    // The leftmost digit is the top nibble: at column 6, m is 1 and shift is 8, so typing A turns
    // 1234 into 1A34.
    const int shift = 4 * (3 - m);
    uint16_t word = ReadWord(address);
    word = static_cast<uint16_t>((word & ~(0xF << shift)) | digit << shift);
    WriteWord(address, word);
    units = m == 3;
  }
  MoveToNextCell(*this, units);
  Repaint(false);
  return true;
}

CViewZem::CViewZem(IWindowApp& app, CIo& io) : CViewBas(app), m_bankSelector(app), m_text(app, io) {
  SetPane(&m_text);
}

bool CViewZem::OnCreate(IPaneHost* paneHost) {
  if (!m_text.Create(paneHost)) return false;
  // The address column and the 128 columns across, all 4096 lines down.
  const FontMetrics& m = m_app.Metrics();
  // Twice 68 cells is 136 columns, 8 for the addresses and 128 for the text; the row beyond 4096
  // is the header.
  FitFrameToContent(2 * (m.edgeX + 68 * m.cellWidth) + m.vScrollWidth, 4097 * m.cellHeight + 2 * m.edgeY);
  return true;
}

void CViewZem::ShowBank(uint16_t bank) {
  m_text.m_nBank = bank;
  m_bankSelector.SetText(StrPrintf("%X", bank));
  m_text.GotoCell(false, false, 0, 0);
}

void CViewZem::FollowWord(uint16_t bank, uint16_t address) {
  m_text.m_nBank = bank;
  m_bankSelector.SetText(StrPrintf("%X", bank));
  m_text.GotoCell(true, true, (address % 16) * 5, address / 16);  // repaints
  RedrawHeader(0);
}

int CViewZem::OnCommand(CDialogCommand& command) {
  return m_pWordBatch != nullptr ? m_pWordBatch->OnCommand(command) : 0;
}

int CViewZem::OnIdle(int count) {
  if (m_pWordBatch != nullptr) m_pWordBatch->OnIdle();
  return CViewBas::OnIdle(count);
}

void CViewZem::LoadState(const std::string& prefix, CProfile& profile) {
  m_text.m_nBank = 0x0F;
  m_bankSelector.SetText("F");
  m_text.LoadState(prefix, profile);
}

void CViewZem::SaveState(const std::string& prefix, CProfile& profile) {
  profile.SetProfile(prefix + "/BankNumber", &m_text.m_nBank, sizeof m_text.m_nBank);
  m_text.SaveState(prefix, profile);
}

void CViewZem::RedrawHeader(int) { m_text.OnSize(); }

std::vector<HeaderText> CViewZem::BuildHeader() const {
  std::string header;
  for (int i = 0; i < 16; ++i) header += StrPrintf(" +%X  ", i);
  // The header is 80 characters long and substr throws on a start beyond that; 80 itself gives an
  // empty string, for a pane scrolled to its character part.
  const size_t from = static_cast<size_t>(std::max(0, std::min(m_text.m_ptOrigin.col, 80)));
  std::vector<HeaderText> out{{0, 8, header.substr(from, static_cast<size_t>(std::max(0, m_text.m_nVisibleCols)))}};
  for (int32_t i = 0; i < m_text.m_nVisibleLines; ++i)
    out.push_back({1 + i, 0, StrPrintf(" %X:%04X", m_text.m_nBank, (m_text.m_ptOrigin.line + i) * 16 & 0xFFFF)});
  return out;
}

}  // namespace dbgwin
