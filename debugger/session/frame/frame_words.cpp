// KD, WINdow, the clipboard words and the display switches over the frame
// logic; each part the front end lacks makes its words change nothing.
#include "debugger/session/frame/frame_words.h"

#include <chrono>
#include <thread>

#include "debugger/session/zem_app.h"
#include "debugger/command/console.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/string_table.h"
#include "debugger/command/ui_services.h"
#include "debugger/session/frame/frame_host.h"
#include "debugger/session/frame/main_frame.h"
#include "debugger/session/frame/pf_keys.h"
#include "debugger/session/frame/window_manager.h"
#include "debugger/core/settings/ini_info.h"
#include "debugger/core/settings/profile.h"
#include "platform/desktop.h"
#include "platform/env.h"

namespace {

constexpr const char* kWindowStyleFilter =
    "ZEM Window Style files (*.zws)|*.zws|All FIles (*.*)|*.*||";
constexpr const char* kIdeHandleVariable = "IdeQntWindowHandle";
// The IDE's command that pastes the clipboard into its search box.
constexpr uint64_t kIdeFindTextCommand = 49001;

// Both bounds are allowed sizes; Font also lets 0 through, outside this range.
constexpr int kFontSizeMin = 8;
constexpr int kFontSizeMax = 36;

// "ON", "OFF", "ONOFF" as the last token from `index`: 1, 0, 2; -1 for
// anything else.
int OnOffWord(CDialogCommand& command, int index) {
  if (command.Match(index, "ON") == -1) return 1;
  if (command.Match(index, "OFF") == -1) return 0;
  if (command.Match(index, "ONOFF") == -1) return 2;
  return -1;
}

// Records the error code and its parameter on the command and returns 0, so a caller can fail with
// a single return statement.
int Reject(CDialogCommand& command, int code, const std::string& param) {
  command.m_nErrorCode = code;
  command.m_strErrorParam = param;
  return 0;
}

}  // namespace

CFrameWords::CFrameWords(CZemApp& app, FrameParts parts) : m_app(app), m_parts(parts) {}

// Gives 1 when the word was accepted and 0 when it was not. Accepted does not mean that something
// changed: several words return 1 even when the host they need is absent.
int CFrameWords::Execute(FrameWord word, CDialogCommand& command) {
  switch (word) {
    case FrameWord::kKd:
      return m_parts.guide != nullptr ? m_parts.guide->Command(command) : 0;
    case FrameWord::kWindow:
      return Window(command);
    case FrameWord::kCut:
    case FrameWord::kCopy:
    case FrameWord::kPaste:
      return Clipboard(word);
    case FrameWord::kFont:
      return Font(command);
    case FrameWord::kTool:
    case FrameWord::kTool1:
    case FrameWord::kTool2:
    case FrameWord::kTool3:
      return Bars(word, command);
    case FrameWord::kStatus:
      return Status(command);
    case FrameWord::kError:
      return Error(command);
    case FrameWord::kMenuUi:
      return MenuUi(command);
    case FrameWord::kFindText:
      return FindText(command);
  }
  return 0;
}

