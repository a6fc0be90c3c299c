/*
 * Adapts the program's symbol sources to the interfaces the watch windows use. One class answers
 * from the ELF symbol table, the other from a C variable tree, and both take the program's
 * identity from callbacks that may be empty. The C side also passes on console output, the beep
 * and the target's value-not-current flag.
 */
#include "debugger/windows/program_watch_services.h"

#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/ui_services.h"
#include "debugger/program/dwarf/pd_var.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/target/cio.h"

namespace dbgwin {

// An empty callback counts as no program, and id is then left untouched.
bool ElfWatchProgram::ProgramId(std::string& id) { return m_facts.programId && m_facts.programId(id); }
bool ElfWatchProgram::SymbolTableLoaded() { return TheElfSymbols().Loaded(); }
bool ElfWatchProgram::SymbolByIndex(ElfSymbol& symbol) { return ElfSymGet(symbol); }
bool ElfWatchProgram::SymbolByName(ElfSymbol& symbol) { return ElfSymFindName(symbol); }

std::vector<ElfSymbol> ElfWatchProgram::DataSymbols() {
  std::vector<ElfSymbol> out;
  const size_t count = TheElfSymbols().Count();
  for (size_t i = 0; i < count; ++i) {
    ElfSymbol symbol;
    // The index is the lookup key, so it must be set before ElfSymGet fills in the rest.
    symbol.index = static_cast<uint32_t>(i);
    if (ElfSymGet(symbol) && symbol.kind == kSymData) out.push_back(symbol);
  }
  return out;
}

std::vector<std::string> ElfWatchProgram::SourceFiles() {
  return m_facts.sourceFiles ? m_facts.sourceFiles() : std::vector<std::string>{};
}

PdCWatchProgram::PdCWatchProgram(CIo* io, ProgramFacts facts, std::function<int32_t()> pc, CPdVar* tree)
    : m_io(io), m_facts(std::move(facts)), m_pc(std::move(pc)), m_tree(tree) {}

// Resolved at each call, so a null m_tree follows whatever ThePdVar() returns at that moment.
CPdVar& PdCWatchProgram::Tree() { return m_tree != nullptr ? *m_tree : ThePdVar(); }

bool PdCWatchProgram::ProgramId(std::string& id) { return m_facts.programId && m_facts.programId(id); }

bool PdCWatchProgram::EnumVar(const std::string& id, const std::function<int(const std::string&)>& child) {
  return Tree().EnumVar(id, child);
}

std::string PdCWatchProgram::GetVarName(const std::string& id, bool hexIndex, bool full) {
  return Tree().GetVarName(id, hexIndex, full);
}

bool PdCWatchProgram::VarValue(const std::string& id, bool hex, std::string& text, int mode, std::string* log) {
  return Tree().VarValue(id, hex, text, mode, log);
}

bool PdCWatchProgram::GetIdFromFullName(const std::string& name, std::string& id) {
  return Tree().GetIdFromFullName(name, id);
}

bool PdCWatchProgram::GetIdFromVarName(const std::string& name, std::string& id) {
  const int32_t pc = m_pc ? m_pc() : -1;
  return Tree().GetIdFromVarName(static_cast<uint32_t>(pc), name, id);
}

// Asking also clears the flag, so a second call does not report the same event again.
bool PdCWatchProgram::TakeValueNotCurrent() { return m_io != nullptr && m_io->ClearValueNotCurrent(); }

// The text goes in as an argument and not as the format, so a percent sign in it prints as it is.
void PdCWatchProgram::Print(const std::string& text) { PrintConsole("%s", text.c_str()); }

void PdCWatchProgram::Beep() {
  if (CommandEnv().ui != nullptr) CommandEnv().ui->Beep();
}

}  // namespace dbgwin
