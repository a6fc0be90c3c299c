// The value text of a C variable named by the user, for the VarVal command:
// the name is a variable's own name, optionally followed by "'" and its
// scope (i'main, count'main.c); `scope`, when given, is a code address whose
// locals are searched first.
#pragma once

#include <cstdint>
#include <string>

// False when the loaded program has no such variable; otherwise true with
// the value text in command form, "???" when the value cannot be read.
bool VariableValueText(const std::string& name, bool scopeGiven, uint32_t scope,
                       std::string& value);
