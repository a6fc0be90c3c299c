// What the command families reach besides the command language itself: the
// target I/O object, the event broadcast, the batch stack's waits and the
// main window's status bar. The application fills one context at start-up;
// tests fill it with fakes. An empty hook does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CIo;
class CProfile;
struct ChipTables;
class IFrameWords;
class IoHost;

// What the families ask of the loaded program's symbols and source lines
// (the program object answers; without a program every question fails).
// Source lines are zero-based; files are indexes into the program's source
// list.
class IProgramLines {
 public:
  virtual ~IProgramLines() = default;
  // The name of the code symbol whose value is `address`.
  virtual bool CodeSymbolAt(uint32_t address, std::string& name) = 0;
  // The source file and line that `address` belongs to.
  virtual bool SourceLineOf(uint32_t address, int& file, uint32_t& line) = 0;
  // The first address of a line of a file.
  virtual bool LineFirstAddress(int file, uint32_t line, uint32_t& address) = 0;
  // A file's name without its folders, in upper case.
  virtual std::string SourceFileName(int file) = 0;
  // The first file whose upper-case name equals `name`, ignoring case; -1.
  virtual int FindSourceFile(const std::string& name) = 0;
  // The value of the first code symbol called exactly `name` whose address
  // belongs to `file`.
  virtual bool FindCodeSymbolInFile(const std::string& name, int file, uint32_t& address) = 0;
};

// The batch stack as the batch words drive it (the wait kinds are the batch
// stack's: 0 time, 1 key, 2 key or time, 3 stopped, 4 trace end, 5 stopped
// or time).
class IBatchControl {
 public:
  virtual ~IBatchControl() = default;
  // Starts `file` with the argument tokens, inside the current level when
  // `nest`, else in its place. False when the stack was full: every level
  // has ended and nothing started.
  virtual bool Push(bool nest, const std::string& file, const std::vector<std::string>& tokens) = 0;
  virtual void Pop() = 0;
  virtual int PopAll() = 0;  // 1 when a level was running
  virtual bool StartWait(int kind, uint32_t timeoutMs) = 0;
  // Both set the key-wait flag; the second ends with the time-out too.
  virtual bool WaitForKey() = 0;
  virtual bool WaitForKeyOrTime(uint32_t timeoutMs) = 0;
};

struct FamilyContext {
  CIo* io = nullptr;
  IoHost* host = nullptr;  // the broadcast to the windows
  const ChipTables* chips = nullptr;  // the SFR names; the process-wide tables when empty
  IProgramLines* program = nullptr;   // symbols and source lines of the loaded program
  bool option_o = false;              // the debugger's option O
  // Pane 0 of the main window's status bar.
  std::function<void(const std::string& text)> status_text;
  // The value text of a C variable by name, with the code address that gives
  // its scope when `scope_given`; false when the variable is unknown.
  std::function<bool(const std::string& name, bool scope_given, uint32_t scope,
                     std::string& value)>
      variable_value;
  // The output port: written at once, then rewritten every 50 ms with `step`
  // added each time.
  std::function<void(uint8_t value, uint8_t step)> set_output_port;

  // ---- The debugger's own words
  IBatchControl* batch = nullptr;
  // KD and the words of the frame, its windows, bars and clipboard; not
  // taken without it.
  IFrameWords* frame_words = nullptr;
  CProfile* default_profile = nullptr;
  // A framework command posted to the main window (help, about).
  std::function<void(int id)> post_frame_command;
  // Closes the main window; `quiet` skips its confirmation.
  std::function<void(bool quiet)> close_main_window;
  // Starts a program from an argument vector; false when it cannot start.
  std::function<bool(const std::vector<std::string>& argv)> start_program;
  // Runs the command shell of "!" alone in the host's own way; false when
  // the host has none.
  std::function<bool(const std::string& shell)> run_command_shell;
  // Status files: the windows, the frame layout (without its placement) and
  // the program data write into or read from a profile.
  std::function<void(CProfile& profile)> save_views;
  std::function<void(CProfile& profile)> save_layout;
  std::function<void(CProfile& profile)> save_program_data;
  std::function<void()> close_all_windows;
  std::function<void(CProfile& profile)> load_program_data;
  std::function<void(CProfile& profile)> restore_layout;
};
