// The IDE's main window: the project tree on the left, the search pane on the
// upper right and the build console on the lower right, the menus, tool bar
// and accelerators, and the window endpoint (class kIdeWindowClass) through
// which the suite's programs reach the IDE. Its handle is in every child's
// environment as kIdeHandleVariable; the debugger's FINDTEXT posts command
// 49001 there, which pastes the clipboard's text into the search box. The
// frame owns the project, the build console and the steering of the programs
// it starts.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gui/wx_event_loop.h"
#include "ide/app/console_view.h"
#include "ide/core/build_console.h"
#include "ide/core/chip_db.h"
#include "ide/core/ide_commands.h"
#include "ide/core/ide_settings.h"
#include "ide/core/program_steering.h"
#include "ide/core/project.h"
#include "ide/core/project_search.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "platform/user_store.h"
#include "platform/window_endpoint.h"

class wxTreeCtrl;
class wxTreeEvent;
class wxTextCtrl;
class wxComboBox;
class wxCheckBox;
class wxSplitterWindow;
class wxPanel;

namespace ide {
struct NewProjectForm;
}

namespace ideapp {

class SearchResults;

inline constexpr const char* kIdeWindowClass = "KiwanVavZemIdeClassNotParent";
inline constexpr const char* kIdeHandleVariable = "IdeQntWindowHandle";

struct StartOptions {
  std::string program_path;  // the IDE program's file
  ide::IdeCommandLine command;
};

class IdeFrame : public wxFrame {
 public:
  explicit IdeFrame(const StartOptions& options);
  ~IdeFrame() override;

  // Settings, chip database, chip headers, window endpoint and the
  // children's environment; false (after the message) ends the program.
  bool Start();
  // Opens a project file as Open Project does; false with the message.
  bool OpenProjectFile(const std::string& path) { return commands_ && commands_->OpenProjectFile(path); }
  // Restores the saved placement; false when there was none.
  bool RestorePlacement();
  // One command of the menus, the tool bar or another program.
  void RunCommand(int id);

  // What the tests look at.
  std::string ConsoleText() const;
  std::string SearchBoxText() const;
  void SetSearchBoxText(const std::string& text);
  std::string SearchResultsText() const;
  std::vector<std::string> TreeTexts() const;  // "+" marks an expanded row
  bool ConsoleRunning() const { return console_ && console_->Running(); }
  ide::CIdeDoc& Doc() { return *doc_; }
  const ide::ChipList& Chips() const { return chips_; }
  platform::Desktop* DesktopOf() { return desktop_.get(); }
  platform::WindowHandle Handle() const { return endpoint_ ? endpoint_->Handle() : 0; }
  // The console line at a character index runs the double click's jump.
  void ConsoleDoubleClick(long line);
  void SearchDoubleClick(long line);
  // Files dropped at a point of the project tree.
  void DropFiles(int x, int y, const std::vector<std::string>& files);
  // The text the console control shows.
  std::string ConsoleViewText() const;
  // Selects the tree row with this text (first match).
  bool SelectTreeText(const std::string& text);
  // Counts of coloured console lines after the last run (blue, red).
  std::pair<int, int> ColouredLines() const { return view_ ? view_->Coloured() : std::pair<int, int>{0, 0}; }

 protected:
  // Dialog hooks: the tests replace the modal dialogs.
  virtual bool AskNewProject(ide::NewProjectForm& form);
  virtual int Ask(const std::string& text, bool with_cancel);  // wxYES, wxNO, wxCANCEL
  virtual void Message(const std::string& text);
  virtual void Inform(const std::string& text);

 private:
  void BuildWindows();
  void BuildSearchPane(wxWindow* parent);
  void BuildConsolePane(wxWindow* parent);
  void OnCommandEvent(wxCommandEvent& event);
  void OnUpdateUi(wxUpdateUIEvent& event);
  bool Enabled(int id) const;
  std::optional<bool> Checked(int id) const;
  void OnClose(wxCloseEvent& event);
  void OnIdle(wxIdleEvent& event);
  void ShowLockKeys();
  void OnTick(wxTimerEvent& event);
  int64_t OnWindowMessage(const platform::WindowMessage& message);

  // The project and its views.
  void OnHint(uint32_t hint);
  void RebuildTree(uint32_t hint);
  uint32_t SelectedKey() const;
  void UpdateTitle();
  void OnTreeMenu(wxTreeEvent& event);
  void OnTreeBeginDrag(wxTreeEvent& event);
  void OnTreeEndDrag(wxTreeEvent& event);

  // Build console.
  // Brings the console's window nearer the console's text, within a budget.
  void RefreshConsole();
  // Starts the work timer while the console's window or a search is behind.
  void KeepWorking();
  void OnConsoleResult(ide::ConsoleOutcome outcome, int command);
  // The status bar's text, also when a menu's or a tool's help holds it.
  void ShowStatus(const std::string& text);

  // Search pane.
  void OnSearch();
  void PasteSearchText();
  void StepSearch();

  // The commands (ide/core) and what they ask of the frame.
  class CommandUi;
  void MakeCommands();

  // The recent projects of the File menu, kept in the INI file.
  void RememberProject(const std::string& path);
  void ShowRecentProjects();
  void OpenRecentProject(size_t index);
  std::vector<std::string> ChildEnv() const;
  void MakeSteering();
  void SavePlacement();

  StartOptions options_;
  platform::RecentFileList recent_{4};
  wxMenuItem* recent_separator_ = nullptr;
  ide::IdeSettings settings_;
  ide::ChipList chips_;
  std::unique_ptr<ide::CIdeDoc> doc_;
  std::unique_ptr<ide::BuildConsole> console_;
  std::unique_ptr<ide::BuildOutputPatterns> patterns_;
  std::unique_ptr<ide::ProgramSteering> steering_;
  ide::ProjectSearch search_;
  std::unique_ptr<ide::BatchIdle> batch_;
  std::unique_ptr<ide::IdeUi> ui_;
  std::unique_ptr<ide::IdeCommands> commands_;
  int idle_count_ = 0;
  std::string title_;

  gui::WxEventLoop loop_;
  std::unique_ptr<platform::Desktop> desktop_;
  std::unique_ptr<platform::WindowEndpoint> endpoint_;

  wxSplitterWindow* outer_ = nullptr;
  wxSplitterWindow* inner_ = nullptr;
  wxTreeCtrl* tree_ = nullptr;
  wxComboBox* combo_ = nullptr;
  wxCheckBox* nocase_ = nullptr;
  SearchResults* results_ = nullptr;
  wxTextCtrl* console_view_ = nullptr;
  wxTimer tick_;
  wxTimer work_tick_;  // runs while the console's window or a search is behind
  wxTimer settle_timer_;  // ends the settling of a restored placement
  std::atomic<bool> text_pending_{false};
  std::unique_ptr<ConsoleView> view_;
  bool console_behind_ = false;  // the window lacks some of the console's text
  size_t shown_results_ = 0;
  uint32_t drag_key_ = 0;
  bool dragging_ = false;
  wxRect normal_rect_{0, 0, 980, 700};
  // The restored placement the frame takes once it is on the screen: a
  // window manager places a frame itself when it is mapped, whatever
  // position it asked for before.
  std::optional<wxRect> restored_place_;
  bool restore_maximised_ = false;
  std::optional<wxSize> settling_size_;  // the size it is waiting for
  void ApplyRestoredPlace();
  void EndSettling();
  bool started_ = false;
  bool closing_ = false;
};

}  // namespace ideapp
