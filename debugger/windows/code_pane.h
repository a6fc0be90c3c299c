// The CODE window: CViewCod (display mode, module, mix and line-number
// switches, the CODE window words, the gutter and header, the jump-target
// menu) and its pane CTextCod (the rows of a source file, of that file mixed
// with its disassembly, or of the program's address list, with the cursor
// kept on the row of interest).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debugger/windows/buttons.h"
#include "debugger/windows/combos.h"
#include "debugger/windows/debug_services.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wnd_text.h"

namespace dbgwin {

class CViewCod;

enum CodeMode : int32_t {
  kCodeAuto = 0,
  kCodeAssemble = 1,
  kCodeAssembleAuto = 2,
  kCodeModule = 3
};

// Menu ids of the CODE window.
enum CodeMenuId : int {
  kCodeMenu = 2200,
  kCodePaneMenu = 2230,
  kIdSetBreakpoint = 32250,
  kIdGoToThisLine = 32251,
  kIdPaneSetBreakpoint = 32252,
  kIdPaneGoToThisLine = 32253,
  kIdMoveToPc = 32254,
  kIdRefer = 32255,
  kIdFindText = 32256,
  kIdModeAuto = 32200,
  kIdModeAssemble = 32201,
  kIdModeAssembleAuto = 32202,
  kIdMixOn = 32203,
  kIdMixOff = 32204,
  kIdLineNumberOn = 32205,
  kIdLineNumberOff = 32206,
  kIdJumpFirst = 52000,
  kIdJumpLast = 57000,
};

// The pane serves a go-to (m_bGotoPending, m_dwGotoAddress) at idle. The
// cell after a row's last character is a cursor stop, so a mouse or
// Shift+End selection takes that character; the selection is kept to one
// line and follows the pointer's column on that line.
class CTextCod : public CWndText {
 public:
  static constexpr int32_t kInitialLines = 0x7C000;
  static constexpr uint32_t kProgramStart = 0x8000;

  CTextCod(IWindowApp& app, const DebugContext& context);
  void SetView(CViewCod* view) { m_pView = view; }

  // Operations of the view.
  void Rebuild(int32_t targetRow);
  void RememberCursorAddress();
  void ForgetRemembered() { m_nRemembered = -1; }
  void GoToPcOrBack();
  void Search(const std::string& text, bool backward);
  // The row that shows `address` in the mode's preference; false for none.
  bool FindRow(uint32_t address, int& module, int32_t& row);

  // Row data of the shown module.
  int32_t RowCount() const { return m_nRowCount; }
  int32_t RowAddress(int32_t row);
  // -2 a label row, -1 an instruction row or none, else the source line.
  int RowText(int32_t row, std::string& text);
  int ShownModule() const { return m_nShownModule; }

  // CWndText
  int OnIdle(int count) override;
  void OnNotify(int code, intptr_t lParam) override;
  void GetLineText(int32_t line, char* text, char* fg, char* bg) override;
  int GetCellType(int32_t column, int32_t line, int mode) override;
  void OnCellAction(int32_t column, int32_t line) override;
  void OnCursorMoved() override;
  uint32_t CanCopyAt(Cell) override;
  void CopyAt(Cell, CDropData& item) override;
  uint32_t CanPasteAt(Cell) override;
  void PasteAt(Cell, const CDropData& item) override;
  int GetContextMenuId(int32_t x, int32_t y) override;
  void OnCellClick(int32_t column, int32_t line) override;
  // Characters: Space toggles a breakpoint, Enter runs to the row; true when
  // taken.
  bool OnChar(int ch);
  // Files dropped from outside: the first that names a source file of the
  // program is shown.
  void OnDropFiles(const std::vector<std::string>& paths);

  bool m_bGotoPending = false;
  uint32_t m_dwGotoAddress = kProgramStart;
  int32_t m_nPrevModule = -1;
  int32_t m_nPrevLine = 0;
  int32_t m_nParameter1 = -1;
  std::string m_strParameter2;
  int32_t m_nRemembered = -1;

