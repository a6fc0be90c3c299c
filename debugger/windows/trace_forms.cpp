/*
 * Edits a 32-bit trace condition as tri-state cells and sends it off as a +TRACE command line. The
 * form view owns one state per bit (0 for X, 1 for a required 0, 2 for a required 1), and the text
 * pane edits that same array by reference, so nothing is copied back on OK. OnCreate loads the
 * states from the condition a notification returns, keys, clicks and pastes change them, and
 * OkCommand spells them out. While that line executes it is offered to the form again, which a
 * sending flag tells apart from the user's own OK.
 */
#include "debugger/windows/trace_forms.h"

#include <algorithm>
#include <cstring>

#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/windows/drop_data.h"
#include "debugger/windows/trace_pane.h"

namespace dbgwin {

namespace {

// These rows are both the picture and the map: StateAt counts the asterisks of the PC row to find
// bit numbers, so moving one changes which bit a cell edits. Each row must stay 33 characters
// long, since GetLineText copies that many.
constexpr const char* kMaskText[2] = {"Branch *   Interrupt *           ",
                                      "PC ****-****-****-****-****-**** "};
constexpr const char* kMaskBack[2] = {"HHHHHHhPhhhHHHHHHHHHhPhhhhhhhhhhh",
                                      "HHhPPPPPPPPPPPPPPPPPPPPPPPPPPPPPh"};
constexpr int32_t kBranchColumn = 7;
constexpr int32_t kInterruptColumn = 21;
constexpr int32_t kPcFirst = 3, kPcLast = 31;
constexpr uint32_t kFormWanted = 0x1300F;

}  // namespace

// Both columns are inclusive, and the box reaches one edge width past the cells on either side.
// Columns 7 to 8 give 7 * cellWidth - edgeX up to 9 * cellWidth + edgeX.
FieldBox MakeFieldBox(const FontMetrics& m, int32_t lineHeight, int32_t line, int32_t firstCol,
                      int32_t lastCol) {
  FieldBox b{line, firstCol, lastCol, 0, 0, 0, 0, {}};
  b.left = firstCol * m.cellWidth - m.edgeX;
  b.right = (lastCol + 1) * m.cellWidth + m.edgeX;
  b.top = line * lineHeight + m.edgeY;
  b.bottom = line * lineHeight + m.cellHeight + 3 * m.edgeY;
  return b;
}

CTextMsk::CTextMsk(IWindowApp& app, std::array<uint32_t, 32>& states)
    : CWndText(app), m_states(states) {
  m_nCols = 33;
  m_nLines = 2;
  m_bSelectable = false;
  m_nLineHeight = app.Metrics().formLineHeight;
  m_nBackColour = 'H' - 'A';
}

// Returns the index into the states, or -1 for a cell that holds no bit, such as a label or dash.
// In the PC row the index is the number of asterisks to the right: column 31 gives 0, column 28
// gives 3, and column 26, beyond the dash, gives 4.
int CTextMsk::StateAt(int32_t column, int32_t line) const {
  if (line == 0) return column == kBranchColumn ? 28 : column == kInterruptColumn ? 27 : -1;
  if (line != 1 || column < kPcFirst || column > kPcLast || kMaskText[1][column] != '*') return -1;
  int index = 0;
  for (int32_t c = column + 1; c <= kPcLast; ++c) index += kMaskText[1][c] == '*';
  return index;
}

// Any asterisk of the PC row yields all 24 bits, lowest first, so copy and paste work on the whole
// address whichever digit is under the cursor. A dash yields an empty list.
std::vector<int> CTextMsk::FieldStates(int32_t column, int32_t line) const {
  const int state = StateAt(column, line);
  if (state < 0) return {};
  if (line == 0) return {state};
  std::vector<int> field;
  for (int i = 0; i < 24; ++i) field.push_back(i);
  return field;
}

void CTextMsk::GetLineText(int32_t line, char* text, char*, char* bg) {
  if (line < 0 || line > 1) return;
  std::memcpy(text, kMaskText[line], 33);
  std::memcpy(bg, kMaskBack[line], 33);
  for (int32_t c = 0; c < 33; ++c) {
    const int state = StateAt(c, line);
    if (state >= 0)
      text[c] = kTriStateText[std::min<uint32_t>(m_states[static_cast<size_t>(state)], 2)];
  }
}

int CTextMsk::GetCellType(int32_t column, int32_t line, int mode) {
  if (StateAt(column, line) < 0) return 0;
  if (mode == 0) return 1;
  return column == kBranchColumn || column == kInterruptColumn || (line == 1 && column == kPcFirst)
             ? 1
             : 0;
}

std::vector<FieldBox> CTextMsk::PaintExtra() {
  const FontMetrics& m = Metrics();
  return {MakeFieldBox(m, m_nLineHeight, 0, 7, 8), MakeFieldBox(m, m_nLineHeight, 0, 21, 22),
          MakeFieldBox(m, m_nLineHeight, 1, 3, 32)};
}

// Keys that mean nothing here are also reported as handled. Space cycles X, 0, 1 in place, whereas
// typing a value moves on to the next stop so that digits can be entered in a row.
bool CTextMsk::OnChar(int ch) {
  const int state = StateAt(m_ptCursor.col, m_ptCursor.line);
  if (state < 0) return true;
  uint32_t& value = m_states[static_cast<size_t>(state)];
  const char upper = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  if (upper == ' ') {
    value = (value + 1) % 3;
  } else if (upper == '0' || upper == '1' || upper == 'X') {
    value = upper == '0' ? 1 : upper == '1' ? 2 : 0;
    Cell next;
    if (NextStop(m_ptCursor, false, next)) SetCursorCell(false, next.col, next.line);
    m_bSelection = false;
  } else {
    return true;
  }
  Repaint(false);
  return true;
}

// The cursor has to move first, because OnChar changes the cell under the cursor.
void CTextMsk::OnCellAction(int32_t column, int32_t line) {
  if (GetCellType(column, line, 0) == 1) {
    SetCursorCell(false, column, line);
    OnChar(' ');
  }
}

uint32_t CTextMsk::CanCopyAt(Cell cell) {
  return StateAt(cell.col, cell.line) >= 0 ? static_cast<uint32_t>(DDF_MASKED_VALUE) : 0u;
}

void CTextMsk::CopyAt(Cell cell, CDropData& item) {
  const std::vector<int> field = FieldStates(cell.col, cell.line);
  if (field.empty()) return;
  item.m_maskedValue = item.m_mask = 0;
  // Bits are numbered within the field, so Branch, state 28, travels as bit 0. PC states 2 and 1
  // in the two lowest bits, with X elsewhere, give mask 3 and value 1.
  for (size_t i = 0; i < field.size(); ++i) {
    const uint32_t s = m_states[static_cast<size_t>(field[i])];
    if (s != 0) item.m_mask |= 1u << i;
    if (s == 2) item.m_maskedValue |= 1u << i;
  }
  item.m_present = DDF_MASKED_VALUE;
  item.m_wanted = kFormWanted;
}

// Mask bits beyond the field's width are ignored, and a clear mask bit turns its cell to X
// whatever the value bit says.
void CTextMsk::PasteAt(Cell cell, const CDropData& item) {
  const std::vector<int> field = FieldStates(cell.col, cell.line);
  if (field.empty() || !item.Has(DDF_MASKED_VALUE)) return;
  for (size_t i = 0; i < field.size(); ++i)
    m_states[static_cast<size_t>(field[i])] = (item.m_mask >> i & 1) == 0     ? 0
                                              : (item.m_maskedValue >> i & 1) ? 2
                                                                              : 1;
  Repaint(false);
}

CViewMsk::CViewMsk(IWindowApp& app, const DebugContext& context)
    : CViewBas(app), m_ok(app), m_cancel(app), m_ctx(context), m_pane(app, m_states) {
  m_nBackColour = 'H' - 'A';
  SetPane(&m_pane);
}

bool CViewMsk::OnCreate(const std::string& templateName) {
  const FontMetrics& m = m_app.Metrics();
  FitFrameToContent(2 * m.edgeX + 33 * m.cellWidth, 2 * m.edgeY + 3 * m.formLineHeight);
  // Must be set before the condition is fetched, as it selects which of the two notifications is
  // sent.
  m_bSearch = templateName == "_TRCSEARCH";
  const TraceCondition* condition = TraceWindowCondition();
  // A cared-for bit becomes 1 plus its value, so value 0 gives state 1 and value 1 gives state 2.
  // All 32 bits are loaded, including those the pane has no cell for.
  for (int i = 0; i < 32; ++i)
    m_states[static_cast<size_t>(i)] = condition == nullptr || (condition->care >> i & 1) == 0
                                           ? 0
                                           : 1 + (condition->value >> i & 1);
  return true;
}

std::string CViewMsk::OkCommand() const {
  std::string fields;
  for (const TraceField& field : kTraceFields) {
    fields += ' ';
    fields += field.label;
    // Highest bit first, as in the pane: firstBit 4 with 3 bits writes bits 6, 5, 4.
    for (int bit = field.firstBit + field.bits - 1; bit >= field.firstBit; --bit)
      fields += kTriStateText[std::min<uint32_t>(m_states[static_cast<size_t>(bit)], 2)];
  }
  return std::string("+TRACE ") + (m_bSearch ? "SEARCH" : "MASK") + " " + fields;
}

// Match gives -1 when the word fits. CANCEL closes without calling onOk; an onOk that returns
// false keeps the form open, yet the word still counts as taken.
int FormWord(CDialogCommand& c, const DebugContext& context, const void* form,
             const std::function<bool()>& onOk) {
  if (c.TokenCount() == 0) return 0;
  const bool ok = c.Match(0, "OK") == -1;
  if (!ok && c.Match(0, "CANCEL") != -1) return 0;
  if ((!ok || onOk()) && context.services != nullptr) context.services->CloseFrame(form);
  return 1;
}

// Stays null when there are no services or nothing fills in the pointer, so callers must check it.
TraceCondition* CViewMsk::TraceWindowCondition() const {
  TraceCondition* condition = nullptr;
  if (m_ctx.services != nullptr)
    m_ctx.services->SendNotify(m_bSearch ? ZN_QUERY_TRACE_SEARCH : ZN_QUERY_TRACE_MASK,
                               reinterpret_cast<intptr_t>(&condition));
  return condition;
}

int CViewMsk::OnCommand(CDialogCommand& c) {
  if (m_bSending) {
    // The form's own line, offered to it first as the topmost window. With
    // no TRACE window a condition of all X asks for what already holds: no
    // mask in force.
    const bool allX = std::all_of(m_states.begin(), m_states.end(), [](uint32_t s) { return s == 0; });
    return allX && TraceWindowCondition() == nullptr ? 1 : 0;
  }
  return FormWord(c, m_ctx, this, [this] {
    // The flag covers just the nested call and is cleared before FormWord closes the frame. The
    // command's outcome is not examined, so OK closes the form either way.
    m_bSending = true;
    m_app.ExecuteCommand(OkCommand());
    m_bSending = false;
    return true;
  });
}

}  // namespace dbgwin
