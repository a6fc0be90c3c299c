// QorQnt: the windowed debugger. The same command line, settings and start-up
// as qorqnt-console, in a main frame with the debugger's windows.
//
// Memory that runs out (a limit on the address space or data) ends QorQnt with
// the out-of-memory line on standard error and 255, the code of a failed
// start, saving nothing: a failed allocation of our own, a fatal error of the
// toolkit's base library (a thread or block it could not get) or a crash on a
// thread that takes signals while the memory is within 64 MB of the limit
// (platform/memory_exhaustion, gui::SayOutOfMemoryOnToolkitErrors).
#include <wx/app.h>

#include <memory>
#include <new>

#include "debugger/app/qorqnt_host.h"
#include "gui/toolkit_asserts.h"
#include "gui/toolkit_start.h"
#include "platform/memory_exhaustion.h"
#include "platform/path.h"

namespace {

// What the toolkit's entry returns for a start that failed (-1).
constexpr int kExitStartupFailed = 255;
constexpr char kOutOfMemory[] = "QorQnt: out of memory; the debugger stops\n";
// What the toolkit, its text and font libraries, their threads and the
// debugger's own take on top of the program as loaded, with a margin: with
// less, the start fails somewhere in them, and not always where it can be
// said (a library thread that blocks every signal).
constexpr uint64_t kRoomToStart = uint64_t{96} << 20;

// Nothing is half-written: every file the debugger keeps is replaced whole
// or not at all. Nothing is torn down either: the objects half made when
// memory ran out cannot be.
[[noreturn]] void OutOfMemory() { platform::ExitOutOfMemory(); }

}  // namespace

class QorQntApp : public wxApp {
 public:
  bool OnInit() override {
    gui::ReportToolkitAssertsOnStderr();
    try {
      std::vector<std::string> arguments = gui::ArgumentBytes(argc, argv);
      m_host = std::make_unique<qorqnt::QorQntHost>(platform::ProgramFolder() + "/QorQnt",
                                                    std::move(arguments));
      if (!m_host->Start()) {
        m_host.reset();
        return false;
      }
    } catch (const std::bad_alloc&) {
      OutOfMemory();
    }
    return true;
  }
  // The start goes on in the idle passes: memory that runs out there ends
  // the program the same way. Other exceptions take the toolkit's way.
  bool OnExceptionInMainLoop() override {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      OutOfMemory();
    }
  }
  // One the toolkit caught outside its loop (in an event of the start).
  void OnUnhandledException() override {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      OutOfMemory();
    } catch (...) {
      // What a library threw for want of memory is not always a bad_alloc.
      if (platform::NearTheMemoryLimit()) OutOfMemory();
      wxApp::OnUnhandledException();
    }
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
  // Under a memory limit the toolkit's libraries may crash or stop where
  // they fail to get memory (a thread, a mapping): said as running out of
  // memory.
  platform::SayOutOfMemoryAs(kOutOfMemory, kExitStartupFailed);
  if (!platform::RoomFor(kRoomToStart)) OutOfMemory();
  gui::SayOutOfMemoryOnToolkitErrors();
  gui::PrepareToolkitStart();
  gui::KeepArgumentBytes(argc, argv);
  const int code = wxEntry(argc, argv);
  // The toolkit could not start and did not say why: for want of memory
  // when the memory is at its limit.
  if (code != 0 && platform::NearTheMemoryLimit()) OutOfMemory();
  return code;
}
