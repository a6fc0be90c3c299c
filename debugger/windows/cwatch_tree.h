// The C-watch window: a split-column tree of the program's C variables (the
// static group, the automatic group at the current program counter and the
// user's watch entries, each a variable or a part of one, with an alias),
// values shown beside the names and edited in place.
//
// CSplitTree is the tree itself as a model: items with their texts, the
// children filled one level ahead of what is seen, the expanded items
// remembered by their texts so a rebuilt tree opens the same branches, the
// split bar between the name and the value column, and the rows and lines
// the canvas draws. CTreeWch fills it with variables; CViewCwh owns the
// watch list, the switches and the CWP words.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "debugger/command/command_words.h"
#include "debugger/windows/buttons.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/window_services.h"

class CDialogCommand;

namespace dbgwin {

class CDropData;

// What the C-watch window reads of the program's variables.
class ICWatchProgram {
 public:
  virtual ~ICWatchProgram() = default;
  virtual bool ProgramId(std::string& id) = 0;
  // Calls `child` with each child's own identifier text.
  virtual bool EnumVar(const std::string& id, const std::function<int(const std::string&)>& child) = 0;
  virtual std::string GetVarName(const std::string& id, bool hexIndex, bool full) = 0;
  // mode 0 reads for display, 1 writes `text`.
  virtual bool VarValue(const std::string& id, bool hex, std::string& text, int mode, std::string* log) = 0;
  virtual bool GetIdFromFullName(const std::string& name, std::string& id) = 0;
  virtual bool GetIdFromVarName(const std::string& name, std::string& id) = 0;
  // The target's value-not-current flag, cleared as it is read.
  virtual bool TakeValueNotCurrent() = 0;
  // Console output and the system's exclamation sound.
  virtual void Print(const std::string& text) = 0;
  virtual void Beep() = 0;
};

struct TreeRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};

// One row as the canvas draws it: the lines, the box, the two texts.
struct TreePaintRow {
  int item = -1;
  int32_t level = 0;
  TreeRect text;         // the name's rectangle
  int32_t boxX = 0, boxY = 0, boxHalf = 0;  // the button centre and half-size; 0 for no box
  bool hasChildren = false, expanded = false, hasNextSibling = false;
  std::vector<bool> ancestorHasNext;  // levels 1 .. level - 1
  std::string name, value;
  bool selected = false;
};
struct TreePaintPlan {
  int32_t origin = 0;    // client x of tree level 0
  int32_t splitX = 0;    // the split bar's grey line; black at + 1
  int32_t valueLeft = 0; // the value text's x
  std::vector<TreePaintRow> rows;
};

class CSplitTree {
 public:
  explicit CSplitTree(IWindowApp& app);
  virtual ~CSplitTree() = default;

  // The four own operations.
  virtual void FillChildren(int) {}
  virtual void GetColumnText(int, std::string& name, std::string& value, bool) { name.clear(), value.clear(); }
  virtual bool OnItemLButtonDown(int, int32_t, int32_t) { return false; }
  virtual bool OnItemRButtonDown(int, int32_t, int32_t) { return false; }

  int AddRoot(const std::string& text);
  int AddChild(int parent, const std::string& identifier);
  void DeleteRoots();
  void RefreshItem(int item);
  // Expands (collapses) an item as the control would: the expanded list and
  // the one-level-ahead filling follow.
  void Expand(int item, bool expand);
  void Toggle(int item);
  int ItemFromPoint(int32_t x, int32_t y, TreeRect* rect = nullptr);
  void AddExpanded(const std::string& text);
  void RemoveExpanded(const std::string& text);
  bool IsExpanded(const std::string& text) const;
  // Depth first from `first` over its children and following siblings.
  int FindItem(const std::string& text, int first) const;

  const std::string& Text(int item) const { return m_items[static_cast<size_t>(item)].text; }
  int Parent(int item) const { return m_items[static_cast<size_t>(item)].parent; }
  const std::vector<int>& Children(int item) const { return m_items[static_cast<size_t>(item)].children; }
  bool ItemExpanded(int item) const { return m_items[static_cast<size_t>(item)].expanded; }
  bool Alive(int item) const;
  const std::vector<int>& Roots() const { return m_roots; }
  // The items a fully scrolled-out tree shows, in display order.
  std::vector<int> VisibleItems() const;
  int32_t Level(int item) const;

