// CBatch: the stack of running batch files. Each level keeps its file name,
// its arguments and its read position; one line runs per idle call, so the
// windows stay responsive and lines can wait for the target. The words that
// start, end and pause batch files act through the operations here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/command/command_environment.h"

class CDialogCommand;

// What a batch file waits for before its next line.
enum BatchWaitKind : int {
  kBatchWaitTime = 0,         // the time-out has passed
  kBatchWaitKey = 1,          // a key was pressed (the key-wait flag is clear)
  kBatchWaitKeyOrTime = 2,    // a key, or the time-out (which clears the flag)
  kBatchWaitStopped = 3,      // the target is stopped
  kBatchWaitTraceEnd = 4,     // tracing is no longer running
  kBatchWaitStoppedOrTime = 5,
};

// The application around the batch stack.
class IBatchHost {
 public:
  virtual ~IBatchHost() = default;
  virtual uint32_t BatchTickCount() = 0;  // milliseconds, wrapping
  virtual bool BatchFormOpen() = 0;       // a form-type window pauses batch files
  virtual bool KeyWaitFlag() = 0;
  virtual void SetKeyWaitFlag(bool on) = 0;
  virtual bool BatchTargetStopped() = 0;  // BREAK and no step sequence
  virtual bool BatchTraceRunning() = 0;   // trace state 2
  virtual void ExecuteBatchLine(const std::string& line) = 0;
};

class CBatch : public IBatchState {
 public:
  static constexpr int kMaxDepth = 21;
  // The wait some commands leave behind in a batch file (STOP, T, P, OUTPUT).
  static constexpr uint32_t kCommandWaitMs = 200;

  explicit CBatch(IBatchHost& host);
  ~CBatch() override;
  CBatch(const CBatch&) = delete;
  CBatch& operator=(const CBatch&) = delete;

  // Starts `file`: inside the current level with `nest` (CALL), else in its
  // place (EX). The arguments are the tokens from index 2 on. At the full
  // depth every level ends instead, nothing starts and the result is false.
  bool Push(bool nest, const std::string& file, const CDialogCommand& command);
  bool Push(bool nest, const std::string& file, const std::vector<std::string>& tokens);
  void Pop();
  // 1 when at least one level was running.
  int PopAll();
  // $0 the current file, $1-$9 its arguments; empty when none runs.
  std::string GetArgument(int n) const;
  // One idle step; nonzero when it did or awaits work.
  int Step();

  // Waits of the batch words; each does nothing (false) outside a batch file.
  bool StartWait(int kind, uint32_t timeoutMs);
  // The 200 ms pause after STOP, T and P without a count, and OUTPUT.
  bool WaitAfterCommand() { return StartWait(kBatchWaitTime, kCommandWaitMs); }
  // RESET, the LOAD forms and CPU: the next line waits for the stop.
  bool WaitUntilStopped() { return StartWait(kBatchWaitStopped, 0); }
  // PAUSE: sets the key-wait flag; the wait ends with a key, or with a key
  // or the time-out (0 ms included) in the second form.
  bool WaitForKey();
  bool WaitForKeyOrTime(uint32_t timeoutMs);

  int Depth() const { return m_nDepth; }
  bool Running() const { return m_nDepth > 0; }
  bool Waiting() const { return m_bWaiting != 0; }
  int WaitKind() const { return m_nWaitKind; }
  // Milliseconds until a timed wait can end (0 when it can end now), or -1
  // when the wait ends on a state change only and must be polled.
  int64_t WaitRemainingMs();

  // IBatchState
  std::string RunningFileName() override { return GetArgument(0); }
  std::string Argument(int number) override { return GetArgument(number); }
  void EndAll() override { PopAll(); }

 private:
  bool WaitOver(uint32_t now);
  bool TimedOut(uint32_t now) const { return now - m_dwWaitStart > m_dwTimeout; }

  IBatchHost& m_host;
  std::vector<std::string> m_astrFiles;
  std::vector<std::vector<std::string>> m_aastrArgs;
  std::vector<uint32_t> m_adwOffsets;
  int m_nDepth = 0;
  int m_bWaiting = 0;
  int m_nWaitKind = 0;
  uint32_t m_dwTimeout = 0;
  uint32_t m_dwWaitStart = 0;
};
