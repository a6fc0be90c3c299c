// The program-data object as the application object reaches it: the LOAD
// command family, the event notification, the code-list building in the
// idle loop and the program facts the command language asks for. Until the
// program image code exists the application holds CNullProgramData.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/command/command_environment.h"

class CDialogCommand;

class IProgramData : public IProgramInfo {
 public:
  // The program-data command words; nonzero when taken.
  virtual int Execute(CDialogCommand& command) = 0;
  // Every broadcast event, after the views.
  virtual void Notify(int code, intptr_t lParam) = 0;
  // The debug-information providers' notification, right after Notify.
  virtual void NotifyProviders(int code, intptr_t lParam) = 0;
  virtual bool CodeListComplete() = 0;
  // One step of building the code list; nonzero while work remains.
  virtual int BuildCodeListStep() = 0;
  // True when an instruction of the loaded program starts at `address`.
  virtual bool IsInstructionStart(uint32_t) { return false; }
  // The addresses [low, high) of the source statement holding `pc`; false
  // when the loaded program has none there.
  virtual bool GetStatementRange(uint32_t, uint32_t&, uint32_t&) { return false; }
  // True when `address` belongs to a source file of the loaded program.
  virtual bool IsInSourceFile(uint32_t) { return false; }
  // True when the last load was an UPLOAD form.
  virtual bool UploadFlag() { return false; }
};

// No program: nothing loaded, no words taken, nothing to build.
class CNullProgramData : public IProgramData {
 public:
  bool IsLoaded() override { return false; }
  bool FindSymbol(const std::string&, uint32_t&) override { return false; }
  std::vector<std::string> SourceFiles() override { return {}; }
  bool LineAddress(size_t, uint32_t, uint32_t&) override { return false; }
  std::string PathText() override { return {}; }
  std::string FileText() override { return {}; }
  int Execute(CDialogCommand&) override { return 0; }
  void Notify(int, intptr_t) override {}
  void NotifyProviders(int, intptr_t) override {}
  bool CodeListComplete() override { return true; }
  int BuildCodeListStep() override { return 0; }
};