  // Geometry and painting for a client area of the given size.
  void SetClientSize(int32_t width, int32_t height);
  TreePaintPlan BuildPaint();
  void Select(int item) { m_nSelected = item; }
  int Selected() const { return m_nSelected; }
  void ScrollTo(int item);
  int FirstVisible() const;

  // Scrolling as a tree control scrolls (cwatch_tree_scroll.cpp): rows are
  // indexes into VisibleItems(); the first shown row stays within
  // 0..rows - whole rows the client area shows.
  int RowCount() const { return static_cast<int>(VisibleItems().size()); }
  int PageRows() const;  // whole rows that fit, at least 1
  int FirstRow() const { return m_nFirstVisible; }
  void SetFirstRow(int row);
  void ScrollRows(int delta) { SetFirstRow(m_nFirstVisible + delta); }
  // The keys that move the selection (Left collapses or goes to the parent,
  // Right expands or goes to the first child); the selection is scrolled
  // into view. False when nothing changed.
  enum class Move { Up, Down, PageUp, PageDown, Home, End, Left, Right };
  bool MoveSelection(Move move);
  void EnsureVisible(int item);

  // Mouse input from the canvas, in client pixels.
  bool InSplitZone(int32_t x) const;
  void OnLButtonDown(int32_t x, int32_t y);
  void OnMouseMove(int32_t x, int32_t y);
  // `inside`: the release lies in the client area.
  void OnLButtonUp(int32_t x, int32_t y, bool inside);
  void OnRButtonDown(int32_t x, int32_t y);

  // The canvas's focus and its repaints: the model asks (AskRepaint, and
  // its own changes), the canvas paints and tells it so.
  void SetFocused(bool focused) { m_bHasFocus = focused; }
  void AskRepaint() { Invalidate(false); }
  bool RepaintAsked() const { return m_nInvalidations != 0 || m_nErasures != 0; }
  void RepaintDone() { m_nInvalidations = m_nErasures = 0; }

  int32_t m_nSplitPos = 150;
  std::vector<std::string> m_saExpanded;
  bool m_bDragging = false;
  int32_t m_nIndent = 19;
  int32_t m_nItemHeight = 18;
  int32_t m_nOrigin = 0;
  int32_t m_nClientWidth = 400, m_nClientHeight = 300;
  int m_nInvalidations = 0, m_nErasures = 0;  // repaints asked for (the canvas clears them)
  bool m_bHasFocus = false;

 protected:
  struct Item {
    std::string text;
    int parent = -1;
    std::vector<int> children;
    bool filled = false;
    bool expanded = false;
    bool alive = true;
  };
  int NewItem(const std::string& text, int parent);
  void DeleteChildren(int item);
  void FillAhead(int item);
  TreeRect TextRect(int item, int row) const;
  void Invalidate(bool erase) { ++(erase ? m_nErasures : m_nInvalidations); }

  IWindowApp& m_app;
  std::vector<Item> m_items;
  std::vector<int> m_roots;
  int m_nSelected = -1;
  int m_nFirstVisible = 0;  // index into VisibleItems()
};

// An in-place edit over the tree: a value or an alias.
struct InPlaceEdit {
  bool shown = false;
  std::string text;
  TreeRect rect;
  std::string varId;  // the value edit's variable
  bool hex = false;   // the switch it was opened with
  int index = -1;     // the alias edit's watch entry
};

class CViewCwh;

class CTreeWch : public CSplitTree {
 public:
  static constexpr int kId = 4113;
  CTreeWch(IWindowApp& app, CViewCwh& view, ICWatchProgram& program);

  void FillChildren(int item) override;
  void GetColumnText(int item, std::string& name, std::string& value, bool isRoot) override;
  bool OnItemLButtonDown(int item, int32_t x, int32_t y) override;

  void OnNotify(int code);
  bool OnIdle(int count);
  void Refill();
  // 0 none (or a group), 1 a variable inside the tree, 2 a watch entry.
  int GetSelection(std::string& varId, int& index);
  void EditAlias();
  // Keys the tree's key notification gives: Enter, Insert, Delete.
  enum class Key { Enter, Insert, Delete };
  void OnKey(Key key);
  void OnLButtonDblClk(int32_t x, int32_t y, bool shift, bool control);

