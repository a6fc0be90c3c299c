// The launcher's application object: start-up (its folder, the INI file and
// the arguments), the interface libraries under its folder, the loader
// dialog, and the start of the debugger with the choice written into the
// INI file.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/adapter_interface.h"
#include "launcher/loader_trace.h"
#include "launcher/loader_ui.h"

namespace launcher {

inline constexpr size_t kMaxInterfaces = 16;

// What the dialog chose, as the launch needs it after the libraries are gone.
struct LaunchChoice {
  bool emulation = true;
  int deviceIndex = -1;
  std::string libraryPath;  // of the chosen interface library
  std::string zcbId;
  std::string zldPath;
  std::string debuggerName;
};

class CZem71App {
 public:
  explicit CZem71App(LoaderUi& ui);
  ~CZem71App();

  // The whole run, for the launcher's program file `program_file` (its
  // folder is the launcher's own) and the arguments after the program name.
  void Run(const std::string& program_file, const std::vector<std::string>& args);

  // The steps of Run, in start-up order.
  void SetOwnFolder(const std::string& program_file);
  void ReadIni();
  bool ParseArguments(const std::vector<std::string>& args);
  bool FindInterfaceLibraries();
  void FreeInterfaceLibraries();
  // Writes the choice into the INI file, starts the debugger and waits for
  // it. Returns the debugger's exit code, nullopt when it did not run.
  std::optional<int> LaunchDebugger(const LaunchChoice& choice);

  // The error dialog with a string-table message formatted with `argument`.
  int ShowLoaderError(ErrorKind kind, int message_id, const std::string& argument = {});

  // True while Shift, Ctrl and Alt are all held down; a front end sets it.
  std::function<bool()> modifierState = [] { return false; };

  LoaderUi& Ui() { return ui_; }
  const LoaderTrace& Trace() const { return trace_; }
  // Loaded libraries, in table order; tests may add scripted ones.
  std::vector<std::unique_ptr<AdapterInterface>>& Interfaces() { return interfaces_; }

  std::string m_strMyDirectory;  // with a trailing '/'
  std::string m_strHelpPath;
  std::string m_strIniPath;
  std::string m_strZldRoot;      // with a trailing '/'
  std::vector<std::string> m_saArguments;  // passed on to the debugger unchanged
  std::string m_strLastChip;
  int m_nLastInterface = 0;
  std::string m_strCpuName;
  bool m_bEmulation = false;

 private:
  LoaderUi& ui_;
  LoaderTrace trace_;
  std::vector<std::unique_ptr<AdapterInterface>> interfaces_;
};

// True for a name that stands for one file in one folder: not empty, no
// separator, not "." or "..".
bool IsPlainName(const std::string& name);

}  // namespace launcher
