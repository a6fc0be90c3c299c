// Scrivo's single-document frame: one editing control showing one file, the
// tool bar, the status bar with the overwrite, line and caps-lock panes, and
// the window endpoint (served by the toolkit's event loop) through which other
// programs of the user move it to a line, make it save and close it.
//
// A file is read into a new document through the control's loader interface
// and swapped in whole, so a failed read keeps the open one. C is coloured by
// the control's lexer, assembler by AssemblerColouring through the control's
// container styling, both in idle time. Commands go by their resource numbers,
// mapped to the toolkit's ids by gui::ToolkitId and gui::CommandId. The frame
// has find and replace, the recent-file list (not in IDE mode), TAB4,
// printing, print preview and print setup (scrivo_print). A close with unsaved
// changes asks Yes/No/Cancel. A file with a line longer than
// editor::kLongLineBytes is shown in a LongLineView instead of the control
// (which lays out whole lines): there colouring, find and replace and
// printing are greyed, and the rest works as on the control.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/stc/stc.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/core/disk_stamp.h"
#include "editor/core/document_save.h"
#include "editor/core/editor_settings.h"
#include "editor/core/source_language.h"
#include "editor/core/text_file.h"
#include "gui/wx_event_loop.h"
#include "platform/desktop.h"
#include "platform/user_store.h"

class wxFindReplaceDialog;
class wxFindDialogEvent;
class wxFindReplaceData;
class wxPageSetupDialogData;

namespace scrivo {

class LongLineView;

struct StartOptions {
  editor::CommandLine command;
  int code_page = 0;
};

class ScrivoFrame : public wxFrame, private editor::ISaveHost {
 public:
  explicit ScrivoFrame(const StartOptions& options);
  ~ScrivoFrame() override;

  // Registers the window endpoint; false with `error` when it cannot be.
  bool Connect(const std::string& runtime_folder, std::string* error);
  // Opens a file (the document is replaced); false after telling the user.
  bool OpenFile(const std::string& path);
  void NewDocument();
  // The first view's update: tab stops and the command line's line.
  void InitialUpdate(int line);
  // 0-based; nothing outside the text.
  void GotoLine(int line);
  // The Save command; `interactive` false defers any question to the user
  // until the caller has returned.
  bool Save(bool interactive = true);
  bool SaveAs() override;

  wxStyledTextCtrl* Control() const { return m_pView; }
  // The view on show: the control, or the long-line view.
  wxWindow* ShownView() const;
  const std::string& Path() const { return m_strPath; }
  bool Tab4() const { return m_bTab4; }

 private:
  void BuildBars();
  void ApplyStyle();
  void ApplyDocumentSettings();
  void SetLanguage(editor::SourceLanguage language);
  void SetTabStops();
  void UpdateTitle();
  void UpdatePanes();
  // The panes, or the clipboard's text, taken in after the current event.
  void SchedulePanes();
  void ScheduleClipboardCheck();
  void PasteClipboard();
  void UpdateRecentMenu();
  bool WriteTo(const std::string& path, bool interactive);
  // What a save asks of the window (editor::RunSave).
  bool ConfirmOverwrite() override { return ConfirmOverwriteOutsideChange(); }
  bool WriteDocument(bool interactive) override { return WriteTo(m_strPath, interactive); }
  void Notice(editor::SaveNotice notice, const std::string& path,
              const std::string& error) override;
  void Later(std::function<void()> step) override { CallAfter(std::move(step)); }
  bool LoadInto(const std::string& path);
  // A file with an overlong line, into the long-line view.
  bool LoadLongInto(const std::string& path);
  // The file as the document's, after either load.
  void TookFile(const std::string& path, const editor::LoadedFile& file);
  // Back to the control, the long-line view and its text gone.
  void DropLongView();
  bool Modified() const;
  int LineCount() const;
  // Another program changed the file: offered for reloading when the window
  // is activated; a save asks before it overwrites that change.
  void CheckDiskOnActivate();
  bool ConfirmOverwriteOutsideChange();
  void KnowDisk() override { m_disk = m_diskAsked = editor::StampOf(m_strPath); }
  // Asks to save a modified document; false when the user keeps it open.
  bool ConfirmDiscard();
  int64_t OnOrder(const platform::WindowMessage& message);
  // A box with an OK button and the icon of `icon` (a gui::kMbIcon... kind).
  void Message(const std::string& text, long icon);
  wxString DocumentName() const;
  void Print();
  void PrintPreview();
  void PrintSetup();
  // The paper and printer chosen last, kept while the program runs.
  wxPageSetupDialogData& PrintSettings();

  void OnCommand(wxCommandEvent& event);
  void OnUpdateUi(wxUpdateUIEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnStcUpdate(wxStyledTextEvent& event);
  void OnStyleNeeded(wxStyledTextEvent& event);
  void OnFind(wxFindDialogEvent& event);
  // The caret blinks again after a key or a click, and stays shown once
  // the desktop's blink time has passed without one: each blink repaints
  // the caret's line, and a line of megabytes costs a core while it blinks.
  void WakeCaret();

  StartOptions m_options;
  wxStyledTextCtrl* m_pView = nullptr;
  LongLineView* m_pLong = nullptr;  // while it shows the file
  std::string m_strPath;
  bool m_bTab4 = false;
  bool m_bExact = true;
  int64_t m_firstBadOffset = -1;  // of the text as read, when not exact
  editor::DiskStamp m_disk;       // as read or last saved
  editor::DiskStamp m_diskAsked;  // the change last offered for reloading
  bool m_bAsking = false;
  bool m_bViewReady = false;
  bool m_bPanesPending = false;
  bool m_bClipboardPending = false;
  bool m_bClipboardText = false;  // the clipboard holds text to paste
  editor::SourceLanguage m_language = editor::SourceLanguage::kPlain;
  std::string m_styles;               // of the lines being coloured
  std::vector<uint8_t> m_lineEnds;    // and whether a comment stays open
  editor::TabExtensions m_tabs;
  platform::UserStore m_store;
  platform::RecentFileList m_recent;
  wxMenu* m_pFileMenu = nullptr;

  gui::WxEventLoop m_loop;
  std::unique_ptr<platform::Desktop> m_desktop;
  std::unique_ptr<platform::WindowEndpoint> m_endpoint;
  uint32_t m_nCursorLineMessage = 0;

  wxTimer m_caretRest;        // ends the caret's blinking
  bool m_bCaretResting = false;

  wxFindReplaceDialog* m_pFind = nullptr;
  std::unique_ptr<wxFindReplaceData> m_findData;
  std::unique_ptr<wxPageSetupDialogData> m_printSettings;
};

}  // namespace scrivo