// Sub-words are tried in turn and a window name comes last, so a name that also matches a sub-word
// is taken as the sub-word.
int CFrameWords::Window(CDialogCommand& command) {
  CWindowManager* windows = m_parts.windows;
  IMdiHost* mdi = m_parts.mdi;
  const int tokens = command.TokenCount();
  if (tokens == 1) {
    if (mdi != nullptr) mdi->ShowWindowList();
    return 1;
  }
  // Sub-words with no operand.
  for (const char* word :
       {"VGASIZE", "XGASIZE", "NEXT", "PREVIOUS", "CASCADE", "TILE", "ARRANGE"}) {
    // Match gives 0 for no match, so the next word is tried, and -1 for a match on the last token.
    // Any other result means more tokens follow, which these words do not take.
    const int r = command.Match(1, word);
    if (r == 0) continue;
    if (r != -1) return 0;
    Arrange(word);
    return 1;
  }
  if (command.Match(1, "AUTOPOPUP") != 0) {
    if (command.Match(2, "TOGGLE") == -1) {
      // Any non-zero value counts as on, so toggling always leaves exactly 0 or 1.
      m_app.m_bAutoPopup = m_app.m_bAutoPopup != 0 ? 0 : 1;
    } else if (command.Match(2, "ENABLE") == -1) {
      m_app.m_bAutoPopup = 1;
    } else if (command.Match(2, "DISABLE") == -1) {
      m_app.m_bAutoPopup = 0;
    } else {
      return 0;
    }
    return 1;
  }
  if (command.Match(1, "NEW") != 0) {
    std::string name;
    if (command.Match(2, "%S", &name) != -1 || windows == nullptr) return 0;
    // Two lookups tell two failures apart. A name neither of them knows marks token 2 as wrong;
    // one known only to FindTemplateByName fails without that mark.
    const WindowTemplate* tmpl = windows->FindWindowTemplate(name);
    // A name that is no window kind is the wrong token.
    if (tmpl == nullptr && windows->FindTemplateByName(name) == nullptr) command.SetParamError(2);
    return tmpl != nullptr && windows->OpenWindow(*tmpl) != nullptr ? 1 : 0;
  }
  if (command.Match(1, "CLOSE") != 0) {
    if (tokens == 2) {
      if (windows == nullptr) return 0;
      // Closes the topmost document that has a view. Returning at once also keeps the loop from
      // going on to other documents after a close.
      for (CDocBas* doc : windows->DocumentsTopFirst()) {
        if (doc->view == nullptr) continue;
        windows->CloseWindow(*doc);
        return 1;
      }
      return 0;
    }
    // Tested before the operand is read as a name, so ALL is not looked up as a window.
    if (command.Match(2, "ALL") == -1) {
      CloseAllWindows();
      return 1;
    }
    std::string name;
    if (command.Match(2, "%S", &name) != -1 || windows == nullptr) return 0;
    CDocBas* doc = windows->FindOpenWindow(name);
    if (doc == nullptr) {
      command.SetParamError(2);  // names no open window
      return 0;
    }
    windows->CloseWindow(*doc);
    return 1;
  }
  const bool save = command.Match(1, "SAVE") != 0;
  if (save || command.Match(1, "REStore") != 0) {
    command.m_strDefaultExt = "zws";
    command.m_strFilter = kWindowStyleFilter;
    std::string path;
    if (command.Match(2, save ? "%G" : "%F", &path) != -1) return 0;
    CProfile profile;
    if (save) {
      // Nothing is loaded from the old file. SaveLayout fills the profile and Close writes it,
      // which is why a write error shows up in Close's result.
      profile.Open(path, /*load=*/false, /*save_on_close=*/true);
      SaveLayout(profile);
      if (!profile.Close()) return Reject(command, kStrFileWriteError, path);
      return 1;
    }
    // A file that cannot be read is rejected before RestoreLayout, so the present windows stay as
    // they are.
    if (!profile.Open(path, /*load=*/true, /*save_on_close=*/false)) {
      profile.Close();
      return Reject(command, kStrFileReadError, path);
    }
    RestoreLayout(profile);
    profile.Close();
    return 1;
  }
  std::string name;
  if (command.Match(1, "%S", &name) != -1) return 0;
  // An open window is preferred: it is raised, and restored if minimised, instead of a second one
  // being opened. Only a name without an open window leads to a template.
  if (windows != nullptr) {
    if (CDocBas* doc = windows->FindOpenWindow(name)) {
      windows->Host().BringChildToTop(doc->frame, true);
      return 1;
    }
    if (const WindowTemplate* tmpl = windows->FindWindowTemplate(name)) {
      if (windows->OpenWindow(*tmpl) != nullptr) return 1;
    }
  }
  // Reached when there is no window manager, the name is unknown, or the window could not be
  // opened.
  command.SetParamError(1);
  return 0;
}

