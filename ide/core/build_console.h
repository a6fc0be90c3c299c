// The build console without its window: runs a queue of commands one child
// at a time (an argument vector, a working folder, text for standard
// input), each in a process group of its own with stdout and stderr merged
// into one pipe that a reader thread copies into the console text, stops
// the queue at the first failure, prints the completion line, writes
// Build.log and names the follow-up command. Stop Build raises the abort
// atom the tools test when they start; the tenth press kills the group.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ide/core/chip_db.h"

struct MYREG;

namespace ide {

inline constexpr const char* kAbortAtomName = "IdeQnsConsoleAbortAtom";

struct ConsoleCommand {
  std::string folder;
  std::vector<std::string> argv;
  std::string input;  // written to the child's standard input first
};

struct ConsoleQueue {
  std::vector<ConsoleCommand> commands;
  std::string title;     // "Build", "Compile"; empty for the quiet check
  bool quiet = false;    // no output, no completion line, no Build.log
  int success_id = 0;    // follow-up commands, 0 = none
  int error_id = 0;
  std::string log_path;  // Build.log; empty = none
};

enum class ConsoleOutcome { kNone, kSuccess, kError, kAborted, kKilled, kStartFailed };

class BuildConsole {
 public:
  struct Host {
    // Called on the console's thread when a queue ends (not after a kill):
    // the outcome and the follow-up command id (0 = none).
    std::function<void(ConsoleOutcome, int command)> on_result;
    // Called on the console's thread after new text arrived.
    std::function<void()> on_text;
    MessageSink message;  // "Create Process Fail"
  };

  // `env` is the children's whole environment; `atom_folder` holds the
  // abort atom's table: the session's part of the runtime folder, which the
  // tools find through the XDG_RUNTIME_DIR and DISPLAY of `env`.
  BuildConsole(Host host, std::vector<std::string> env, std::string atom_folder);
  ~BuildConsole();
  BuildConsole(const BuildConsole&) = delete;
  BuildConsole& operator=(const BuildConsole&) = delete;

  // False while a queue runs.
  bool RunCommands(ConsoleQueue queue);
  // Ends `queue` before anything of it runs: the console shows `text` (a
  // quiet queue's too) and, for a titled queue, its error line; no Build.log
  // is written and no follow-up command named. False while a queue runs.
  bool Refuse(const ConsoleQueue& queue, const std::string& text);
  bool Running() const { return running_; }
  // One press of Stop Build: the presses of this build so far, 0 when none
  // runs.
  int StopBuild();
  // Keys the user typed into the console go to the running child's standard
  // input, which stays open while the child lives; without a child they are
  // dropped, so none reach a later one.
  void SendInput(std::string_view text);
  // Waits until no queue runs; false on time-out.
  bool WaitIdle(int timeout_ms);

  std::string Text() const;
  // What a view that shows the first `shown` bytes takes next: `kept` of
  // them are still the console's (fewer when a backspace took back shown
  // text, or the console was cleared, since the last call), then up to
  // `max` bytes from there on, and the whole text's length.
  // The console keeps the last kKeptBytes or so of a long build's output:
  // when the text passes kKeptBytes + kTrimBytes, its first lines go.
  // `dropped` then tells the reader how many bytes left the front since
  // the count it gave (`dropped_seen`); `shown` and the answer count from
  // the text as it is now, after that.
  static constexpr size_t kKeptBytes = 16u << 20, kTrimBytes = 4u << 20;
  struct Slice {
    size_t kept = 0;
    std::string text;
    size_t total = 0;
    uint64_t dropped = 0;        // from the front, since dropped_seen
    uint64_t dropped_total = 0;  // since the console was made
  };
  Slice TextSince(size_t shown, size_t max, uint64_t dropped_seen = 0);
  void Clear();
  ConsoleOutcome LastOutcome() const;
  int LastExitCode() const;

  // The console's text handling: a backspace removes the last character.
  // `lowest`, when given, is lowered to the shortest the text became.
  static void AppendTo(std::string& text, std::string_view chunk, size_t* lowest = nullptr);
  // Build.log's form of the text: every line ends in CR LF.
  static std::string LogText(const std::string& text);

 private:
  void Worker(ConsoleQueue queue);
  // Runs one child to its end; nullopt when it could not start or was killed.
  std::optional<int> RunChild(const ConsoleCommand& command, bool quiet);
  void Append(std::string_view chunk);
  void DeleteAbortAtoms();
  // The queue's last line and log; the follow-up command to tell.
  int Finish(const ConsoleQueue& queue, ConsoleOutcome outcome, int code);

  Host host_;
  std::vector<std::string> env_;
  std::string atom_folder_;

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::string text_;
  size_t low_ = 0;  // the shortest the text has been since the last TextSince
  uint64_t dropped_ = 0;  // bytes trimmed from the front, in all
  ConsoleOutcome outcome_ = ConsoleOutcome::kNone;
  int exit_code_ = 0;
  pid_t child_group_ = -1;
  std::string pending_input_;  // for the running child's stdin, not yet written
  // A worker runs, up to the end of its result's report (WaitIdle waits for
  // that); the console is not running any more while it reports.
  bool reporting_ = false;

  std::atomic<bool> running_{false};
  std::atomic<bool> aborted_{false};
  std::atomic<bool> killed_{false};
  std::atomic<int> stop_count_{0};
  std::thread worker_;
};

// Colouring and the jump-to-error target of build output, through the
// three build-output patterns. One thread only (MYREG's rule).
class BuildOutputPatterns {
 public:
  enum class Colour { kPlain, kBlue, kRed };
  struct Position {
    std::string file;
    unsigned line = 0;
  };

  BuildOutputPatterns();
  ~BuildOutputPatterns();
  BuildOutputPatterns(const BuildOutputPatterns&) = delete;
  BuildOutputPatterns& operator=(const BuildOutputPatterns&) = delete;

  // A line names a source position (blue), an error or warning (red), or
  // neither; only its first 1000 characters count.
  Colour Classify(std::string_view line) const;
  // The file and line a line names; a /cygdrive/x/ path becomes "x:/..."
  // only when that names an existing file.
  std::optional<Position> FileLine(std::string_view line) const;

 private:
  MYREG* file_line_ = nullptr;
  MYREG* error_ = nullptr;
  MYREG* cygdrive_ = nullptr;
  // Beside the three: a full path with blanks (the IDE writes such paths
  // for sources outside the project), and a tool's own "error:" line.
  MYREG* spaced_file_line_ = nullptr;
  MYREG* tool_error_ = nullptr;
};

}  // namespace ide
