// The name indexes of CPdVar's look-ups by name, made from one enumeration
// of the globals and locals trees (no scope PC, every unit and function a
// group). Items keep the enumeration order, which is the order the walks
// meet them in.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "debugger/program/dwarf/pd_var.h"

struct CPdVar::NameIndex {
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  // The first and last of a chain of same-named records linked by `next`.
  struct Chain {
    uint32_t first = kNone, last = kNone;
  };
  using ByName = std::unordered_map<std::string, Chain>;

  // A group (unit or function) or a variable of either tree.
  struct Item {
    std::string id;
    bool variable = false;
    uint32_t next = kNone;  // the next item of the same full name
  };
  std::vector<Item> items;
  size_t firstLocal = 0;  // items from here on belong to the locals tree
  ByName byFullName;

  // A variable as the look-up by its own name weighs it.
  struct Candidate {
    uint32_t item = 0;
    uint32_t next = kNone;  // the next variable of the same own name in its tree
    std::string scope;      // the name of what holds it, as a scope suffix names it
    bool external = false;  // DW_AT_external set
    // Locals: the PCs every enclosing unit, function and block holds,
    // [low, high).
    uint32_t low = 0;
    uint64_t high = uint64_t{1} << 32;
    // Globals: the entry of the group the globals tree lists it under.
    uint32_t group = 0;
  };
  std::vector<Candidate> candidates;
  ByName locals, globals;  // by own name, in enumeration order

  // Appends record `index` to the chain of `name`.
  template <typename Records>
  static void Link(ByName& map, const std::string& name, Records& records, uint32_t index) {
    Chain& chain = map[name];
    if (chain.last == kNone) {
      chain.first = index;
    } else {
      records[chain.last].next = index;
    }
    chain.last = index;
  }
  static uint32_t First(const ByName& map, const std::string& name) {
    const auto it = map.find(name);
    return it == map.end() ? kNone : it->second.first;
  }
};