 private:
  void SizeToModule();
  bool FollowsPc() const;
  std::string SelectedText();

  DebugContext m_ctx;
  CViewCod* m_pView = nullptr;
  int m_nShownModule = -1;
  int32_t m_nRowCount = kInitialLines;
  int32_t m_nRowWidth = 80;
  int32_t m_nCellTypeLine = -1;
  std::string m_strCellTypeRow;
};

// One gutter line: what the view draws left of a pane line.
struct GutterRow {
  bool pc = false;          // the red PC circle
  bool breakpoint = false;  // the triangle
  bool filled = false;      // triangle filled 'B' (enabled and in force), else 'S'
  int number = 0;           // drawn "%02d" when 1-20
  std::string text;         // "%5d:" or "%06X", columns 4-10
  bool operator==(const GutterRow&) const = default;
};

// A jump-target sub-menu: a module's functions, with command ids.
struct JumpMenuGroup {
  std::string name;
  std::vector<std::pair<std::string, int>> items;
};

// The jump-target list (module entries have the address 0xFFFFFFFF and
// start a group; function entries before the first module are passed
// over) as sub-menus, entry i with the command id kIdJumpFirst + i; at
// most the first kMaxJumpEntries entries, and a module entry at the last
// of them ends the list.
std::vector<JumpMenuGroup> GroupJumpTargets(const std::vector<std::string>& names,
                                            const std::vector<uint32_t>& addresses);

// The window words: CODE AUTO, ASSEMBLE, ASSEMBLE AUTO, MODULE name [line],
// MIX and LINENUMBER ON, OFF and TOGGLE, CLEARSEARCHHISTORY, SEARCHFORWARD
// and SEARCHBACKWARD [text]; PCREF and JUMP address. A T or P that reaches
// the window is rewritten for the debug commands (TA, PA or TC, PC): it
// steps by instruction in the address list and assembler files, by source
// line in C files. The window's menus are QorQnt's window menu table.
class CViewCod : public CViewBas {
 public:
  static constexpr int kMaxJumpEntries = 5000;

  CViewCod(IWindowApp& app, const DebugContext& context);

  // The window's creation: the frame's size limit.
  bool OnCreate();
  int OnCommand(CDialogCommand& command) override;
  void OnNotify(int code, intptr_t lParam) override;
  int OnIdle(int count) override;
  void LoadState(const std::string& prefix, CProfile& profile) override;
  void SaveState(const std::string& prefix, CProfile& profile) override;

  // The header text and the gutter of pane lines first..first+count-1.
  std::string HeaderText();
  std::vector<GutterRow> Gutter(int32_t firstLine, int32_t count);
  // A press or double click in the gutter at a view point.
  void OnGutterButtonDown(int32_t x, int32_t y);
  void OnGutterDblClk(int32_t x, int32_t y);
  // The "Refer" pop-up: rebuilt from the program's functions when it opens.
  std::vector<JumpMenuGroup> BuildJumpMenu();
  void OnJumpCommand(int id);
  // The "Refer" pop-up ("Addressed by PC", first item kIdRefer) is refilled
  // as it opens with one sub-menu per module of its functions; a
  // jump-target id runs "@JUMP %X" with its function's address.
  void OnFrameCommand(IMenuPopup* popup, int indexOrId) override;

  CTextCod& CodePane() { return m_pane; }
  int32_t m_nMode = kCodeAuto;
  int32_t m_nModule = -1;
  int32_t m_nMix = 0;
  int32_t m_nLineNumbers = 0;
  bool m_bHeaderDirty = true;
  std::vector<uint32_t> m_jumpTargets;
  std::unique_ptr<CComboChoice> m_comboModule;
  CButtonCod m_checkMix;
  CComboCds m_comboSearch;

 private:
  int WindowWord(CDialogCommand& command);
  void SetMode(int32_t mode);
  void ShowModeInCombo();
  void RefillModuleCombo();
  int32_t GutterRowOf(int32_t y) const;
  std::vector<std::string> SourceFileNames();

  DebugContext m_ctx;
  CTextCod m_pane;
};

}  // namespace dbgwin
