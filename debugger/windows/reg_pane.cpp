/*
 * Paints the CPU registers as a fixed text form and turns edits of that form into "+r" commands.
 * FieldAt maps a cell to a field letter, and painting, typing, copy and paste share that layout,
 * so a field moved in one place must move in the others. Values are not written directly: typing
 * and pasting run a command through the application. ReadState refreshes the cached registers and
 * chip data before they are painted, edited or copied.
 */
#include "debugger/windows/reg_pane.h"

#include <algorithm>
#include <cstring>

#include "debugger/target/cio.h"
#include "debugger/windows/drop_data.h"
#include "platform/strformat.h"

namespace dbgwin {

namespace {

// Indexed by dwRunState. The entries are padded to six characters so that each one overwrites the
// whole placeholder.
constexpr const char* kRunStateTexts[] = {"BREAK ", "RUN   ", "HALT  ", "HOLD  ",
                                          "RESET ", "ERROR ", "RESET ", "HOLDX "};
constexpr const char* kTraceStateTexts[] = {"STOP", "WAIT", "RUN "};

// The flag lines 4-14: label, PSW bit, width in bits, command word.
struct FlagField {
  // The mask applies after the shift, so 7 stands for a three-bit field. With PSW = 0x3500, IL
  // reads 5 and N reads 3.
  const char* label;
  int shift;
  uint32_t mask;
  const char* word;
};
constexpr FlagField kFlags[] = {
    {" Z8 =*", 0, 1, "z8"},  {" Z16=*", 1, 1, "z16"}, {" CY =*", 2, 1, "cy"},
    {" HC =*", 3, 1, "hc"},  {" OV =*", 4, 1, "ov"},  {" PT =*", 5, 1, "pt"},
    {" S  =*", 6, 1, "s"},   {" IE =*", 7, 1, "ie"},  {" IL =*", 8, 7, "il"},
    {" WS =*", 11, 1, "ws"}, {" N  =*", 12, 15, "n"},
};

// Writes `digits` hex digits of value at column, or asterisks when the value
// needs more.
void PutHex(char* text, int32_t column, int digits, uint32_t value) {
  // The test for eight digits comes first because shifting a 32-bit value by 32 is undefined. For
  // four digits, 0x12345 leaves 1 after the shift and shows as ****.
  const bool fits = digits >= 8 || value >> (4 * digits) == 0;
  for (int i = 0; i < digits; ++i) {
    const uint32_t nibble = value >> (4 * (digits - 1 - i)) & 0xF;
    text[column + i] = fits ? "0123456789ABCDEF"[nibble] : '*';
  }
}

// Drops what would pass the limit and writes no terminator, so the rest of the row stays as it
// was.
void Put(char* text, int32_t column, const std::string& s, int32_t limit) {
  for (size_t i = 0; i < s.size() && column + static_cast<int32_t>(i) < limit; ++i)
    text[column + i] = s[i];
}

void Fill(char* row, int32_t from, int32_t to, char letter) {
  for (int32_t c = from; c <= to; ++c) row[c] = letter;
}

// First and last column of each multi-cell field, by letter.
bool FieldSpan(char letter, int32_t& first, int32_t& last) {
  // The columns must match the cells FieldAt gives the same letter; typing derives the digit's
  // position from them.
  switch (letter) {
    case 'B':
      first = 14, last = 17;
      return true;
    case 'C':
      first = 3, last = 8;
      return true;
    case 'D':
    case 'P':
      first = 5, last = 8;
      return true;
    case 'Q':
      first = 16, last = 17;
      return true;
    default:
      if (letter >= 'E' && letter <= 'O') {
        first = last = 5;
        return true;
      }
      return false;
  }
}

}  // namespace

CTextReg::CTextReg(IWindowApp& app, const DebugContext& context) : CWndText(app), m_ctx(context) {
  m_nCols = kColumns;
  m_nLines = kLines;
  // Colours are letters counted from 'A'; this is the same 'S' that GetLineText fills each row
  // with.
  m_nBackColour = 'S' - 'A';
  m_bSelectable = false;
  m_nRefreshMode = 3;
  // Registers changed, trace started, program loaded; and a stop, whose new
  // registers would otherwise wait for the tenth idle tick.
  m_notifyCodes = {0x5200, 0x5082, 0x3000, ZN_STOPPED};
}

// Without an I/O object the previous values stay in place.
void CTextReg::ReadState() {
  if (m_ctx.io == nullptr) return;
  m_ctx.io->DtIodReg(&m_reg, CIo::kOpGet);
  const ChipRecord& chip = m_ctx.io->CurrentChip();
  // Bounded by the array size, since a name that fills the array has no terminating zero.
  m_strChip.assign(chip.szName, strnlen(chip.szName, sizeof chip.szName));
  m_wRegMask = chip.wRegMask;
  m_dwIrqMask = chip.dwRegMask2;
}

char CTextReg::FieldAt(int32_t column, int32_t line) {
  if (line == 0 && column >= 0 && column < kColumns) return 'A';
  if (line >= 1 && line <= 14 && column >= 14 && column <= 17)
    return HasRegister(line - 1) ? 'B' : 0;
  if (line == 2 && column >= 3 && column <= 8) return 'C';
  if (line == 3 && column >= 5 && column <= 8) return 'D';
  if (line >= 4 && line <= 14 && column == 5) return static_cast<char>('E' + line - 4);
  if (line == 15 && column >= 5 && column <= 8) return 'P';
  if (line == 15 && (column == 16 || column == 17)) return 'Q';
  if (line >= 1 && line <= 16 && column == 25) return 'R';
  return 0;
}

void CTextReg::GetLineText(int32_t line, char* text, char*, char* bg) {
  // Lines are painted in any order and any subset: each reads the block.
  ReadState();
  // Unreadable registers keep the asterisks of the line templates, while PC, EXTIN and the IRQ
  // bits are shown regardless.
  const bool hidden = m_reg.bNotReadable != 0;
  std::memset(bg, 'S', kColumns);
  auto put = [&](int32_t column, const std::string& s) { Put(text, column, s, kColumns); };
  switch (line) {
    case 0:
      put(0, "CPU:******");
      // Written over the asterisks, so a name shorter than six characters leaves some of them
      // visible.
      put(4, m_strChip);
      Fill(bg, 0, 12, 'T');
      break;
    case 1:
      put(0, " BREAK");
      put(1, m_reg.dwRunState < 8 ? kRunStateTexts[m_reg.dwRunState] : "??????");
      Fill(bg, 0, 8, 'R');
      break;
    case 2:
      put(0, "PC=******");
      PutHex(text, 3, 6, m_reg.dwPC);
      Fill(bg, 3, 8, 'P');
      break;
    case 3:
      put(0, "PSW =****");
      if (!hidden) PutHex(text, 5, 4, m_reg.awR[14]);
      Fill(bg, 5, 8, 'P');
      break;
    case 15:
      put(0, "SP  =**** EXTIN=**");
      if (!hidden) PutHex(text, 5, 4, m_reg.awR[15]);
      PutHex(text, 16, 2, m_reg.wExtIn & 0xFF);
      Fill(bg, 5, 8, 'P');
      break;
    case 16:
      put(0, "Trc????");
      put(3, m_reg.dwTraceState < 3 ? kTraceStateTexts[m_reg.dwTraceState] : "????");
      Fill(bg, 0, 8, 'R');
      break;
    default:
      if (line >= 4 && line <= 14) {
        const FlagField& f = kFlags[line - 4];
        put(0, f.label);
        if (!hidden) PutHex(text, 5, 1, m_reg.awR[14] >> f.shift & f.mask);
        bg[5] = 'P';
      }
      break;
  }
  if (line >= 1 && line <= 14 && HasRegister(line - 1)) {
    const int n = line - 1;
    // Starting at column 10, the label takes four cells, which puts the value at columns 14 to 17,
    // the cells of field 'B'.
    put(10, hidden ? platform::StrPrintf("R%-2d=****", n)
                   : platform::StrPrintf("R%-2d=%04X", n, m_reg.awR[n]));
    Fill(bg, 14, 17, 'P');
  }
  if (line >= 1 && line <= 16 && (m_dwIrqMask >> (line - 1) & 1) != 0)
    put(19, platform::StrPrintf("IRQ-%X=%d", line - 1, m_reg.wIrq >> (line - 1) & 1));
}

int CTextReg::GetCellType(int32_t column, int32_t line, int mode) {
  // FieldAt needs the present chip's register mask, and this may be called before anything was
  // painted.
  if (m_ctx.io != nullptr) m_wRegMask = m_ctx.io->CurrentChip().wRegMask;
  const char f = FieldAt(column, line);
  int32_t first = 0, last = 0;
  // 'Q' has a span but is excluded by name: EXTIN can be copied, not edited.
  if (f == 0 || f == 'A' || f == 'Q' || f == 'R' || !FieldSpan(f, first, last)) return 0;
  // Mode 1 accepts only the first cell of a field; the other modes accept each cell of it.
  if (mode == 1) return column == first ? 1 : 0;
  return 1;
}

std::string CTextReg::TypedCommand(char digit) {
  int value = -1;
  if (digit >= '0' && digit <= '9') value = digit - '0';
  if (digit >= 'A' && digit <= 'F') value = digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') value = digit - 'a' + 10;
  if (value < 0) return {};
  const int32_t column = m_ptCursor.col, line = m_ptCursor.line;
  const char f = FieldAt(column, line);
  int32_t first = 0, last = 0;
  if (f == 0 || f == 'A' || f == 'Q' || f == 'R' || !FieldSpan(f, first, last)) return {};
  // Read again for each digit, so the nibbles left alone keep their latest values, including those
  // that earlier digits set.
  ReadState();
  // The last column is the lowest nibble. Typing A at column 5 of PC=001234 gives a shift of 12
  // and the command "+r pc=A234".
  const int shift = 4 * (last - column);
  auto with = [&](uint32_t old) {
    return (old & ~(0xFu << shift)) | static_cast<uint32_t>(value) << shift;
  };
  switch (f) {
    case 'B': {
      const int n = line - 1;
      // Checked again because ReadState may just have brought in another chip's mask.
      if (!HasRegister(n)) return {};
      return platform::StrPrintf("+r r%d=%X", n, with(m_reg.awR[n]) & 0xFFFF);
    }
    case 'C':
      return platform::StrPrintf("+r pc=%X", with(m_reg.dwPC) & 0xFFFFFF);
    case 'D':
      return platform::StrPrintf("+r psw=%X", with(m_reg.awR[14]) & 0xFFFF);
    case 'P':
      return platform::StrPrintf("+r sp=%X", with(m_reg.awR[15]) & 0xFFFF);
    default: {
      const FlagField& flag = kFlags[f - 'E'];
      // A flag field is one digit wide, so the digit replaces the whole value; bits beyond the
      // flag's width are cut, and F typed at IL gives 7.
      return platform::StrPrintf("+r %s=%X", flag.word, static_cast<uint32_t>(value) & flag.mask);
    }
  }
}

bool CTextReg::OnChar(int ch) {
  const std::string command = TypedCommand(static_cast<char>(ch));
  // False tells the caller that the character was not used.
  if (command.empty()) return false;
  m_app.ExecuteCommand(command);
  // Moves on to the next editable cell, so a value can be typed digit by digit; with no further
  // stop the cursor stays.
  Cell next;
  if (NextStop(m_ptCursor, false, next)) SetCursorCell(false, next.col, next.line);
  m_bSelection = false;
  Repaint(false);
  return true;
}

uint32_t CTextReg::CanCopyAt(Cell cell) {
  switch (const char f = FieldAt(cell.col, cell.line)) {
    case 'A':
      return DDF_TEXT;
    case 'B':
      return DDF_DATA;
    case 'C':
      return DDF_ROM_ADDRESS | DDF_DATA;
    case 'P':
      return DDF_DATA | DDF_RAM_ADDRESS;
    default:
      return (f >= 'D' && f <= 'O') || f == 'Q' || f == 'R' ? static_cast<uint32_t>(DDF_DATA) : 0u;
  }
}

void CTextReg::CopyAt(Cell cell, CDropData& item) {
  // The item gets the values of this moment, which may be newer than the painted ones.
  ReadState();
  const char f = FieldAt(cell.col, cell.line);
  auto data = [&item](uint32_t value) {
    item.m_data = value;
    item.m_present = DDF_DATA;
    item.m_wanted = 0x13000;
  };
  switch (f) {
    case 'A':
      item.m_text = m_strChip;
      item.m_present = DDF_TEXT;
      item.m_wanted = 0;
      break;
    case 'B':
      data(m_reg.awR[cell.line - 1]);
      break;
    case 'C':
      // One value fills both members, so a target can take the PC as a code address or as a plain
      // number.
      item.m_romAddress = item.m_data = m_reg.dwPC;
      item.m_present = DDF_ROM_ADDRESS | DDF_DATA;
      item.m_wanted = 0x13F0F;
      break;
    case 'D':
      data(m_reg.awR[14]);
      break;
    case 'Q':
      data(m_reg.wExtIn & 0xFF);
      break;
    case 'R':
      data(m_reg.wIrq >> (cell.line - 1) & 1);
      break;
    case 'P':
      item.m_ramAddress = item.m_data = m_reg.awR[15];
      item.m_present = DDF_RAM_ADDRESS | DDF_DATA;
      item.m_wanted = DDF_DEFAULT_WANTED;
      break;
    default:
      if (f >= 'E' && f <= 'O') data(m_reg.awR[14] >> kFlags[f - 'E'].shift & kFlags[f - 'E'].mask);
      break;
  }
}

uint32_t CTextReg::CanPasteAt(Cell cell) {
  // Pasting needs a stopped target, whereas copying works in any run state.
  if (m_ctx.io == nullptr || !m_ctx.io->ReadRunStateSnapshot().Stopped()) return 0;
  switch (const char f = FieldAt(cell.col, cell.line)) {
    case 'B':
      return DDF_DATA;
    case 'C':
      return DDF_ROM_ADDRESS;
    case 'P':
      return DDF_DATA | DDF_RAM_ADDRESS;
    default:
      return f >= 'D' && f <= 'O' ? static_cast<uint32_t>(DDF_DATA) : 0u;
  }
}

// The field letter and the kind of data must agree; otherwise the command stays empty and nothing
// runs. Values are cut to the field's width first.
void CTextReg::PasteAt(Cell cell, const CDropData& item) {
  const char f = FieldAt(cell.col, cell.line);
  std::string command;
  if (f == 'B' && item.Has(DDF_DATA)) {
    command = platform::StrPrintf("+r r%d=%X", cell.line - 1, item.m_data & 0xFFFF);
  } else if (f == 'C' && item.Has(DDF_ROM_ADDRESS)) {
    command = platform::StrPrintf("+r pc=%X", item.m_romAddress & 0xFFFFFF);
  } else if (f == 'D' && item.Has(DDF_DATA)) {
    command = platform::StrPrintf("+r psw=%X", item.m_data & 0xFFFF);
  } else if (f >= 'E' && f <= 'O' && item.Has(DDF_DATA)) {
    command =
        platform::StrPrintf("+r %s=%X", kFlags[f - 'E'].word, item.m_data & kFlags[f - 'E'].mask);
  } else if (f == 'P' && item.Has(DDF_RAM_ADDRESS | DDF_DATA)) {
    // A RAM address takes precedence when the item carries both forms.
    command = platform::StrPrintf(
        "+r sp=%X", (item.Has(DDF_RAM_ADDRESS) ? item.m_ramAddress : item.m_data) & 0xFFFF);
  }
  if (!command.empty()) m_app.ExecuteCommand(command);
}

CViewReg::CViewReg(IWindowApp& app, const DebugContext& context)
    : CViewBas(app), m_pane(app, context) {
  SetPane(&m_pane);
}

bool CViewReg::OnCreate() {
  // 26 and 17 are the pane's kColumns and kLines; the frame fits the form only while they agree.
  const FontMetrics& m = m_app.Metrics();
  FitFrameToContent(2 * m.edgeX + 26 * m.cellWidth + m.vScrollWidth,
                    17 * m.cellHeight + m.hScrollHeight + 2 * m.edgeY);
  return true;
}

}  // namespace dbgwin
