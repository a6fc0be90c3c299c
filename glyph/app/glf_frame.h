// The editor's main frame: menus, keys and status bar over our own MDI
// area, one child window with a GlfView per document, the idle work of the
// application (the /Q save-and-quit, pending changes, the fixed-font
// message) and the file, print and window commands.
#pragma once

#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

#include "glyph/app/command_line.h"
#include "glyph/edit/edit_ops.h"

namespace gui {
class MdiClient;
class MdiChild;
}  // namespace gui

namespace glyph {

class GlfView;

inline constexpr char kGlfWindowTitle[] = "GLF2";
inline constexpr char kDatabaseNotFound[] = "GLF Database not found!";

class GlfFrame : public wxFrame {
 public:
  // `exit_code` outlives the frame: the /Q run leaves its result there.
  GlfFrame(GlfAppContext& app, const GlfCommandLine& line, int* exit_code);
  ~GlfFrame() override;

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
  };

  DocWindow* Active();
  bool AddDocument(std::unique_ptr<CGlfDoc> doc, const CrdViewState* state, const std::string& path);
  bool OpenPath(const std::string& path);
  bool Save(DocWindow& w, bool ask_name);
  void CloseDocument(gui::MdiChild* child);
  // Views go before their documents.
  void CloseAll();
  void Report(const std::string& text);
  void OnCommand(wxCommandEvent& event);
  void OnUpdateUi(wxUpdateUIEvent& event);
  void OnClose(wxCloseEvent& event);
  void RefreshTitles();
  std::string TitleOf(const DocWindow& w) const;

  GlfAppContext& m_app;
  GlfCommandLine m_line;
  TransferBlock m_clip;
  gui::MdiClient* m_client = nullptr;
  std::vector<std::unique_ptr<DocWindow>> m_docs;
  int m_idle_count = 0;
  bool m_fixed_message_pending = false;
  int* m_exit_code;
};

}  // namespace glyph
