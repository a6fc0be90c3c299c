// CViewBas: the base of every debugger window's view. It hosts at most one
// content pane (a CWndText) and the dialog-bar controls above it, forwards
// state, idle, events, drops and the Edit operations to the pane, chooses the
// context menu, moves the focus with Tab and turns Enter in a form into "@OK".
// Every change a window makes is a command line for the executor.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "debugger/windows/view_services.h"
#include "debugger/windows/window_services.h"

class CProfile;

namespace dbgwin {

class CDropData;
class CWndText;

// A direct child window of a view, in Z order.
struct ViewChild {
  int id = 0;
  bool tabStop = false;
  bool isPane = false;
};

// What a view asks of its window and frame.
class IViewHost {
 public:
  virtual ~IViewHost() = default;
  virtual std::vector<ViewChild> Children() = 0;
  // The direct child holding the keyboard focus; -1 for none.
  virtual int FocusedChild() = 0;
  virtual void FocusChild(int id) = 0;
  // The pane's client rectangle in view client coordinates; false without one.
  virtual bool PaneRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) = 0;
  virtual void ScreenToView(int32_t& x, int32_t& y) = 0;
  virtual void PopupMenu(int menuId, int32_t screenX, int32_t screenY) = 0;
  // The frame's window kind begins with "_" (the form windows).
  virtual bool IsFormFrame() = 0;
  // The largest client size the frame may take; the frame adds its borders
  // and caption and shrinks (never grows) to it.
  virtual void SetMaxClientSize(int32_t width, int32_t height) = 0;
  // The document's title, the key prefix of the window's profile entries.
  virtual std::string DocumentTitle() = 0;
  virtual int TemplateId() = 0;
  virtual CProfile* DefaultProfile() = 0;
  virtual void RebuildViewList() {}
};

// A pop-up menu as the main frame hands it to the topmost view when it
// opens, so the view may fill it with items of its own.
class IMenuPopup {
 public:
  virtual ~IMenuPopup() = default;
  // The command id of the first item; 0 when the first is no command item
  // (a sub-menu, a separator) or the pop-up is empty.
  virtual int FirstItemId() = 0;
  // Removes every item after the first.
  virtual void RemoveAfterFirst() = 0;
  // Appends a sub-menu titled `name` (ANSI text) holding `items` (ANSI
  // text, command id) in order.
  virtual void AppendSubMenu(const std::string& name,
                             const std::vector<std::pair<std::string, int>>& items) = 0;
};

class CViewBas : public ::CViewBas {
 public:
  static constexpr int kTabChar = 9;
  static constexpr int kEnterChar = 13;

  explicit CViewBas(IWindowApp& app) : m_app(app) {}

  void SetHost(IViewHost* host) { m_pHost = host; }
  void SetPane(CWndText* pane) { m_pPane = pane; }
  CWndText* Pane() const { return m_pPane; }

  // The virtual slots of the base view.
  virtual void LoadState(const std::string& prefix, CProfile& profile);
  virtual void SaveState(const std::string& prefix, CProfile& profile);
  int OnIdle(int count) override;
  virtual void RedrawHeader(int) {}
  int OnCommand(CDialogCommand&) override { return 0; }
  bool AnswerQuery(int code, std::string& text) override;
  virtual uint32_t CanDropAt(int32_t x, int32_t y);
  virtual void DropAt(int32_t x, int32_t y, const CDropData& item);
  bool CanCut() override;
  virtual void Cut();
  bool CanCopy() override;
  virtual void Copy();
  uint32_t CanPaste() override;
  virtual void Paste();
  // The Edit menu's Select All: the pane's whole text.
  virtual bool CanSelectAll();
  virtual void SelectAll();
  virtual int GetContextMenuId(int32_t, int32_t) { return m_pHost ? m_pHost->TemplateId() : 0; }
  // A pop-up opening (with its index in its parent), or with no pop-up a
  // command id of the frame's view-command range (52000-57000).
  virtual void OnFrameCommand(IMenuPopup* /*popup*/, int /*indexOrId*/) {}

  // Window messages.
  void OnNotify(int code, intptr_t lParam) override;
  void OnContextMenu(int32_t screenX, int32_t screenY);
  // A character before dispatch: true when the view consumed it.
  bool PreTranslateChar(int ch, bool shift, bool aimedAtPane);
  void OnSetFocus();
  void OnDestroy();

  // True when a view point lies in the pane; it is then converted to pane
  // client coordinates.
  bool IsPointInPane(int32_t& x, int32_t& y);
  void FitFrameToContent(int32_t width, int32_t height);

  int32_t m_nBackColour = 18;

 protected:
  IWindowApp& m_app;
  IViewHost* m_pHost = nullptr;
  CWndText* m_pPane = nullptr;
};

}  // namespace dbgwin
