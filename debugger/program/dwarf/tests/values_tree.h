// The host compiler's values program (values_main.c and values_other.c) on a
// fake target, with the lookups the variable tests share.
#pragma once

#include <string>
#include <vector>

#include "debugger/program/dwarf/tests/dwarf_fixtures.h"

struct ValuesTree {
  explicit ValuesTree(const char* path);
  // The children of an identifier, each with the parent appended.
  std::vector<std::string> Children(const std::string& id);
  std::vector<std::string> ChildNames(const std::string& id, bool full = false);
  // The identifier of a full name (fails the test when there is none).
  std::string Id(const std::string& fullName);
  std::string Read(const std::string& fullName, int mode = 0, bool hex = false);
  // Writes and returns the evaluation log in `log`.
  bool Write(const std::string& fullName, const std::string& text, bool hex = false,
             std::string* log = nullptr);
  // The entry of a subprogram by name.
  const PdTag* Function(const std::string& name);
  // Selects the innermost frame stopped at `pc`.
  void StopAt(uint32_t pc);

  FakeTargetVar var;
  bool loaded = false;
  std::string error;
};