  // The left button on the canvas. A press on an item hands it to the
  // frame's drag, which holds the mouse until the release, so the toolkit
  // never pairs two presses there: the second press of a pair within
  // kDoubleClickMs and kDoubleClickSlop pixels of the first is the double
  // click. OnCanvasPress takes the press at `nowMs` (milliseconds of the
  // canvas's clock); true when it was that double click (run at once).
  static constexpr int64_t kDoubleClickMs = 500;
  static constexpr int32_t kDoubleClickSlop = 4;
  bool OnCanvasPress(int32_t x, int32_t y, bool shift, bool control, int64_t nowMs);
  // The press that was not a double click, after the canvas took the
  // focus. Right of the split bar it only selects: the value column is
  // where a double click edits, and a drag there would hold the mouse
  // between the two presses. True when the split bar's drag holds the mouse.
  bool OnCanvasLButtonDown(int32_t x, int32_t y);
  // The toolkit's own double click: run unless its pair was taken at the
  // second press; true when run.
  bool OnCanvasDblClk(int32_t x, int32_t y, bool shift, bool control);
  // The open edit's keys: Enter applies, focus loss and CANCEL hide.
  void OnEditEnter();
  void OnEditKillFocus() { HideEdits(); }
  void HideEdits();

  // The VarId part of an item text (before a watch entry's "+n").
  static std::string VarIdOf(const std::string& text);

  InPlaceEdit m_valueEdit;
  InPlaceEdit m_aliasEdit;
  bool m_bEditing = false;
  int m_hStatic = -1, m_hAuto = -1;
  uint32_t m_dirty = 0;

 private:
  CViewCwh& m_view;
  ICWatchProgram& m_program;
  // The last press not yet part of a double click.
  bool m_bPressPending = false;
  int64_t m_lastPressMs = 0;
  int32_t m_lastPressX = 0, m_lastPressY = 0;
};

class CViewCwh : public CViewBas {
 public:
  CViewCwh(IWindowApp& app, ICWatchProgram& program);

  CTreeWch& Tree() { return m_tree; }
  ICWatchProgram& Program() { return m_program; }

  int OnCommand(CDialogCommand& command) override;
  void OnNotify(int code, intptr_t lParam) override;
  int OnIdle(int count) override;
  // The switches under prefix + "=ConfigInfo", the split bar under
  // "=TreeSplitPos"; the watch list ("Cwp"), its aliases ("Alias") and the
  // expanded items ("TreeExpand") only while "TreeFileId" holds the loaded
  // program's identity.
  void LoadState(const std::string& prefix, CProfile& profile) override;
  void SaveState(const std::string& prefix, CProfile& profile) override;
  uint32_t CanDropAt(int32_t x, int32_t y) override;
  void DropAt(int32_t x, int32_t y, const CDropData& item) override;
  bool CanCut() override;
  void Cut() override;
  bool CanCopy() override;
  void Copy() override;
  uint32_t CanPaste() override;
  void Paste() override;
  // `x, y` in tree client coordinates.
  int GetContextMenuId(int32_t x, int32_t y) override;

  void RefreshControls();
  // The watch list under the program's keys: title + "=WatchPoint" and
  // "=WpAlias".
  void SaveWatchList();
  void RestoreWatchList(intptr_t level);

  // The CWP words; CWP SAVE file writes the watch list as a batch file.
  static std::span<const CommandWord> Words();

  int32_t m_bStatic = 1, m_bAuto = 1, m_bHex = 1;
  std::vector<std::string> m_saCwp;
  std::vector<std::string> m_saAlias;
  CCheckAuto m_checkAuto;
  CCheckStatic m_checkStatic;
  CCheckHex m_checkHex;

 private:
  int OnCwpCommand(CDialogCommand& command);
  // The CWP words of the display (STATIC, AUTO, HEX, DECIMAL, WIDTH) and of
  // the watch list (ADD, CLEAR, ALIAS): the command's result, or nullopt
  // for a line that is none of them.
  std::optional<int> OnCwpDisplayWord(CDialogCommand& command);
  std::optional<int> OnCwpListWord(CDialogCommand& command);
  // After the list changed: saved, and the window redrawn.
  int ListChanged();
  bool WriteBatch(const std::string& path);
  void Append(const std::string& varId, const std::string& alias);
  CProfile* Profile();
  std::string Title();

  ICWatchProgram& m_program;
  CTreeWch m_tree;
};

}  // namespace dbgwin