// The two size words need only the frame host, so they are handled before the test for the MDI
// client that the other words need.
void CFrameWords::Arrange(std::string_view word) {
  IMainFrameHost* host = m_parts.frame_host;
  IMdiHost* mdi = m_parts.mdi;
  if (word == "VGASIZE") {
    if (host != nullptr) host->MoveFrame(0, 0, 640, 480);
    return;
  }
  if (word == "XGASIZE") {
    // 730 high, not the 768 of such a screen.
    if (host != nullptr) host->MoveFrame(0, 0, 1024, 730);
    return;
  }
  if (mdi == nullptr) return;
  if (word == "NEXT") mdi->ActivateNextChild();
  if (word == "CASCADE") mdi->CascadeChildren();
  if (word == "TILE") mdi->TileChildrenHorizontally();
  if (word == "ARRANGE") mdi->ArrangeMinimisedChildren();
  if (word == "PREVIOUS" && m_parts.windows != nullptr) {
    // The list runs from the top down, so its last entry is the bottom window; raising it steps
    // backwards through the stack. A minimised window stays minimised because restore is false.
    const std::vector<CDocBas*> docs = m_parts.windows->DocumentsTopFirst();
    if (!docs.empty()) mdi->BringChildToTop(docs.back()->frame, false);
  }
}

// Acts on the first entry of the application's view list and fails only when that list is empty;
// what the view did with the request is not reported.
int CFrameWords::Clipboard(FrameWord word) {
  if (m_app.m_views.empty()) return 0;
  CViewBas* top = m_app.m_views.front();
  if (word == FrameWord::kCut) top->Cut();
  if (word == FrameWord::kCopy) top->Copy();
  if (word == FrameWord::kPaste) top->Paste();
  return 1;
}

int CFrameWords::Font(CDialogCommand& command) {
  uint32_t size = 0;
  if (command.Match(1, "%n", &size) == 0) return 0;
  // 0 skips the range test. Otherwise 8 and 36 pass, while 7 and 37 mark token 1 as wrong.
  if (size != 0 && (size < kFontSizeMin || size > kFontSizeMax)) {
    command.SetParamError(1);
    return 0;
  }
  IMainFrameHost* host = m_parts.frame_host;
  // Handed to SaveFontSize as its way to show a notice: it takes two string numbers, text and
  // caption, and shows nothing without a frame host.
  auto infoBox = [host](int text, int caption) {
    if (host != nullptr) {
      host->MessageBox(std::string(LoadStringText(text)), std::string(LoadStringText(caption)),
                       MessageBoxKind::kOkInformation);
    }
  };
  std::string error;
  // A failed write is only traced; the word still counts as done.
  if (m_app.m_pIniInfo &&
      !m_app.m_pIniInfo->SaveFontSize(static_cast<int>(size), infoBox, &error)) {
    ::DebugTrace(1, "FONT_SIZE not written: %s\n", error.c_str());
  }
  return 1;
}

int CFrameWords::Bars(FrameWord word, CDialogCommand& command) {
  // The operand is checked before the host, so a bad one fails even without a main frame, and a
  // good one then succeeds with no effect.
  const int mode = OnOffWord(command, 1);
  if (mode < 0) return 0;
  IMainFrameHost* host = m_parts.frame_host;
  if (host == nullptr) return 1;
  FrameBar bars[3] = {FrameBar::kTool, FrameBar::kDebug, FrameBar::kWindow};
  int first = 0;
  int last = 2;
  if (word != FrameWord::kTool) {
    // A numbered word narrows the range to one bar: kTool2 gives first = last = 1, the debug bar.
    // Plain kTool keeps 0 to 2.
    first = last = word == FrameWord::kTool1 ? 0 : word == FrameWord::kTool2 ? 1 : 2;
  }
  for (int i = first; i <= last; ++i) {
    // ONOFF inverts each bar by its own state: with the tool bar shown and the other two hidden,
    // it hides the first and shows the others.
    const bool show = mode == 2 ? !host->BarVisible(bars[i]) : mode == 1;
    host->ShowBar(bars[i], show);
  }
  return 1;
}

