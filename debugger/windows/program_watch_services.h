// The watch windows' view of the loaded program: ELF symbols for the WATCH
// window and the new-watch-point form, C variables for the C-watch window,
// over the program's one symbol table and one DWARF tree (or a given tree),
// with the value-not-current flag of the target I/O object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "debugger/windows/cwatch_tree.h"
#include "debugger/windows/watch_pane.h"

class CIo;
class CPdVar;

namespace dbgwin {

// Program identity and source files come from the program object.
struct ProgramFacts {
  std::function<bool(std::string&)> programId;
  std::function<std::vector<std::string>()> sourceFiles;
};

class ElfWatchProgram : public IWatchProgram {
 public:
  explicit ElfWatchProgram(ProgramFacts facts) : m_facts(std::move(facts)) {}
  bool ProgramId(std::string& id) override;
  bool SymbolTableLoaded() override;
  bool SymbolByIndex(ElfSymbol& symbol) override;
  bool SymbolByName(ElfSymbol& symbol) override;
  std::vector<ElfSymbol> DataSymbols() override;
  std::vector<std::string> SourceFiles() override;

 private:
  ProgramFacts m_facts;
};

class PdCWatchProgram : public ICWatchProgram {
 public:
  // `tree` null: the program's tree (ThePdVar()) at each call. `pc` answers
  // the current program counter (-1 while the target runs).
  PdCWatchProgram(CIo* io, ProgramFacts facts, std::function<int32_t()> pc, CPdVar* tree = nullptr);
  bool ProgramId(std::string& id) override;
  bool EnumVar(const std::string& id, const std::function<int(const std::string&)>& child) override;
  std::string GetVarName(const std::string& id, bool hexIndex, bool full) override;
  bool VarValue(const std::string& id, bool hex, std::string& text, int mode, std::string* log) override;
  bool GetIdFromFullName(const std::string& name, std::string& id) override;
  bool GetIdFromVarName(const std::string& name, std::string& id) override;
  bool TakeValueNotCurrent() override;
  void Print(const std::string& text) override;
  void Beep() override;

 private:
  CPdVar& Tree();
  CIo* m_io;
  ProgramFacts m_facts;
  std::function<int32_t()> m_pc;
  CPdVar* m_tree;
};

}  // namespace dbgwin
