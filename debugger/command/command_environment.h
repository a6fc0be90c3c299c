// What the command language reads from the rest of the debugger, as small
// interfaces and plain values. The application fills the one environment at
// start-up; tests fill it with fakes. Every pointer may be empty: an empty
// service answers as "nothing there" (no views, no program, no batch file).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/command/run_state.h"

class CDialogCommand;
class IUiServices;

// The target I/O object as the command language sees it.
class ITargetState {
 public:
  virtual ~ITargetState() = default;
  // Run state and step-sequence counter, read together under the target lock.
  virtual RunStateSnapshot ReadRunState() = 0;
  // The PC; asked only while the run state is BREAK.
  virtual bool ReadPc(uint32_t& pc) = 0;
  // Reads the registers and unwinds one call frame: the return address.
  // Asked only while the run state is BREAK; false when the unwind fails.
  virtual bool UnwindReturnAddress(uint32_t& address) = 0;
};

// The memory kinds of the current chip's map (0 internal RAM ... 8, 15
// beyond everything): bits kind(low) through kind(high) of the range.
class IMemoryKinds {
 public:
  virtual ~IMemoryKinds() = default;
  virtual uint32_t ClassifyAddressRange(uint32_t low, uint32_t high) = 0;
};

// The loaded program: its names, ELF symbols and line table.
class IProgramInfo {
 public:
  virtual ~IProgramInfo() = default;
  virtual bool IsLoaded() = 0;
  // Exact, case-sensitive look-up in the ELF symbol table.
  virtual bool FindSymbol(const std::string& name, uint32_t& value) = 0;
  // The source files in the program's order (paths with '/').
  virtual std::vector<std::string> SourceFiles() = 0;
  // The code address of a line of source file `file_index`; `line` is the
  // number as the user writes it (1 is the first line).
  virtual bool LineAddress(size_t file_index, uint32_t line, uint32_t& address) = 0;
  virtual std::string PathText() = 0;  // $P
  virtual std::string FileText() = 0;  // $F
};

// The batch-file stack.
class IBatchState {
 public:
  virtual ~IBatchState() = default;
  virtual std::string RunningFileName() = 0;  // empty when none runs
  // Argument 1 to 9 of the running batch file; empty when it has fewer.
  virtual std::string Argument(int number) = 0;
  // Ends every running batch level (after an error report).
  virtual void EndAll() = 0;
};

// An open window as the executor and the `$` queries see it.
class ICommandView {
 public:
  virtual ~ICommandView() = default;
  // The window's command hook: nonzero when it took the command.
  virtual int OnCommand(CDialogCommand& command) = 0;
  // A query code (ZN_QUERY_...): true when the window answered into `text`.
  virtual bool AnswerQuery(int code, std::string& text) = 0;
};

class IViewList {
 public:
  virtual ~IViewList() = default;
  // The open views in Z order, topmost first.
  virtual std::vector<ICommandView*> ViewsTopFirst() = 0;
};

// A command family: nonzero when it took the command (and then reports its
// own failures); 0 lets the next one try, possibly leaving an error code.
class ICommandFamily {
 public:
  virtual ~ICommandFamily() = default;
  virtual int OnCommand(CDialogCommand& command) = 0;
};

// The families in the fixed order the dispatcher offers a command to them.
enum CommandFamilySlot : int {
  kFamilyOther = 0,  // programs, batch files, status files, exit, windows...
  kFamilyDebug1,
  kFamilyDebug2,
  kFamilyProgramData,
  kFamilyAssembler,
  kFamilyTarget,  // the target I/O object's own words
  kFamilyAfter,   // consulted only when the line starts with AFTER
  kFamilyCount,
};

struct CommandEnvironment {
  IUiServices* ui = nullptr;
  ITargetState* target = nullptr;
  IMemoryKinds* memory_kinds = nullptr;
  IProgramInfo* program = nullptr;
  IBatchState* batch = nullptr;
  IViewList* views = nullptr;
  std::array<ICommandFamily*, kFamilyCount> families{};

  // The settings folder with its trailing '/' ($C and the file look-up).
  std::string settings_folder;
  // The program's own folder (the last place the file look-up tries).
  std::string program_folder;
  // The last value a command produced ("?" sets it; $. reads it).
  uint32_t last_value = 0;
};

CommandEnvironment& CommandEnv();

// The echo switch of SHOW ON / SHOW OFF: lines with a leading "@", "+" or
// "_" are echoed only while it is 1. Process-wide, 0 at start.
extern int g_bShowEcho;

// The run state as the guards and macros read it; stopped when no target
// object is connected.
RunStateSnapshot ReadTargetRunState();
