// QorQnt: the windowed debugger. The same command line, settings and
// start-up as qorqnt-console, in a main frame with the debugger's windows.
#include <wx/app.h>

#include <memory>

#include "debugger/app/qorqnt_host.h"
#include "gui/toolkit_asserts.h"
#include "gui/toolkit_start.h"
#include "platform/path.h"

class QorQntApp : public wxApp {
 public:
  bool OnInit() override {
    gui::ReportToolkitAssertsOnStderr();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i].utf8_string());
    m_host = std::make_unique<qorqnt::QorQntHost>(platform::ProgramFolder() + "/QorQnt",
                                                  std::move(arguments));
    if (!m_host->Start()) {
      m_host.reset();
      return false;
    }
    return true;
  }
  // The program's texts are English and Japanese, both left to right, and
  // the toolkit's own answer (the C locale's) is the same; asking it builds
  // the toolkit's whole language table on the first window made.
  wxLayoutDirection GetLayoutDirection() const override { return wxLayout_LeftToRight; }
  int OnExit() override {
    if (m_host) m_host->Shutdown();
    m_host.reset();
    return 0;
  }

 private:
  std::unique_ptr<qorqnt::QorQntHost> m_host;
};

wxIMPLEMENT_APP_NO_MAIN(QorQntApp);

int main(int argc, char** argv) {
  gui::PrepareToolkitStart();
  return wxEntry(argc, argv);
}
