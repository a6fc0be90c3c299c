// The menu items and tool-bar buttons of ids 30000-50099: their string
// entries ("prompt\ntool tip\ncommand text") and the rules that enable them
// and set their check marks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "debugger/session/target_io.h"

inline constexpr int kMenuCommandFirst = 30000;
inline constexpr int kMenuCommandLast = 50099;
inline constexpr int kPfKeyCommandFirst = 51200;
inline constexpr int kPfKeyCommandLast = 51275;

struct MenuCommandRow {
  int id;
  const char* prompt;   // empty where the menus show no telling prompt
  const char* tooltip;
  const char* command;
};

std::span<const MenuCommandRow> MenuCommandTable();
// The string entry of a menu id: "prompt\ntool tip\ncommand"; empty when
// the table has none.
std::string MenuCommandString(int id);
// The command a string entry runs: the text after its last newline, when it
// holds at least two. False otherwise.
bool MenuCommandText(std::string_view entry, std::string& command);

// What the enable and check rules read.
struct MenuContext {
  bool menuState = true;   // MENUUI ON
  bool stopped = true;     // BREAK and no step sequence
  bool barVisible[5] = {}; // tool bars 1-3, the guide bar, the status bar
  int fontSize = 0;
  bool autoPopup = true;
  uint32_t traceState = 0; // 0 stop
  uint32_t resetMode = 1;
  BreakConditionState breakCondition;
  bool logOpen = false;
  bool batchRunning = false;
  bool viewOpen = false;   // the topmost view's clipboard tests below
  bool canCut = false;
  bool canCopy = false;
  uint32_t pasteFormats = 0;
  uint32_t clipboardFormats = 0;
  std::function<bool(const std::string&)> canOpenNewWindow;
  std::function<bool(const std::string&)> hasWindowTemplate;
};

struct MenuItemState {
  bool enabled = true;
  int check = -1;  // -1 left as it is, 0 unchecked, 1 checked
  bool operator==(const MenuItemState&) const = default;
};

MenuItemState EvaluateMenuItem(int id, const MenuContext& context);
