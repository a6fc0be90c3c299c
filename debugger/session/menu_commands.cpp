/*
 * Looks up menu rows by id and works out how each item is shown from a MenuContext snapshot.
 * EvaluateMenuItem picks the rule from the id: its range first, then its last two digits, so the
 * numbering itself carries the enable rule. Check marks come from a separate table, and window
 * items take the window kind from the last word of their command text. Nothing here changes state,
 * so the result depends on the context and the callbacks in it.
 */
#include "debugger/session/menu_commands.h"

#include <algorithm>

#include "debugger/command/menu_ids.h"

namespace {

const MenuCommandRow* FindRow(int id) {
  auto rows = MenuCommandTable();
  // The binary search needs MenuCommandTable() sorted by ascending id; a row out of order could be
  // missed. It stops at the first id not below the wanted one, hence the equality test after it.
  auto it = std::lower_bound(rows.begin(), rows.end(), id,
                             [](const MenuCommandRow& row, int want) { return row.id < want; });
  return it != rows.end() && it->id == id ? &*it : nullptr;
}

// Trailing blanks are skipped first: "WIN CODE  " gives "CODE". Text that is empty or all blanks
// gives an empty string.
std::string LastWord(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  if (end == std::string_view::npos) return {};
  size_t start = text.find_last_of(' ', end);
  start = start == std::string_view::npos ? 0 : start + 1;
  return std::string(text.substr(start, end + 1 - start));
}

// The check marks of 40000-49999 (r below 80), as rows of id and test.
struct CheckRow {
  int id;
  bool (*checked)(const MenuContext&);
};

// An id without a row, such as 41151, is reported as unchecked. Rows that test the same field for
// different values act as a radio group, for example 41102 to 41104 on resetMode.
const CheckRow kCheckRows[] = {
    {41000, [](const MenuContext& c) { return c.barVisible[0]; }},
    {41001, [](const MenuContext& c) { return c.barVisible[1]; }},
    {41002, [](const MenuContext& c) { return c.barVisible[2]; }},
    {41003, [](const MenuContext& c) { return c.barVisible[3]; }},
    {41004, [](const MenuContext& c) { return c.barVisible[4]; }},
    {41005, [](const MenuContext& c) { return c.fontSize == 0; }},
    {41006, [](const MenuContext& c) { return c.fontSize == 10; }},
    {41007, [](const MenuContext& c) { return c.fontSize == 15; }},
    {41008, [](const MenuContext& c) { return c.fontSize == 20; }},
    {41009, [](const MenuContext& c) { return c.fontSize == 25; }},
    {41010, [](const MenuContext& c) { return c.fontSize == 30; }},
    {41011, [](const MenuContext& c) { return c.autoPopup; }},
    {41100, [](const MenuContext& c) { return c.traceState != 0; }},
    {41101, [](const MenuContext& c) { return c.traceState == 0; }},
    {41102, [](const MenuContext& c) { return c.resetMode == 1; }},
    {41103, [](const MenuContext& c) { return c.resetMode == 0; }},
    {41104, [](const MenuContext& c) { return c.resetMode == 2; }},
    {41150, [](const MenuContext& c) { return c.breakCondition.action == 1; }},
    {41152, [](const MenuContext& c) { return c.breakCondition.action == 0; }},
    {41153, [](const MenuContext& c) { return c.breakCondition.condition == 0; }},
    {41154, [](const MenuContext& c) { return c.breakCondition.condition == 1; }},
    {41155, [](const MenuContext& c) { return c.breakCondition.condition == 2; }},
    {41156, [](const MenuContext& c) { return c.breakCondition.condition == 3; }},
    {41157, [](const MenuContext& c) { return c.breakCondition.breakpoint_enable != 0; }},
    {41158, [](const MenuContext& c) { return c.breakCondition.breakpoint_enable == 0; }},
};

int CheckOf(int id, const MenuContext& context) {
  for (const CheckRow& row : kCheckRows) {
    if (row.id == id) return row.checked(context) ? 1 : 0;
  }
  return 0;
}

// The other commands' state test of 41080-41086.
bool OtherCommandsEnable(int id, const MenuContext& c) {
  switch (id) {
    case 41080: return !c.logOpen;
    case 41081: return c.logOpen;
    case 41082: return !c.batchRunning;
    case 41083: return c.batchRunning;
    case kIdEditCut:
      return c.viewOpen && c.canCut;
    case kIdEditCopy:
      return c.viewOpen && c.canCopy;
    case kIdEditPaste:
      // The two masks must share at least one bit: 0x3 and 0x2 allow pasting, 0x1 and 0x2 do not.
      return c.viewOpen && (c.pasteFormats & c.clipboardFormats) != 0;
    default: return true;
  }
}

}  // namespace

std::string MenuCommandString(int id) {
  const MenuCommandRow* row = FindRow(id);
  if (row == nullptr) return {};
  return std::string(row->prompt) + "\n" + row->tooltip + "\n" + row->command;
}

bool MenuCommandText(std::string_view entry, std::string& command) {
  // "a\nb\nGO" yields "GO". The empty string that MenuCommandString gives for an unknown id fails
  // here, and command is then left untouched.
  if (std::count(entry.begin(), entry.end(), '\n') < 2) return false;
  command = std::string(entry.substr(entry.rfind('\n') + 1));
  return true;
}

MenuItemState EvaluateMenuItem(int id, const MenuContext& c) {
  MenuItemState state;
  if (id < kMenuCommandFirst || id > kMenuCommandLast) return state;
  if (!c.menuState) return state;  // MENUUI OFF: everything enabled, checks untouched
  const int r = id % 100;
  if (id < 40000) {
    // 30049 is enabled at all times, 30050 to 30098 need a stopped target, and 30099 needs one
    // that is not stopped.
    state.enabled = r < 50 ? true : r < 99 ? c.stopped : !c.stopped;
    return state;
  }
  if (id < 50000) {
    if (r < 30) {
      state.enabled = true;
    } else if (r < 80) {
      state.enabled = c.stopped;
    } else if (r < 90) {
      state.enabled = OtherCommandsEnable(id, c);
    } else {
      state.enabled = false;
    }
    // 41150 has r = 50, so it is enabled only while stopped, yet its check mark is worked out
    // either way. From r = 80 on the mark is cleared.
    state.check = r < 80 ? CheckOf(id, c) : 0;
    return state;
  }
  const MenuCommandRow* row = FindRow(id);
  // An id without a row passes an empty kind to the callback.
  const std::string kind = row != nullptr ? LastWord(row->command) : std::string();
  if (id < 50050) {
    // An unset callback disables the item instead of being called, which would throw. The check
    // stays -1 for these window items.
    state.enabled = c.canOpenNewWindow && c.canOpenNewWindow(kind);
  } else {
    state.enabled = c.hasWindowTemplate && c.hasWindowTemplate(kind);
  }
  return state;
}
