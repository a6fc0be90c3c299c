// Scrivo with a second window endpoint for its tests under Xvfb: the tests
// read the editing control's own state through it (caret line, first
// visible line, modified flag, tab width, read-only) and type through the
// control's commands. The delivered program has no such endpoint.
#include <wx/stc/stc.h>

#include <memory>
#include <string>

#include "editor/app/scrivo_app.h"
#include "editor/app/scrivo_frame.h"
#include "gui/wx_event_loop.h"
#include "platform/desktop.h"
#include "platform/user_folders.h"

class ProbeApp : public scrivo::ScrivoApp {
 protected:
  void OnFrameReady(scrivo::ScrivoFrame& frame) override {
    m_frame = &frame;
    frame.Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
      if (e.GetEventObject() == m_frame) {
        m_endpoint.reset();
        m_frame = nullptr;
      }
      e.Skip();
    });
    m_desktop = std::make_unique<platform::Desktop>(platform::RuntimeFolder());
    m_endpoint = m_desktop->CreateEndpoint(
        "ScrivoProbeClass", "probe", m_loop,
        [this](const platform::WindowMessage& m) -> int64_t {
          if (!m.has_copy_data || !m_frame) return -1;
          return Probe(m.copy_data);
        });
  }

 private:
  int64_t Probe(const std::string& what) {
    wxStyledTextCtrl* v = m_frame->Control();
    if (what == "line") return v->GetCurrentLine() + 1;
    if (what == "first") return v->GetFirstVisibleLine();
    if (what == "onscreen") return v->LinesOnScreen();
    if (what == "lines") return v->GetLineCount();
    if (what == "modified") return v->GetModify() ? 1 : 0;
    if (what == "tab") return v->GetTabWidth();
    if (what == "readonly") return v->GetReadOnly() ? 1 : 0;
    if (what == "lexer") return v->GetLexer();
    if (what == "newline") return v->NewLine(), 1;
    if (what.rfind("insert ", 0) == 0) {
      const std::string text = what.substr(7);
      v->AddTextRaw(text.data(), static_cast<int>(text.size()));
      return 1;
    }
    return -1;
  }

  scrivo::ScrivoFrame* m_frame = nullptr;
  gui::WxEventLoop m_loop;
  std::unique_ptr<platform::Desktop> m_desktop;
  std::unique_ptr<platform::WindowEndpoint> m_endpoint;
};

wxIMPLEMENT_APP(ProbeApp);
