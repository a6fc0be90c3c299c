/*
 * Loads a program's debug entries into one shared reader, then lists, reads and writes its
 * variables for tests. Full names are first turned into ids, which the reader takes; StopAt sets
 * the pc, frame base and registers it holds.
 */
#include "debugger/program/dwarf/tests/values_tree.h"

#include <gtest/gtest.h>

#include "debugger/program/dwarf/dwarf_codes.h"

ValuesTree::ValuesTree(const char* path) { loaded = var.LoadFile(path, &error); }

std::vector<std::string> ValuesTree::Children(const std::string& id) {
  std::vector<std::string> out;
  EXPECT_TRUE(var.EnumVar(id, [&](const std::string& child) {
    // The child's part goes in front of its parent's id, giving an id that can itself be passed to
    // Children.
    out.push_back(child + id);
    return 1;
  })) << id;
  return out;
}

std::vector<std::string> ValuesTree::ChildNames(const std::string& id, bool full) {
  std::vector<std::string> names;
  for (const std::string& child : Children(id)) names.push_back(var.GetVarName(child, false, full));
  return names;
}

std::string ValuesTree::Id(const std::string& fullName) {
  std::string id;
  // An unknown name fails the test but does not stop it.
  EXPECT_TRUE(var.GetIdFromFullName(fullName, id)) << fullName;
  return id;
}

std::string ValuesTree::Read(const std::string& fullName, int mode, bool hex) {
  std::string text;
  var.VarValue(Id(fullName), hex, text, mode, nullptr);
  return text;
}

bool ValuesTree::Write(const std::string& fullName, const std::string& text, bool hex,
                       std::string* log) {
  // VarValue can change the string it is given, so it gets a copy.
  std::string value = text;
  return var.VarValue(Id(fullName), hex, value, 1, log);
}

const PdTag* ValuesTree::Function(const std::string& name) {
  const PdTag* found = nullptr;
  var.EnumTag(
      [&](const PdEnumFrame& f, bool entering) -> int {
        const PdTag* t = var.GetTag(f.dPos);
        if (entering && t->Tag() == DW_TAG_subprogram && var.GetString(t->Attr(DW_AT_name)) == name)
          found = t;
        // The walk goes on after a match, so the last one wins.
        return kEnumDescend;
      },
      0, false);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

void ValuesTree::StopAt(uint32_t pc) {
  var.m_dwScopePc = pc;
  var.m_dwFrameBase = 0x2000;
  var.m_bNow = 1;
  // Registers sit 0x100 below the frame base, so mixing them up shifts an address.
  for (uint32_t r = 0; r < 16; ++r) var.m_adwRegister[r] = 0x1F00;
}
