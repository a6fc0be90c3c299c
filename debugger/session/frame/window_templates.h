// The window templates of the debugger: every window kind opens from one,
// in the registration order the WINdow words and the menus search. A kind
// whose name begins with "_" is a form window (edits a condition, closes
// with OK or CANCEL).
#pragma once

#include <span>
#include <string>
#include <string_view>

struct WindowTemplate {
  int id = 0;                 // also its string and menu resource id
  const char* document = "";  // the document name, the base of the title
  const char* kind = "";      // the window-kind name
  bool IsForm() const { return kind[0] == '_'; }
  // Several windows of the kind may be open: the document name has ":"
  // after its first character, and the titles are numbered.
  bool Numbered() const;
  // The title of window `number`: "CODE:2", or the document name alone.
  std::string Title(int number) const;
  // The kind's own menu title in the main menu: the document name without
  // a trailing ":", then "&.".
  std::string MenuTitle() const;
  // The template's document string ("\n" name "\n" kind "\n\n\n\n"; the
  // USER template also names its file extension and registry type).
  std::string DocumentString() const;
};

// Every template, by id.
std::span<const WindowTemplate> WindowTemplateTable();
const WindowTemplate* WindowTemplateById(int id);
// The template of a window kind ("CODE", "_HBP"), ignoring case; null for a
// name that is no kind.
const WindowTemplate* WindowTemplateOfKind(std::string_view kind);
// The templates in the order the debugger registers them (USER first).
std::span<const int> WindowTemplateRegistrationOrder();

// The main menu position the kind's menu is inserted at.
inline constexpr int kKindMenuPosition = 5;
// At most this many debugger windows stay open.
inline constexpr int kMaxOpenWindows = 30;
