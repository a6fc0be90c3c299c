/*
 * Implements two dialog forms that end in typed commands: a grid pane edited cell by cell for the
 * +hbp settings, and a single combo field for +sbp. The pane keeps its settings in one flat array,
 * m_values; drawing, typing, copy and paste turn a screen cell into an array slot through FieldAt,
 * while LoadCondition, ConditionCommands and PaintExtra use slot numbers directly, so both views
 * of the layout must agree. When the form is created, records read through CIo are spread into the
 * array. Edits then change only the array, until the form's command handler turns it into +hbp
 * lines and runs them in order.
 */
#include "debugger/windows/break_forms.h"

#include <algorithm>
#include <cstring>

#include "debugger/command/dialog_command.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/program/prg_data.h"
#include "debugger/target/cio.h"
#include "debugger/windows/drop_data.h"
#include "platform/strformat.h"

namespace dbgwin {

namespace {

constexpr const char* kHexDigits = "0123456789ABCDEF";
// The mode number stored in slots 0 and 25 indexes both this table and kModeWords, so the two must
// keep the same order and length. The clamps to 6 elsewhere rely on there being seven entries.
constexpr const char* kModeLabels[] = {"Disable", "Rread", "Write", "RW",
                                       "DMARD",   "DMAWR", "DMARW"};
constexpr const char* kModeWords[] = {"disable", "read",     "write",       "readwrite",
                                      "dmaread", "dmawrite", "dmareadwrite"};
constexpr const char* kOptionLabels[] = {"Ignore", "Break"};
// Entry i belongs to slot 50 + i and to line i of kOptionTexts. LoadCondition lists the record's
// flags in the same order, so a new or moved option has to change in all of these places.
constexpr const char* kOptionWords[] = {"outrange", "oddaddress", "udinstruction", "wait"};
constexpr uint32_t kFormWanted = 0x1300F;

constexpr const char* kTriggerText = " TG0       aaaaaaaa       zzzz-zzzz zzzz-zzzz";
// One background letter per column. GetLineText copies kColumns bytes from it, so it must never be
// shorter than that.
constexpr const char* kTriggerBack = "hHHHhPPPPPhPPPPPPPPhHHHHHhPPPPPPPPPhPPPPPPPPPh";
constexpr const char* kOptionTexts[] = {"Access Out of Memory", "Access Odd Address as Word",
                                        "Undefined Instruction", "WAIT State"};

// The field template of each line of the two-trigger layout.
const std::array<std::string, 10>& FieldTemplates() {
  // A letter or digit in a template is a code looked up by FieldAt; stars and dashes belong to the
  // next code on their right. Blank cells belong to no field.
  static const std::array<std::string, 10> lines = [] {
    std::array<std::string, 10> t;
    // Each line starts at its full width, and put replaces exactly as many characters as it
    // writes, so columns keep their places.
    for (std::string& s : t) s.assign(46, ' ');
    auto put = [&t](int line, int col, const char* text) {
      t[static_cast<size_t>(line)].replace(static_cast<size_t>(col), std::strlen(text), text);
    };
    // These two fields show the same address as the *******A field of the next line, once with its
    // lowest bit set and once with it clear: the last digit has a code of its own (b or c) for
    // that.
    put(0, 27, "******ab"), put(0, 37, "******ac");
    put(1, 5, "11111"), put(1, 11, "*******A"), put(1, 26, "****-***B"), put(1, 36, "****-***C");
    put(2, 27, "******de"), put(2, 37, "******df");
    put(3, 5, "22222"), put(3, 11, "*******D"), put(3, 26, "****-***E"), put(3, 36, "****-***F");
    put(5, 31, "33333333"), put(6, 31, "44444444"), put(7, 31, "55555555"), put(8, 31, "66666666");
    return t;
  }();
  return lines;
}

// Ties a template code to the kind of cell and to the slot of its rightmost, least significant
// cell. For mode and option labels, base is the single slot of the whole label.
struct Code {
  char code;
  int kind;  // CTextHbp's Kind
  int base;
};

}  // namespace

CTextHbp::CTextHbp(IWindowApp& app, const DebugContext& context) : CWndText(app), m_ctx(context) {
  m_nCols = kColumns;
  m_nLines = kLines;
  m_bSelectable = false;
  m_nLineHeight = app.Metrics().formLineHeight;
  m_nBackColour = 'H' - 'A';
  // Without a target interface the layout keeps the value its declaration gives it.
  if (m_ctx.io != nullptr) m_nLayout = m_ctx.io->CurrentChip().dwN >= 2 ? 1 : 0;
}

int CTextHbp::TemplateLine(int32_t line) const {
  static constexpr int kOneTrigger[] = {0, 1, 4, 5, 6, 7, 8, 9, -1, -1};
  if (line < 0 || line >= kLines) return -1;
  return m_nLayout == 1 ? line : kOneTrigger[line];
}

// Finds the field under a cell by scanning right to the code that ends the run; the stars passed
// on the way give the digit's distance from the lowest one. In *******A at column 11, the first
// cell passes seven stars and gets slot 1 + 7 = 8, the top address digit, while column 18 is the A
// itself and gets slot 1. Blank cells and lines without a template return a default CellField,
// which callers recognise by kNone.
CTextHbp::CellField CTextHbp::FieldAt(int32_t column, int32_t line) const {
  static constexpr Code kCodes[] = {
      {'1', kMode, 0},    {'2', kMode, 25},    {'A', kHex, 1},     {'D', kHex, 26},
      {'B', kTri, 17},    {'E', kTri, 42},     {'C', kTri, 9},     {'F', kTri, 34},
      {'a', kHex, 2},     {'d', kHex, 27},     {'b', kHexOdd, 1},  {'e', kHexOdd, 26},
      {'c', kHexEven, 1}, {'f', kHexEven, 26}, {'3', kOption, 50}, {'4', kOption, 51},
      {'5', kOption, 52}, {'6', kOption, 53},
  };
  CellField f;
  const int t = TemplateLine(line);
  if (t < 0 || column < 0 || column >= kColumns) return f;
  const std::string& s = FieldTemplates()[static_cast<size_t>(t)];
  const char here = s[static_cast<size_t>(column)];
  if (here == ' ') return f;
  int32_t end = column;
  if (here == '*' || here == '-') {
    while (end < kColumns &&
           (s[static_cast<size_t>(end)] == '*' || s[static_cast<size_t>(end)] == '-'))
      ++end;
  }
  // The scan relies on each run of stars and dashes being closed by a code within the line.
  const char code = s[static_cast<size_t>(end)];
  const Code* c = std::find_if(std::begin(kCodes), std::end(kCodes),
                               [code](const Code& k) { return k.code == code; });
  if (c == std::end(kCodes)) return f;
  f.kind = static_cast<Kind>(c->kind);
  if (here == '-') f.kind = kDash;
  int stars = 0;
  // Dashes are not counted, so the separator inside ****-***B uses up no slot: column 26 gives 17
  // + 7 = 24, which is data bit 15, and column 31 gives 17 + 3 = 20, bit 11.
  for (int32_t i = column; i < end; ++i) stars += s[static_cast<size_t>(i)] == '*';
  f.index = c->base + stars;
  // The field's cells: a run of one label code, or stars and dashes up to the code.
  f.first = column;
  if (f.kind == kMode || f.kind == kOption) {
    while (f.first > 0 && s[static_cast<size_t>(f.first - 1)] == code) --f.first;
    f.last = column;
    while (f.last + 1 < kColumns && s[static_cast<size_t>(f.last + 1)] == code) ++f.last;
    // All cells of a label share one slot, whichever of them was asked for.
    f.index = c->base;
  } else {
    while (f.first > 0 && (s[static_cast<size_t>(f.first - 1)] == '*' ||
                           s[static_cast<size_t>(f.first - 1)] == '-'))
      --f.first;
    f.last = end;
  }
  return f;
}

// Draws the fixed text and background first, then lays the current values over them column by
// column from the left. The order matters, because a label is written whole at its first cell and
// later fields must be able to overwrite its tail.
void CTextHbp::GetLineText(int32_t line, char* text, char*, char* bg) {
  const int t = TemplateLine(line);
  if (t < 0) {
    std::memset(bg, 'H', kColumns);
    return;
  }
  auto put = [text](int32_t col, const char* s) {
    for (int32_t i = 0; s[i] != '\0' && col + i < kColumns; ++i) text[col + i] = s[i];
  };
  std::memset(bg, 'H', kColumns);
  if (t == 1 || t == 3) {
    put(0, kTriggerText);
    text[3] = t == 1 ? '0' : '1';
    std::memcpy(bg, kTriggerBack, kColumns);
  } else if (t == 0 || t == 2) {
    put(4, "Mode");
    put(11, "Address");
    put(20, "Data");
  } else if (t >= 5 && t <= 8) {
    put(1, kOptionTexts[t - 5]);
    bg[30] = 'h';
    std::memset(bg + 31, 'P', 8);
    bg[39] = 'h';
  }
  for (int32_t col = 0; col < kColumns; ++col) {
    const CellField f = FieldAt(col, line);
    const int32_t v =
        f.index >= 0 && f.index < kValues ? m_values[static_cast<size_t>(f.index)] : 0;
    switch (f.kind) {
      case kMode:
        // "Disable" runs past its five cells: the gap is not drawn and the
        // address digits written next overwrite the rest.
        if (col == f.first) put(col, kModeLabels[std::clamp(v, 0, 6)]);
        break;
      case kOption:
        if (col == f.first) put(col, kOptionLabels[v != 0 ? 1 : 0]);
        break;
      case kHex:
        text[col] = kHexDigits[v & 0xF];
        break;
      case kHexOdd:
        text[col] = kHexDigits[(v | 1) & 0xF];
        break;
      case kHexEven:
        text[col] = kHexDigits[v & 0xE];
        break;
      case kTri:
        text[col] = kTriStateText[std::clamp(v, 0, 2)];
        break;
      case kDash:
        text[col] = '-';
        break;
      default:
        break;
    }
  }
}

// Mode 1 accepts only the first cell of a field, giving one stop per field. In the other modes
// each digit counts by itself, while the cells of a label after the first answer 2, marking them
// as its continuation.
int CTextHbp::GetCellType(int32_t column, int32_t line, int mode) {
  const CellField f = FieldAt(column, line);
  if (f.kind == kNone || f.kind == kDash) return 0;
  if (mode == 1) return column == f.first ? 1 : 0;
  if ((f.kind == kMode || f.kind == kOption) && column != f.first) return 2;
  return 1;
}

// Acts as if space had been typed at the cell: modes, options and data bits step to their next
// value, while on an address digit only the cursor moves, since OnChar does not take a space
// there.
void CTextHbp::OnCellAction(int32_t column, int32_t line) {
  if (GetCellType(column, line, 0) == 0) return;
  SetCursorCell(false, column, line);
  OnChar(' ');
}

// A key that names a value stores it and moves to the next stop; a space steps the value and
// leaves the cursor, so it can be pressed repeatedly. Other keys return false and change nothing.
// An address digit typed in an odd or even copy goes to the shared slot unaltered: a 4 typed in
// the odd copy shows there as 5 and as 4 in the main field.
bool CTextHbp::OnChar(int ch) {
  const CellField f = FieldAt(m_ptCursor.col, m_ptCursor.line);
  if (f.kind == kNone || f.kind == kDash || f.index < 0 || f.index >= kValues) return false;
  int32_t& v = m_values[static_cast<size_t>(f.index)];
  const char key = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  int stored = -1;
  bool cycled = false;
  switch (f.kind) {
    case kHex:
    case kHexOdd:
    case kHexEven:
      if (key >= '0' && key <= '9') stored = key - '0';
      if (key >= 'A' && key <= 'F') stored = key - 'A' + 10;
      break;
    case kTri:
      if (key == ' ') cycled = true, v = (v + 1) % 3;
      // A data bit is stored as 0 for don't care, 1 for a required 0 and 2 for a required 1, so
      // the digit typed is not the number stored.
      if (key == '0' || key == '1' || key == 'X') stored = key == '0' ? 1 : key == '1' ? 2 : 0;
      break;
    case kMode: {
      // The cycle follows the first chip record's DMA flag, as the chip
      // tables have always been read here.
      const int modes = m_ctx.io != nullptr && m_ctx.io->FirstChip().bFlagD ? 7 : 4;
      if (key == ' ') cycled = true, v = (v + 1) % modes;
      // The letters reach only the first four modes; the DMA modes are selected with the space
      // key.
      if (key == 'D' || key == 'R' || key == 'W' || key == 'B')
        stored = key == 'D' ? 0 : key == 'R' ? 1 : key == 'W' ? 2 : 3;
      break;
    }
    case kOption:
      if (key == ' ') cycled = true, v = v ? 0 : 1;
      if (key == 'B' || key == 'I') stored = key == 'B' ? 1 : 0;
      break;
    default:
      break;
  }
  if (stored < 0 && !cycled) return false;
  if (stored >= 0) {
    v = stored;
    Cell next;
    if (NextStop(m_ptCursor, false, next)) SetCursorCell(false, next.col, next.line);
    m_bSelection = false;
  }
  Repaint(false);
  return true;
}

uint32_t CTextHbp::CanCopyAt(Cell cell) {
  const CellField f = FieldAt(cell.col, cell.line);
  if (f.kind == kHex || f.kind == kHexOdd || f.kind == kHexEven) return DDF_VALUE;
  if (f.kind == kTri || f.kind == kDash) return DDF_MASKED_VALUE;
  return 0;
}

// Rebuilds the number from the digits as displayed, including the forced low bit of the odd and
// even copies. Numbers below 0x8000 are handed over as a RAM address, larger ones as a plain
// value.
void CTextHbp::CopyAt(Cell cell, CDropData& item) {
  const CellField f = FieldAt(cell.col, cell.line);
  if (f.kind == kHex || f.kind == kHexOdd || f.kind == kHexEven) {
    uint32_t number = 0;
    for (int32_t c = f.first; c <= f.last; ++c) {
      const CellField d = FieldAt(c, cell.line);
      int32_t v = m_values[static_cast<size_t>(d.index)] & 0xF;
      if (d.kind == kHexOdd) v |= 1;
      if (d.kind == kHexEven) v &= 0xE;
      number = number << 4 | static_cast<uint32_t>(v);
    }
    if (number >= 0x8000) {
      item.m_value = number;
      item.m_present = DDF_VALUE;
      item.m_wanted = kFormWanted;
    } else {
      item.m_ramAddress = number & 0xFFFF;
      item.m_present = DDF_RAM_ADDRESS;
      item.m_wanted = DDF_DEFAULT_WANTED;
    }
  } else if (f.kind == kTri || f.kind == kDash) {
    item.m_maskedValue = item.m_mask = 0;
    int bit = 0;
    // Runs from the right so that bit 0 is the last cell, with dashes skipped. A field showing
    // 0000-01x1 gives mask 0xFD and value 0x05.
    for (int32_t c = f.last; c >= f.first; --c) {
      const CellField d = FieldAt(c, cell.line);
      if (d.kind != kTri) continue;
      const int32_t v = m_values[static_cast<size_t>(d.index)];
      if (v != 0) item.m_mask |= 1u << bit;
      if (v == 2) item.m_maskedValue |= 1u << bit;
      ++bit;
    }
    item.m_present = DDF_MASKED_VALUE;
    item.m_wanted = kFormWanted;
  }
}

// Fills the field from its rightmost cell. The shift advances only on cells that take a digit or
// bit, so a dash consumes nothing; source digits beyond the field's width are dropped and missing
// ones become zero. An item without the matching kind of data leaves the values alone.
void CTextHbp::PasteAt(Cell cell, const CDropData& item) {
  const CellField f = FieldAt(cell.col, cell.line);
  int shift = 0;
  for (int32_t c = f.last; c >= f.first && f.kind != kNone; --c) {
    const CellField d = FieldAt(c, cell.line);
    int32_t& v = m_values[static_cast<size_t>(d.index)];
    if ((d.kind == kHex || d.kind == kHexOdd || d.kind == kHexEven) && item.Has(DDF_VALUE)) {
      v = static_cast<int32_t>(item.m_value >> (4 * shift++) & 0xF);
    } else if (d.kind == kTri && item.Has(DDF_MASKED_VALUE)) {
      v = (item.m_mask >> shift & 1) == 0 ? 0 : (item.m_maskedValue >> shift & 1) ? 2 : 1;
      ++shift;
    }
  }
  Repaint(false);
}

// Spreads the record over the slots: trigger t starts at 25 * t with its mode, then eight address
// digits and sixteen data bits, both lowest first, and the four options follow from slot 50. An
// unknown kind is shown as the last mode, which keeps the table lookups in range.
void CTextHbp::LoadCondition(const ::DtIodTcn& record) {
  for (int t = 0; t < 2; ++t) {
    const DtIodTrigger& g = record.group[t];
    const size_t base = static_cast<size_t>(25 * t);
    m_values[base] = static_cast<int32_t>(std::min<uint32_t>(g.dwKind, 6));
    for (int n = 0; n < 8; ++n)
      m_values[base + 1 + static_cast<size_t>(n)] =
          static_cast<int32_t>(g.dwAddress >> (4 * n) & 0xF);
    for (int i = 0; i < 16; ++i) {
      const bool care = (g.dwMask >> i & 1) != 0;
      m_values[base + 9 + static_cast<size_t>(i)] = care ? ((g.dwData >> i & 1) ? 2 : 1) : 0;
    }
  }
  const uint32_t options[] = {record.bBreakOutOfRange, record.bBreakOddAddress,
                              record.bBreakUndefined, record.bBreakWait};
  for (size_t i = 0; i < 4; ++i) m_values[50 + i] = options[i] != 0 ? 1 : 0;
}

// Gives six lines, two for the triggers and four for the options, whichever layout is on screen.
// Slots are lowest first, so digits and bits are written from the top down, for example "+hbp tg0
// read address:00001234 data:xxxxxxxx00000001".
std::vector<std::string> CTextHbp::ConditionCommands() const {
  std::vector<std::string> lines;
  for (int t = 0; t < 2; ++t) {
    const size_t base = static_cast<size_t>(25 * t);
    std::string line = platform::StrPrintf("+hbp tg%d ", t);
    line += kModeWords[std::clamp(m_values[base], 0, 6)];
    line += " address:";
    for (int n = 7; n >= 0; --n)
      line += kHexDigits[m_values[base + 1 + static_cast<size_t>(n)] & 0xF];
    line += " data:";
    for (int i = 15; i >= 0; --i)
      line += "x01"[std::clamp(m_values[base + 9 + static_cast<size_t>(i)], 0, 2)];
    lines.push_back(line);
  }
  for (size_t i = 0; i < 4; ++i)
    lines.push_back(
        platform::StrPrintf("+hbp %s %s", kOptionWords[i], m_values[50 + i] ? "break" : "ignore"));
  return lines;
}

void CTextHbp::SubmitCondition() {
  for (const std::string& line : ConditionCommands()) m_app.ExecuteCommand(line);
}

std::vector<FieldBox> CTextHbp::PaintExtra() {
  std::vector<FieldBox> boxes;
  const FontMetrics& m = Metrics();
  for (int32_t line = 0; line < kLines; ++line) {
    const int t = TemplateLine(line);
    if (t == 1 || t == 3) {
      // The second number of each pair is one past the field's last cell: the mode label covers
      // columns 5 to 9.
      for (auto [first, last] : {std::pair{5, 10}, {11, 19}, {26, 35}, {36, 45}})
        boxes.push_back(MakeFieldBox(m, m_nLineHeight, line, first, last));
      const int32_t mode = m_values[t == 1 ? 0u : 25u];
      // The mode box is the first of the four just added, hence the index counted back from the
      // end.
      boxes[boxes.size() - 4].label = kModeLabels[std::clamp(mode, 0, 6)];
    } else if (t >= 5 && t <= 8) {
      boxes.push_back(MakeFieldBox(m, m_nLineHeight, line, 31, 39));
      boxes.back().label = kOptionLabels[m_values[static_cast<size_t>(45 + t)] != 0 ? 1 : 0];
    }
  }
  return boxes;
}

// --- the forms ---

std::vector<HeaderText> CViewHbp::BuildLabels() const { return {{0, 1, "Condition:"}}; }

CViewHbp::CViewHbp(IWindowApp& app, const DebugContext& context)
    : CViewBas(app),
      m_combo(MakeComboHbp1(app, 0)),
      m_ok(app),
      m_cancel(app),
      m_ctx(context),
      m_pane(app, context) {
  m_nBackColour = 'H' - 'A';
  SetPane(&m_pane);
}

// The records start zeroed, so without a target the form opens with both triggers disabled, every
// data bit don't care and all options on ignore.
bool CViewHbp::OnCreate() {
  ::DtIodBcn bcn{};
  ::DtIodTcn tcn{};
  if (m_ctx.io != nullptr) {
    m_ctx.io->DtIodBcn(&bcn, CIo::kOpGet);
    m_ctx.io->DtIodTcn(&tcn, CIo::kOpGet);
  }
  m_pane.LoadCondition(tcn);
  m_combo.Select(static_cast<int>(std::min<uint32_t>(bcn.dwCondition, 3)));
  const FontMetrics& m = m_app.Metrics();
  FitFrameToContent(2 * (m.edgeX + 23 * m.cellWidth), 2 * (m.edgeY + 6 * m.formLineHeight));
  return true;
}

// The command counts conditions from 1 while the combo counts from 0; no selection (-1) is sent as
// condition 1. The condition line runs before the trigger and option lines.
int CViewHbp::OnCommand(CDialogCommand& c) {
  return FormWord(c, m_ctx, this, [this] {
    m_app.ExecuteCommand(
        platform::StrPrintf("+hbp condition:%d", std::max(0, m_combo.m_nSelection) + 1));
    m_pane.SubmitCondition();
    return true;
  });
}

CViewSbp::CViewSbp(IWindowApp& app, const DebugContext& context)
    : CViewBas(app), m_combo(app, 5310, true, {}, -1), m_ok(app), m_cancel(app), m_ctx(context) {
  m_nBackColour = 'H' - 'A';
}

// Builds a temporary combo from the program's symbols and takes over only its items. With no
// program loaded the address test answers false for every symbol.
bool CViewSbp::OnCreate() {
  CPrgData* prg = m_ctx.program;
  CComboField made = MakeComboSbp2(
      m_app,
      [](uint32_t index, std::string& name, uint32_t& kind, uint32_t& value) {
        ElfSymbol symbol;
        symbol.index = index;
        if (!ElfSymGet(symbol)) return false;
        name = symbol.name;
        value = symbol.value;
        kind = symbol.kind;
        return true;
      },
      [prg](uint32_t address) { return prg != nullptr && prg->IsInstructionStart(address); });
  m_combo.SetItems(made.m_items);
  const FontMetrics& m = m_app.Metrics();
  FitFrameToContent(20 * m.cellWidth, 2 * m.formLineHeight);
  return true;
}

// A picked list entry is a symbol and gets a leading dot, while typed text goes through unchanged:
// choosing main gives "+sbp .main", typing 1234 gives "+sbp 1234". An empty result means there is
// nothing to run, and OnCommand reports it.
std::string CViewSbp::OkCommand() const {
  const std::string text = m_combo.m_nSelection >= 0 ? "." + m_combo.m_strText : m_combo.m_strText;
  // A backquote would end the command and start another (a symbol name
  // from the program file could carry one): such a text runs nothing.
  if (text.find('`') != std::string::npos) return {};
  return "+sbp " + text;
}

int CViewSbp::OnCommand(CDialogCommand& c) {
  return FormWord(c, m_ctx, this, [this] {
    const std::string command = OkCommand();
    if (command.empty()) {
      if (m_ctx.services != nullptr) {
        m_ctx.services->StatusText("This paramater is invalid.");
        m_ctx.services->Beep();
      }
      return false;  // the form stays open
    }
    m_app.ExecuteCommand(command);
    return true;
  });
}

uint32_t CViewSbp::CanPaste() { return DDF_TEXT; }

// The right and bottom edges lie outside the field. Without a host, or when it gives no rectangle,
// no point is inside and drops are refused.
bool CViewSbp::InField(int32_t x, int32_t y) {
  int32_t px = 0, py = 0, w = 0, h = 0;
  if (m_pHost == nullptr || !m_pHost->PaneRect(px, py, w, h)) return false;
  return x >= px && y >= py && x < px + w && y < py + h;
}

uint32_t CViewSbp::CanDropAt(int32_t x, int32_t y) {
  return InField(x, y) ? static_cast<uint32_t>(DDF_TEXT) : 0u;
}

void CViewSbp::DropAt(int32_t x, int32_t y, const CDropData& item) {
  if (InField(x, y)) m_combo.ClipDrop(item);
}

}  // namespace dbgwin