int CFrameWords::Status(CDialogCommand& command) {
  const int mode = OnOffWord(command, 1);
  if (mode < 0) return 0;
  IMainFrameHost* host = m_parts.frame_host;
  if (host == nullptr) return 1;
  // The status bar can only be toggled through the posted command, so ON and OFF are compared with
  // its present state first. ON with the bar already shown posts nothing; a toggle there would
  // hide it.
  const bool visible = host->BarVisible(FrameBar::kStatus);
  // The framework's command inverts the bar when it is handled.
  if (mode == 2 || (mode == 1 && !visible) || (mode == 0 && visible)) {
    host->PostFrameCommand(kFrameCommandStatusBar);
  }
  return 1;
}

int CFrameWords::Error(CDialogCommand& command) {
  static const std::pair<const char*, int> kModes[] = {
      {"POPUP", kErrorModePopup}, {"USER", kErrorModeUser}, {"BOTH", kErrorModeBoth}};
  // The first mode word that matches as the last token sets the console's error mode; with no
  // match the mode stays unchanged.
  for (const auto& [word, mode] : kModes) {
    if (command.Match(1, word) == -1) {
      TheConsole().m_nErrorMode = mode;
      return 1;
    }
  }
  return 0;
}

int CFrameWords::MenuUi(CDialogCommand& command) {
  const int mode = OnOffWord(command, 1);
  // ONOFF is refused here, so the menu state is only ever set to 0 or 1.
  if (mode < 0 || mode == 2) return 0;
  m_app.m_bMenuState = mode;
  return 1;
}

int CFrameWords::FindText(CDialogCommand& command) {
  platform::Desktop* desktop = m_parts.desktop;
  const std::optional<std::string> value = platform::GetEnv(kIdeHandleVariable);
  std::optional<platform::WindowHandle> ide;
  // A value of 32 characters or more is not parsed and counts as no IDE window.
  if (value && value->size() < 32) ide = platform::ParseWindowHandle(*value);
  // The handle comes from the environment and may name a window that is gone, hence the IsWindow
  // test. Without a usable window the word beeps but still counts as done.
  if (!ide || desktop == nullptr || !desktop->IsWindow(*ide)) {
    if (IUiServices* ui = CommandEnv().ui) ui->Beep();
    return 1;
  }
  std::string text;
  // Token 0 is the word itself; the rest are joined by single blanks, so tokens "a" and "b" give
  // "a b".
  for (int i = 1; i < command.TokenCount(); ++i) {
    if (i > 1) text += ' ';
    text += command.m_astrTokens[i];
  }
  // Without search text the clipboard is left alone and there is no wait, yet the IDE is still
  // raised and sent its command.
  if (!text.empty() && m_parts.clipboard != nullptr && m_parts.clipboard->SetText(text)) {
    // The IDE reads the clipboard when it handles the command.
    std::this_thread::sleep_for(std::chrono::milliseconds(kFindTextSettleMs));
  }
  if (m_parts.frame_host != nullptr) m_parts.frame_host->RaiseOtherWindow(*ide);
  std::string error;
  if (!desktop->PostMessage(*ide, platform::kWmCommand, kIdeFindTextCommand, 0, &error)) {
    ::DebugTrace(1, "FINDTEXT: %s\n", error.c_str());
  }
  return 1;
}

// Saves each view's state under its document's title; documents without a view are skipped.
void CFrameWords::SaveViews(CProfile& profile) {
  if (m_parts.windows == nullptr) return;
  for (CDocBas* doc : m_parts.windows->DocumentsTopFirst()) {
    if (doc->view != nullptr) doc->view->SaveState(doc->title, profile);
  }
}

void CFrameWords::SaveLayout(CProfile& profile) {
  if (m_parts.frame != nullptr) {
    m_parts.frame->SaveLayout(profile, false);
    return;
  }
  // Without a main frame a window count of 0 is stored, so the profile still states how many
  // windows it holds.
  const int32_t none = 0;
  profile.SetProfile(kKeyWindowCount, &none, sizeof none);
}

void CFrameWords::RestoreLayout(CProfile& profile) {
  // Passes false, matching SaveLayout above, where CDebuggerFrame's start-up restore passes true.
  if (m_parts.frame != nullptr) m_parts.frame->RestoreLayout(profile, false);
}

void CFrameWords::CloseAllWindows() {
  if (m_parts.windows != nullptr) m_parts.windows->CloseAllWindows();
}
