// The editor's main frame: menus, keys, tool bar and status bar over our own
// MDI area, one child window with a GlfView per document, the idle work of
// the application (the /Q save-and-quit, pending changes, the fixed-font
// message), the file, colour, print, help and window commands, and the
// window placement and bar state kept in the user's profile.
#pragma once

#include <wx/cmndata.h>
#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

#include "glyph/app/command_line.h"
#include "glyph/edit/edit_ops.h"
#include "gui/manual_viewer.h"
#include "platform/user_store.h"

class wxMenu;
class wxMenuItem;
class wxMenuEvent;
class wxPreviewFrame;

namespace gui {
class MdiClient;
class MdiChild;
}  // namespace gui

namespace glyph {

class GlfView;
class GlfToolBar;

inline constexpr char kGlfWindowTitle[] = "GLF2";
inline constexpr char kDatabaseNotFound[] = "GLF Database not found!";
// With /Q, when /TD names no chip of the database.
inline constexpr char kQuitNeedsAChip[] = "No chip for the new file: /TD names no chip of the database.";
inline constexpr char kUserStoreName[] = "Glf2";

class GlfFrame : public wxFrame {
 public:
  // `exit_code` outlives the frame: the /Q run leaves its result there.
  GlfFrame(GlfAppContext& app, const GlfCommandLine& line, int* exit_code);
  ~GlfFrame() override;

  // Places the window (VGA, the stored placement or 640 x 480 at the
  // corner) and shows it; with /Q it stays hidden.
  void PlaceAndShow();
  // Opens the command line's documents (or a new one); false when none opened.
  bool OpenStartDocuments();
  // The /Q run: every idle call counts; at the hundredth the active document
  // is saved and the program ends. Returns whether more idle calls are needed.
  bool Idle();

 private:
  struct DocWindow {
    std::unique_ptr<CGlfDoc> doc;
    GlfView* view = nullptr;
    gui::MdiChild* child = nullptr;
    std::string path;
    // An open print preview draws from the document, so it goes with it.
    wxPreviewFrame* preview = nullptr;
  };

  DocWindow* Active();
  bool AddDocument(std::unique_ptr<CGlfDoc> doc, const CrdViewState* state, const std::string& path);
  bool OpenPath(const std::string& path);
  bool Save(DocWindow& w, bool ask_name);
  void CloseDocument(gui::MdiChild* child);
  // A modified document is saved or dropped as the user answers; false when
  // the user cancels or the save fails, and the document stays open.
  bool ConfirmDiscard(DocWindow& w);
  // Views go before their documents.
  void CloseAll();
  void Report(const std::string& text);
  void OpenManual(const std::string& path);
  void OnCommand(wxCommandEvent& event);
  bool DocumentCommand(int id, DocWindow& w);
  void QueryCommand(int id, bool& enabled, bool& checked);
  void OnUpdateUi(wxUpdateUIEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnMenuOpen(wxMenuEvent& event);
  void OnClose(wxCloseEvent& event);
  void RefreshTitles();
  std::string TitleOf(const DocWindow& w) const;
  void FillVariableMenus();
  void EditPaletteEntry(DocWindow& w, int bits, int entry);
  void FileProperty(DocWindow& w);
  void LoadColours(DocWindow& w);
  void SaveColours(DocWindow& w);
  void ColoursFromBitmap(DocWindow& w);
  void PrintPreview(DocWindow& w);
  void ShowBar(wxWindow* bar, bool show);
  void SavePlacement();
  void LoadBarState();
  void SaveBarState();
  // The recent files (none under /IDE): remembered on open and save.
  void RememberFile(const std::string& path);
  void UpdateRecentMenu();

  GlfAppContext& m_app;
  gui::ManualViewer m_manual{[this](const std::string& text) { Report(text); }};
  GlfCommandLine m_line;
  TransferBlock m_clip;
  gui::MdiClient* m_client = nullptr;
  GlfToolBar* m_tools = nullptr;
  wxMenu* m_file_menu = nullptr;
  wxMenuItem* m_mru_separator = nullptr;
  platform::RecentFileList m_recent{4};
  wxMenu* m_left_menu = nullptr;
  wxMenu* m_right_menu = nullptr;
  wxMenu* m_config_menu = nullptr;
  wxMenu* m_mode_menu = nullptr;
  std::vector<std::unique_ptr<DocWindow>> m_docs;
  wxPrintDialogData m_print;
  wxRect m_normal{0, 0, 640, 480};
  int m_idle_count = 0;
  bool m_fixed_message_pending = false;
  int* m_exit_code;
};

}  // namespace glyph
