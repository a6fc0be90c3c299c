// The IDE window's logic that needs no toolkit: the project tree's items,
// the context menu and drop position of an item, the project dialog's
// rules and the saved pane sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ide/core/ide_resources.h"
#include "ide/core/chip_db.h"
#include "ide/core/project.h"

namespace ide {

// Tree item types besides the file types.
inline constexpr int kItemCfgFolder = 17;
inline constexpr int kItemSourceFolder = 18;
inline constexpr int kItemRoot = 19;
inline constexpr int kItemNone = 20;

struct TreeRow {
  int parent = -1;  // index of the parent row; -1 for the root
  std::string text;
  int image = 0;
  uint32_t key = 0;
};

// The tree's items in insertion order; empty without a project.
std::vector<TreeRow> BuildTreeRows(const CIdeDoc& doc, const std::string& title);
// A row's text and key stay the same across rebuilds, so expanded rows can
// be found again by text (entries of the same name expand together).

// What the commands may do with an item, by its type (one row a type in
// ide_models.cpp, with the item's context menu).
enum ItemTrait : unsigned {
  kInLinkOrder = 1u << 0,   // an entry of the source list (1 to 5): removed, dragged, moved
  kWithIncludes = 1u << 1,  // a source or the configuration file (1, 2, 3, 8): includes, Compile
  kAnInclude = 1u << 2,     // an include of an entry (9, 10)
  kTextFile = 1u << 3,      // a text the external editor opens (1, 2, 3, 8, 9, 10)
};
// Whether an item of `type` has any of `traits`.
bool ItemIs(int type, unsigned traits);
ContextMenu ContextMenuFor(int type);
// Where dropped files go: the source under the point, the configuration
// file, or the project.
int DropPosition(uint32_t key);
// The MoveSource arguments of a drag that ends on `target`; nullopt when
// nothing moves.
std::optional<std::pair<int, int>> DragMove(uint32_t dragged, uint32_t target);

// The project dialog's rules (new project and properties).
struct NewProjectForm {
  // Values the controls show.
  std::string folder;
  std::string name;
  std::string chip_text;
  int package = -1;
  std::string customer_code = "9999";
  int kind = 3;
  std::string opt_debug_c, opt_release_c, opt_debug_asm, opt_release_asm, opt_debug_link,
      opt_release_link;
  bool ptr32 = false;
  bool gen_sis = false;
  bool new_project = true;

  // State the dialog keeps.
  int chip = -1;
  std::string previous_name;
  // What the controls may do.
  bool ok_enabled = false;
  bool package_enabled = false;
  std::vector<std::string> packages;
  bool asm_choice = true, c_choice = true, mixed_choice = true;
  bool c_options_enabled = true;
  bool ptr32_enabled = false;
  bool gen_sis_enabled = false;

  // Re-reads the values after a change of the name, folder, code or chip.
  void UpdateState(const ChipList& chips);
  // Picks the chip by position (the dialog's start or properties mode).
  void SelectChip(const ChipList& chips, int position);
};
bool IsValidProjectName(const std::string& name);
bool IsValidCustomerCode(const std::string& code);

// PaneStatus: the tree's width and the search pane's height.
std::vector<unsigned char> EncodePanes(int column, int row);
std::optional<std::pair<int, int>> DecodePanes(const std::vector<unsigned char>& bytes);

// The project dialog's start folder: PROJECT_DIRECTORY, else the folder
// Project beside the tool folder.
std::string DefaultProjectFolder(const std::string& ini_path, const std::string& tool_folder);

// The source types' rows of the properties dialog.
struct SourceTypeRow {
  int type;
  const char* text;
  bool own_options;
  bool forced;
};
const SourceTypeRow* FindSourceType(int type);
// The debugger dialog's three keys as check states, and writing them back.
struct DebuggerOptions {
  bool emulation = false, ram_random = false, no_check = false;
};
DebuggerOptions ReadDebuggerOptions(const std::string& ini_path);
bool WriteDebuggerOptions(const std::string& ini_path, const DebuggerOptions& options);

}  // namespace ide
