#include "debugger/program/dwarf/variable_value.h"

#include "debugger/program/dwarf/pd_var.h"

bool VariableValueText(const std::string& name, bool scopeGiven, uint32_t scope,
                       std::string& value) {
  CPdVar& tree = ThePdVar();
  std::string id;
  if (!tree.GetIdFromVarName(scopeGiven ? scope : 0xFFFFFFFF, name, id)) return false;
  // A read that fails leaves "???" in the text.
  tree.VarValue(id, false, value, 2, nullptr);
  // An enumeration value that no enumerator names reads empty in command
  // form; the user is shown its display form ("unknown(-1)") instead.
  if (value.empty()) tree.VarValue(id, false, value, 0, nullptr);
  return true;
}
