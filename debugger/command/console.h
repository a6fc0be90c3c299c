// The debugger's console: command results go to the USER window's output
// pane when one is the console target, otherwise into a bounded buffer that
// the next USER window shows; a log file may copy them. A command run for the
// external-program interface writes into a capture text instead. The trace
// log goes to the debug-output channel, filtered by DEBUG_LEVEL.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// The USER window as the console sees it.
class IConsoleTarget {
 public:
  virtual ~IConsoleTarget() = default;
  virtual void AppendText(const std::string& text) = 0;
  // Sets its command line's text with the caret at the end.
  virtual void SetCommandLineText(const std::string& text) = 0;
};

// Where error reports go (the ERROR command sets it).
enum ErrorMode : int {
  kErrorModePopup = 0,  // dialog only (the initial mode)
  kErrorModeUser = 1,   // console only
  kErrorModeBoth = 2,
};

class CConsole {
 public:
  // The buffer is cut back to its last kKeepChars characters (from a line
  // start) once it holds more than kMaxChars.
  static constexpr size_t kMaxChars = 300000;
  static constexpr size_t kKeepChars = 200000;
  // Long commands poll the keyboard on every kAbortPollInterval-th call.
  static constexpr int kAbortPollInterval = 20;

  // Writes console text (the body of PrintConsole).
  void Write(std::string_view text);
  // The trace threshold DEBUG_LEVEL (default 3): levels at or above it show.
  void SetDebugLevel(int level) { debug_level_.store(level, std::memory_order_relaxed); }
  int DebugLevel() const { return debug_level_.load(std::memory_order_relaxed); }
  bool TraceShown(int level) const { return level >= DebugLevel(); }
  // 1 when a key was pressed since the last poll (the command should stop).
  int CheckAbortKey();

  // Capture mode: console text and error reports go into m_strCapture.
  bool m_bCapture = false;
  std::string m_strCapture;
  int m_nCaptureError = 0;
  // The USER window that receives console text; none when empty.
  IConsoleTarget* m_pUserView = nullptr;
  // Text written while no USER window is the target.
  std::string m_strConsole;
  // A front end's own copy of the text written while no USER window is the
  // target (the windowed program's standard output); the buffer keeps it
  // all the same, for the next USER window.
  IConsoleTarget* m_pCopyWithoutUser = nullptr;
  // Starts logging to path, emptied first unless append; false (and no log)
  // when the file cannot be opened for writing.
  bool OpenLog(const std::string& path, bool append);
  // Log file; empty means no log. Cleared, with error 21054, when a write fails.
  std::string m_strLogFile;
  int m_nErrorMode = kErrorModePopup;
  // Command errors reported to the user (not into a capture) since start;
  // front ends without windows turn them into their exit status.
  int m_nErrorsReported = 0;
  // Of those, the ones that let the running batch files go on
  // (THROUGHIOERROR); they end no script either.
  int m_nErrorsKeepingBatches = 0;
  // Commands the abort key stopped, for the same exit status.
  int m_nCommandsAborted = 0;
  // COMPARE lines that found a difference, for the same exit status.
  int m_nComparesFailed = 0;
  // Of those, the ones that ended the batch files (the compare-stop switch set).
  int m_nCompareStops = 0;

 private:
  void AppendToBuffer(std::string_view text);
  void AppendToLog(std::string_view text);

  std::atomic<int> debug_level_{3};
  int abort_polls_ = 0;
};

CConsole& TheConsole();

// printf-style console output; the text may hold several lines.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf-style trace line, shown when level >= DEBUG_LEVEL; any thread.
void DebugTrace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
int CheckAbortKey();

// Puts a text into the USER window's command line with the caret at its end;
// nothing happens while no USER window is open.
void SetCommandLineText(const std::string& text);

// Exactly 1, 2, 4 or 6 upper-case hexadecimal digits into `out` (no
// terminating zero); as many '*' when the value does not fit.
void FormatHex1(uint32_t value, char* out);
void FormatHex2(uint32_t value, char* out);
void FormatHex4(uint32_t value, char* out);
void FormatHex6(uint32_t value, char* out);
