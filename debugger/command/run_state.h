// The target's run states, as the debugger shows them and as the external
// program interface and the panel records carry them.
#pragma once

enum RunState : int {
  kRunBreak = 0,
  kRunRun = 1,
  kRunHalt = 2,
  kRunHold = 3,
  kRunReset = 4,
  kRunError = 5,
  kRunRestart = 6,
  kRunHoldX = 7,
};

// One consistent reading of the run state and the step-sequence counter,
// taken under the target I/O lock.
struct RunStateSnapshot {
  int run_state = kRunBreak;
  int step_sequence = 0;

  // "Stopped": BREAK with no step sequence in progress.
  bool Stopped() const { return run_state == kRunBreak && step_sequence == 0; }
  // RUN, HALT, HOLD or HOLDX.
  bool Running() const {
    return run_state == kRunRun || run_state == kRunHalt || run_state == kRunHold ||
           run_state == kRunHoldX;
  }
};
