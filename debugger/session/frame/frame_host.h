// What the debugger's frame logic asks of the window layer. The GUI front
// end implements these over its own MDI client, bars and dialogs; the
// console front end and the tests give fakes or do-nothing forms. The logic
// never sees a toolkit type: frames are opaque handles, views are CViewBas.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "debugger/session/window_system.h"
#include "debugger/session/frame/placement.h"
#include "platform/window_message.h"

class CViewBas;
struct PfKeyTable;
struct WindowTemplate;

// A child frame the MDI client made, with the view inside it.
struct OpenedChild {
  FrameHandle frame = nullptr;  // null: the frame could not be made
  CViewBas* view = nullptr;     // may be null for a kind without a view yet
};

// The MDI client: the debugger windows inside the main frame.
class IMdiHost {
 public:
  virtual ~IMdiHost() = default;
  // A new child frame of the template's kind around a new view: shown, on
  // top and active. A form kind (CWindowTemplate::IsForm) is centred on the
  // main window and has no minimise and maximise boxes.
  virtual OpenedChild OpenChildFrame(const WindowTemplate& tmpl) = 0;
  // Destroys a child frame and its view. Whatever destroys a child frame
  // (this call, its close box, the main frame going), the host first calls
  // CWindowManager::OnChildFrameClosing with the view still alive.
  virtual void DestroyChildFrame(FrameHandle frame) = 0;
  // The child frames in Z order, topmost (most recently active) first.
  virtual std::vector<FrameHandle> ChildFramesTopFirst() = 0;
  virtual void SetChildTitle(FrameHandle frame, const std::string& title) = 0;
  // Activates the frame and raises it; restores it first when it is
  // minimised and `restore` is set.
  virtual void BringChildToTop(FrameHandle frame, bool restore) = 0;
  // The frame's placement relative to the MDI client.
  virtual bool GetChildPlacement(FrameHandle frame, WindowPlacement& placement) = 0;
  virtual void SetChildPlacement(FrameHandle frame, const WindowPlacement& placement) = 0;
  virtual void ActivateNextChild() = 0;
  virtual void CascadeChildren() = 0;
  virtual void TileChildrenHorizontally() = 0;
  // Lines up the minimised child frames.
  virtual void ArrangeMinimisedChildren() = 0;
  // The window-selection dialog of the window list.
  virtual void ShowWindowList() = 0;
};

// The main frame's bars, in the order of the menu check marks.
enum class FrameBar : int {
  kTool = 0,     // bar 1060
  kDebug = 1,    // bar 1061
  kWindow = 2,   // bar 1062
  kPfGuide = 3,  // bar 1260
  kStatus = 4,   // the status bar (0xE801)
};
inline constexpr int kFrameBarCount = 5;

enum class MessageBoxKind {
  kOkExclamation,     // a notice: only OK
  kOkCancelQuestion,  // a question: OK and Cancel
  kOkInformation,     // a notice: only OK
};

// The framework's status-bar command: inverts the status bar's visibility.
inline constexpr int kFrameCommandStatusBar = 0xE801;

// The main frame itself.
class IMainFrameHost {
 public:
  virtual ~IMainFrameHost() = default;
  // The frame's placement on the screen.
  virtual bool GetFramePlacement(WindowPlacement& placement) = 0;
  virtual void SetFramePlacement(const WindowPlacement& placement) = 0;
  virtual ScreenArea Screen() = 0;
  // Moves and sizes the frame (outer rectangle) and repaints it.
  virtual void MoveFrame(int32_t x, int32_t y, int32_t width, int32_t height) = 0;

  virtual bool BarVisible(FrameBar bar) = 0;
  // Shows or hides a bar at once.
  virtual void ShowBar(FrameBar bar, bool show) = 0;
  // The bars' visibility and docking, kept in the per-user store under
  // `section`; loading a section that is missing changes nothing.
  virtual void SaveBarState(const std::string& section) = 0;
  virtual void LoadBarState(const std::string& section) = 0;

  // Posts a framework command to the frame (help ids, the status-bar
  // toggle kFrameCommandStatusBar); it runs after the current command.
  virtual void PostFrameCommand(int id) = 0;
  // Posts a close to the frame: CMainFrame::OnClose runs from the event
  // loop, not inside the command that asked.
  virtual void PostClose() = 0;
  // A modal message box owned by the frame; true when it ended with OK.
  virtual bool MessageBox(const std::string& text, const std::string& caption,
                          MessageBoxKind kind) = 0;
  // The framework's own close at the end of the closing sequence: the
  // child frames and the frame are destroyed and the program ends.
  virtual void DestroyMainFrame() = 0;
  // Restores another program's top-level window, brings it to the front
  // and repaints it; false when the window system refused.
  virtual bool RaiseOtherWindow(platform::WindowHandle window) = 0;
};

// The shift keys as they are held at the moment of asking.
struct HeldModifiers {
  bool shift = false;
  bool ctrl = false;
};

// The function-key guide bar and its property sheet.
class IGuideBarHost {
 public:
  virtual ~IGuideBarHost() = default;
  // The ten buttons' labels (an empty label already shows as five blanks);
  // the host recomputes the button sizes after it set them.
  virtual void SetGuideLabels(const std::array<std::string, 10>& labels) = 0;
  virtual HeldModifiers Modifiers() = 0;
  // The property sheet on a copy of the table; true when it ended with OK,
  // the fields then copied back into `table` as typed.
  virtual bool ShowPfKeySheet(PfKeyTable& table) = 0;
};

// The system clipboard, as text.
class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // Empties the clipboard and puts the text on it; false when it cannot be
  // opened (the clipboard is then as it was).
  virtual bool SetText(const std::string& text) = 0;
  virtual std::optional<std::string> GetText() = 0;
};
