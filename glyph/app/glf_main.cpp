// Glf2, the character-ROM editor: the chip database beside the program (or
// below the tool folder), the command line, the main frame and its idle work.
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/image.h>

#include <cstdio>

#include "glyph/app/command_line.h"
#include "glyph/app/glf_dialogs.h"
#include "glyph/app/glf_frame.h"
#include "glyph/chipdb/zcd_script.h"
#include "gui/common_dialogs.h"
#include "gui/toolkit_asserts.h"
#include "gui/toolkit_start.h"
#include "platform/path.h"

class Glf2App : public wxApp {
 public:
  bool OnInit() override {
    gui::ReportToolkitAssertsOnStderr();
    // Bitmaps go through the clipboard as PNG and other programs' images.
    wxInitAllImageHandlers();
    const std::vector<std::string> args = gui::ArgumentBytes(argc, argv);
    // With /Q nobody is there to answer a box: messages go to standard
    // error, and a chip database that needed one fails the run.
    const bool quick = glyph::HasQuickFlag(args);
    bool database_reported = false;
    auto message = [quick, &database_reported](const std::string& text) {
      if (quick) {
        std::fprintf(stderr, "%s\n", text.c_str());
        database_reported = true;
        return;
      }
      gui::ShowMessageBox(nullptr, text, glyph::kGlfWindowTitle, gui::kMbOk | gui::kMbIconExclamation);
    };
    chipdb::ZcdOptions options;
    options.messages = message;
    if (!chipdb::LocateChipDb(m_db, platform::ProgramFolder(), options)) {
      std::fprintf(stderr, "%s\n", glyph::kDatabaseNotFound);
      if (!quick)
        gui::ShowMessageBox(nullptr, glyph::kDatabaseNotFound, glyph::kGlfWindowTitle,
                            gui::kMbOk | gui::kMbIconError);
      m_exit_code = 1;
      return false;
    }
    if (database_reported) {
      m_exit_code = 1;
      return false;
    }
    glyph::GlfCommandLine line = glyph::ParseGlfCommandLine(args, m_db);
    m_context.db = &m_db;
    m_context.command_line_chip = line.chip;
    m_context.quick = line.quick;
    m_context.ide = line.ide;
    m_context.edit_fixed_fonts = line.edit_fixed_fonts;
    // Messages belong to the frame once it is there.
    m_context.message = [this, quick](const std::string& text) {
      if (quick) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
      }
      gui::ShowMessageBox(m_frame, text, glyph::kGlfWindowTitle, gui::kMbOk | gui::kMbIconExclamation);
    };
    m_context.chip_dialog = [this, quick]() -> std::optional<glyph::ChipChoice> {
      // With /Q there is nobody to choose a chip that /TD did not name.
      if (quick) {
        std::fprintf(stderr, "%s\n", glyph::kQuitNeedsAChip);
        return std::nullopt;
      }
      return glyph::RunChipDialog(m_frame, m_db, glyph::ChipDialogSetup{});
    };
    m_frame = new glyph::GlfFrame(m_context, line, &m_exit_code);
    // With /Q no window is shown at all.
    m_frame->PlaceAndShow();
    if (!m_frame->OpenStartDocuments() && line.quick) {
      m_exit_code = 1;
      m_frame->Destroy();
      m_frame = nullptr;
      return false;
    }
    m_frame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
      if (event.GetEventObject() == m_frame) m_frame = nullptr;
      event.Skip();
    });
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
      if (m_frame && m_frame->Idle()) event.RequestMore();
      event.Skip();
    });
    SetExitOnFrameDelete(true);
    return true;
  }
  int OnExit() override {
    // The clipboard's content outlives the program where a manager keeps it.
    if (wxTheClipboard->Open()) {
      wxTheClipboard->Flush();
      wxTheClipboard->Close();
    }
    return m_exit_code;
  }
  int OnRun() override {
    int code = wxApp::OnRun();
    return code != 0 ? code : m_exit_code;
  }

 private:
  chipdb::CChipDatabase m_db;
  glyph::GlfAppContext m_context;
  glyph::GlfFrame* m_frame = nullptr;
  int m_exit_code = 0;
};

QENTRA_IMPLEMENT_APP(Glf2App)
