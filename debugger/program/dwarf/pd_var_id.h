// The elements of a variable identifier (`VarId`): "<position>[:<index>][marker]-",
// innermost first, ending with the root character "%" or "&".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct PdIdElement {
  bool parsed = false;  // false for a root character or anything not hexadecimal
  uint32_t dPos = 0;
  bool hasIndex = false;
  uint32_t index = 0;
};

// Reads the first element: hexadecimal digits, then ":" and decimal digits,
// stopping at the first other character.
PdIdElement ParseIdElement(std::string_view id);
// Everything after the first "-"; empty when there is none.
std::string_view IdRest(std::string_view id);
// The part of a file name after its last "\" or "/".
std::string_view FileNamePart(std::string_view path);
