// The target I/O object as the application object drives it: opened at
// start-up, polled for its run state, given idle work and its own command
// words, told about program loads, and closed at exit. The state reads it
// answers for the command language (run state, PC, memory kinds) come from
// the same object.
#pragma once

#include <cstdint>

#include "debugger/command/command_environment.h"
#include "platform/reentrant_lock.h"

class CIo;

class CDialogCommand;

// The break-condition block as the menus show it.
struct BreakConditionState {
  uint32_t action = 1;           // 1 "Break", 0 "Disable"
  uint32_t condition = 0;        // 0-3
  uint32_t breakpoint_enable = 1;
};

class ITargetIo : public ITargetState, public IMemoryKinds {
 public:
  // The back end's open with the RAM-random and option-O flags; false ends
  // the program.
  virtual bool Open(int ramRandom, int optionO) = 0;
  // Takes the software breakpoints out of flash before the frame closes.
  virtual void PrepareClose() = 0;
  // Software breakpoints are planted in the flash image.
  virtual bool BreaksInFlash() { return false; }
  // Stops the threads and writes the emulation speed and the chip block
  // into the default profile.
  virtual void Close() = 0;

  // Guards all target state; run-state reads take it themselves.
  virtual platform::ReentrantLock& Lock() = 0;
  virtual uint32_t TraceState() = 0;  // 0 stop, 1 wait, 2 run
  virtual uint32_t ResetMode() = 0;   // 0 disabled, 1 enabled, 2 restart
  virtual BreakConditionState BreakCondition() = 0;

  // Advances the run, break, step and trace bookkeeping (start-up polls and
  // the main frame's 200 ms timer).
  virtual void UpdateRunState() = 0;
  // One idle pass: break detection, errors, panel data; nonzero for more.
  virtual int OnIdle() = 0;
  // The target's own command words; nonzero when taken.
  virtual int Command(CDialogCommand& command) = 0;
  // The flash bookkeeping after a program load; the caller holds Lock().
  virtual void UpdateFlashAfterLoad() = 0;
  // The target I/O object the command families work on; null when the
  // back end is not one.
  virtual CIo* Io() { return nullptr; }
};
