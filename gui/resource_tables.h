// Menus, accelerators and tool bars as tables of rows, in both languages,
// with the ids the program's commands use. menu_builder turns them into
// toolkit objects; the tables themselves stay free of the toolkit.
#pragma once

#include <span>
#include <string_view>

#include "gui/string_tables.h"

namespace gui {

enum class MenuRowKind {
  kPopup,      // opens a pop-up; the rows up to its kEnd belong to it
  kItem,       // a command
  kCheckItem,  // a command with a check mark
  kSeparator,
  kEnd,        // closes the innermost open pop-up
};

struct MenuRow {
  MenuRowKind kind;
  int id;                 // command id (0 for pop-ups and separators)
  const char* english;    // "&" marks the access key; "\t" starts the key text
  const char* japanese;
};

std::string_view MenuRowText(const MenuRow& row, Language language);

// Checks that every pop-up is closed and no kEnd is left over; the index of
// the first bad row, or -1 when the table is well formed.
int FirstBadMenuRow(std::span<const MenuRow> rows);

enum AccelFlags : unsigned {
  kAccelPlain = 0,
  kAccelShift = 1,
  kAccelCtrl = 2,
  kAccelAlt = 4,
};

// Key codes of the accelerator rows: ASCII for letters and digits, and
// these for the rest (the toolkit's own codes are mapped by the builder).
enum AccelKey : int {
  kKeyF1 = 0x1001,  // F1..F12 follow in order
  kKeyEscape = 0x1100,
  kKeyPageUp,
  kKeyPageDown,
  kKeyInsert,
  kKeyDelete,
  kKeyReturn,
  kKeyTab,
};

struct AcceleratorRow {
  unsigned flags;
  int key;
  int id;
};

struct ToolRow {
  int id;                 // 0: a separator
  const char* label;      // the button's short text
  const char* tipEnglish;
  const char* tipJapanese;
};

}  // namespace gui
