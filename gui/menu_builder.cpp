/*
 * Walks flat tables of rows and makes toolkit menus, accelerators and tool buttons out of them.
 * BuildMenuBar and BuildMenu share the recursive Fill, which turns the nesting marked by kPopup
 * and kEnd rows into submenus. Command ids pass through ToolkitId on the way in, and an event
 * handler needs CommandId to get the table's number back; both use one locked pair of maps that
 * lives as long as the process.
 */
#include "gui/menu_builder.h"

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/codepage.h"

namespace gui {

wxString ToWx(std::string_view text) {
  wxString out = wxString::FromUTF8(text.data(), text.size());
  // FromUTF8 gives an empty string for malformed input, so an empty result from non-empty text
  // means the conversion failed.
  if (!out.empty() || text.empty()) return out;
  // Not UTF-8: bytes in the user's code page (a command line from another
  // program, a CP932 name) are converted through it; bytes no code page
  // takes are shown one character each. The text is never lost.
  std::string utf8;
  if (platform::ToUtf8(text, platform::AnsiCodePage(), utf8)) {
    out = wxString::FromUTF8(utf8.data(), utf8.size());
    if (!out.empty()) return out;
  }
  // ISO 8859-1 gives each byte the code point of the same number, so this last step takes any
  // input: byte 0xE9 becomes U+00E9.
  return wxString(text.data(), wxConvISO8859_1, text.size());
}

namespace {

// The two maps mirror each other: entries are added in pairs under the lock and none is removed.
struct WideIds {
  std::mutex lock;
  std::map<int, int> toToolkit;
  std::map<int, int> toCommand;
};
WideIds& Wide() {
  static WideIds ids;
  return ids;
}

}  // namespace

int ToolkitId(int commandId) {
  if (commandId < kFirstWideCommandId) return commandId;
  WideIds& ids = Wide();
  // Held from the lookup to both insertions, or two threads could reserve different ids for one
  // command.
  std::lock_guard<std::mutex> hold(ids.lock);
  auto it = ids.toToolkit.find(commandId);
  if (it != ids.toToolkit.end()) return it->second;
  // Reserved for good: a command keeps its id while the program runs.
  const int id = wxWindow::NewControlId();
  ids.toToolkit.emplace(commandId, id);
  ids.toCommand.emplace(id, commandId);
  return id;
}

int CommandId(int toolkitId) {
  WideIds& ids = Wide();
  std::lock_guard<std::mutex> hold(ids.lock);
  auto it = ids.toCommand.find(toolkitId);
  return it != ids.toCommand.end() ? it->second : toolkitId;
}

namespace {

// Appends rows [i, end of the pop-up) to `menu`; returns the index after it.
size_t Fill(wxMenu* menu, std::span<const MenuRow> rows, size_t i, Language language) {
  // A kEnd row closes this level only; running out of rows closes it too. For the rows kPopup,
  // kItem, kEnd the caller starts at 1 and gets 3 back.
  while (i < rows.size()) {
    const MenuRow& row = rows[i];
    switch (row.kind) {
      case MenuRowKind::kEnd:
        return i + 1;
      case MenuRowKind::kPopup: {
        auto* sub = new wxMenu;
        i = Fill(sub, rows, i + 1, language);
        menu->AppendSubMenu(sub, ToWx(MenuRowText(row, language)));
        // The nested call has already stepped past its kEnd; the increment below would drop the
        // row after the pop-up.
        continue;
      }
      case MenuRowKind::kItem:
        menu->Append(ToolkitId(row.id), ToWx(MenuRowText(row, language)));
        break;
      case MenuRowKind::kCheckItem:
        menu->AppendCheckItem(ToolkitId(row.id), ToWx(MenuRowText(row, language)));
        break;
      case MenuRowKind::kSeparator:
        menu->AppendSeparator();
        break;
    }
    ++i;
  }
  return i;
}

}  // namespace

wxMenuBar* BuildMenuBar(std::span<const MenuRow> rows, Language language) {
  auto* bar = new wxMenuBar;
  size_t i = 0;
  while (i < rows.size()) {
    const MenuRow& row = rows[i];
    if (row.kind != MenuRowKind::kPopup) {
      ++i;  // a malformed table loses the stray row, not the bar
      continue;
    }
    auto* menu = new wxMenu;
    i = Fill(menu, rows, i + 1, language);
    bar->Append(menu, ToWx(MenuRowText(row, language)));
  }
  return bar;
}

wxMenu* BuildMenu(std::span<const MenuRow> rows, Language language) {
  auto* menu = new wxMenu;
  Fill(menu, rows, 0, language);
  return menu;
}

int ToolkitKeyCode(int key) {
  // F5 is 0x1005 in the tables and becomes WXK_F1 + 4; keys without a case below, such as letters,
  // pass unchanged.
  if (key >= kKeyF1 && key < kKeyF1 + 12) return WXK_F1 + (key - kKeyF1);
  switch (key) {
    case kKeyEscape: return WXK_ESCAPE;
    case kKeyPageUp: return WXK_PAGEUP;
    case kKeyPageDown: return WXK_PAGEDOWN;
    case kKeyInsert: return WXK_INSERT;
    case kKeyDelete: return WXK_DELETE;
    case kKeyReturn: return WXK_RETURN;
    case kKeyTab: return WXK_TAB;
    default: return key;
  }
}

wxAcceleratorTable BuildAccelerators(std::span<const AcceleratorRow> rows) {
  std::vector<wxAcceleratorEntry> entries;
  entries.reserve(rows.size());
  for (const AcceleratorRow& row : rows) {
    int flags = wxACCEL_NORMAL;
    if (row.flags & kAccelShift) flags |= wxACCEL_SHIFT;
    if (row.flags & kAccelCtrl) flags |= wxACCEL_CTRL;
    if (row.flags & kAccelAlt) flags |= wxACCEL_ALT;
    entries.emplace_back(flags, ToolkitKeyCode(row.key), ToolkitId(row.id));
  }
  return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
}

void AddTools(wxToolBar* bar, std::span<const ToolRow> rows, Language language) {
  AddToolRows(bar, rows, language);
}

std::string MenuLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

void ShowRecentFiles(wxMenu* menu, int firstId, size_t size, const std::vector<std::string>& entries,
                     size_t beforeLast) {
  for (size_t i = 0; i < size; ++i) {
    if (wxMenuItem* item = menu->FindItem(ToolkitId(firstId + static_cast<int>(i)))) menu->Destroy(item);
  }
  // Counted after the removal, so old entries do not shift the place: with 6 items left and
  // beforeLast 2, the first entry goes in at 4, the next at 5.
  const size_t count = menu->GetMenuItemCount();
  size_t at = count > beforeLast ? count - beforeLast : 0;
  for (size_t i = 0; i < entries.size() && i < size; ++i) {
    const std::string label = "&" + std::to_string(i + 1) + " " + MenuLiteral(entries[i]);
    menu->Insert(at++, ToolkitId(firstId + static_cast<int>(i)), ToWx(label));
  }
}

}  // namespace gui
