// Toolkit objects from the resource tables: a menu bar or a pop-up from
// menu rows, an accelerator table, and tool-bar buttons.
#pragma once

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <span>
#include <string>
#include <vector>

#include "gui/resource_tables.h"

namespace gui {

wxMenuBar* BuildMenuBar(std::span<const MenuRow> rows, Language language);
// The rows of one pop-up's contents (no enclosing kPopup row needed).
wxMenu* BuildMenu(std::span<const MenuRow> rows, Language language);
wxAcceleratorTable BuildAccelerators(std::span<const AcceleratorRow> rows);
// The toolkit's key code for an accelerator row's key.
int ToolkitKeyCode(int key);
void AddTools(wxToolBar* bar, std::span<const ToolRow> rows, Language language);
// The same on a tool bar of any kind that takes labelled tools.
template <class Bar>
void AddToolRows(Bar* bar, std::span<const ToolRow> rows, Language language);

// Command ids from 0x7fff up do not fit the toolkit's ids (GTK refuses
// them): each gets one of the toolkit's reserved ids, the same one every
// time it is asked. Menus, accelerators and tools are built with ToolkitId;
// CommandId turns an event's id back. Lower ids are their own.
inline constexpr int kFirstWideCommandId = 0x7fff;
int ToolkitId(int commandId);
int CommandId(int toolkitId);

// A text shown as it is in a menu item: each '&' doubled, so that none
// becomes a mnemonic.
std::string MenuLiteral(std::string_view text);

// The recent-file items of a File menu: "&1 path" ... for `entries` (at
// most `size`), with the command ids firstId, firstId + 1, ..., placed
// before the menu's last `beforeLast` items. Items shown before are replaced.
void ShowRecentFiles(wxMenu* menu, int firstId, size_t size, const std::vector<std::string>& entries,
                     size_t beforeLast);

// A text in the toolkit's form: UTF-8 in, the toolkit's string out. Bytes
// that are not UTF-8 are read in the user's code page instead.
wxString ToWx(std::string_view text);

template <class Bar>
void AddToolRows(Bar* bar, std::span<const ToolRow> rows, Language language) {
  for (const ToolRow& row : rows) {
    if (row.id == 0) {
      bar->AddSeparator();
      continue;
    }
    const char* tip = language == Language::kJapanese && row.tipJapanese != nullptr
                          ? row.tipJapanese
                          : row.tipEnglish;
    bar->AddTool(ToolkitId(row.id), ToWx(row.label), wxNullBitmap, ToWx(tip != nullptr ? tip : ""));
  }
  bar->Realize();
}

}  // namespace gui
