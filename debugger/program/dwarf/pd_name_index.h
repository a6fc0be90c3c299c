// The name indexes of CPdVar's look-ups by name, made from one enumeration
// of the globals and locals trees (no scope PC, every unit and function a
// group). Items keep the enumeration order, which is the order the walks
// meet them in.
//
// Every text the index keeps (identifiers, names, scopes) lives in 64 KB
// blocks of one buffer per table and is named by its offset, and each name
// table is one array probed in place, so the index costs an allocation per
// 64 KB of text and a few more however many entries the program has.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "debugger/program/dwarf/pd_var.h"

struct CPdVar::NameIndex {
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  // Texts kept one after another in blocks of 64 KB that never move (a
  // text longer than a block has one of its own), so the texts grow without
  // a second copy of them; a text is named by its block and offset there,
  // and its length.
  struct Texts {
    static constexpr uint32_t kBlockBits = 16;
    static constexpr size_t kBlock = size_t{1} << kBlockBits;
    std::vector<std::string> blocks;
    struct Ref {
      uint32_t offset = 0, length = 0;
    };
    Ref Add(std::string_view text) {
      if (blocks.empty() || blocks.back().size() + text.size() >= kBlock) {
        blocks.emplace_back();
        blocks.back().reserve(std::max(kBlock, text.size()));
      }
      std::string& block = blocks.back();
      const Ref ref{static_cast<uint32_t>(blocks.size() - 1) << kBlockBits |
                        static_cast<uint32_t>(block.size()),
                    static_cast<uint32_t>(text.size())};
      block.append(text);
      return ref;
    }
    std::string_view Get(Ref ref) const {
      const std::string& block = blocks[ref.offset >> kBlockBits];
      return std::string_view(block).substr(ref.offset & (kBlock - 1), ref.length);
    }
  };

  // The first and last of a chain of same-named records linked by `next`.
  struct Chain {
    uint32_t first = kNone, last = kNone;
  };
  // Names to chains: open addressing with linear probing over a power-of-two
  // array; a slot whose chain has no first record is free. With `kKeepsNames`
  // each name is kept once in the table's texts; without, the table keeps
  // none and `KeyOf(first)` spells a slot's name again from its first
  // record, which is asked for only when the hashes agree.
  template <bool kKeepsNames>
  class ByName {
   public:
    void Reserve(size_t names) {
      size_t size = 16;
      while (size < names * 2) size <<= 1;
      slots_.assign(size, Slot{});
    }
    // The chain of `name`, made empty when the name is new.
    template <typename KeyOf>
    Chain& Insert(std::string_view name, KeyOf&& keyOf) {
      if ((used_ + 1) * 2 > slots_.size()) Grow();
      const uint32_t hash = Hash(name);
      Slot* slot = Probe(name, hash, keyOf);
      if (slot->chain.last == kNone) {
        if constexpr (kKeepsNames) slot->name = names_.Add(name);
        slot->hash = hash;
        slot->chain.last = kNone - 1;  // taken; the caller links its first record
        ++used_;
      }
      return slot->chain;
    }
    template <typename KeyOf>
    const Chain* Find(std::string_view name, KeyOf&& keyOf) const {
      if (slots_.empty()) return nullptr;
      const Slot* slot = const_cast<ByName*>(this)->Probe(name, Hash(name), keyOf);
      return slot->chain.last == kNone ? nullptr : &slot->chain;
    }

   private:
    struct NoName {};
    struct Slot {
      uint32_t hash = 0;
      Chain chain;
      [[no_unique_address]] std::conditional_t<kKeepsNames, Texts::Ref, NoName> name;
    };
    static uint32_t Hash(std::string_view name) {
      return static_cast<uint32_t>(std::hash<std::string_view>{}(name));
    }
    // The slot holding `name`, or the free slot where it would go.
    template <typename KeyOf>
    Slot* Probe(std::string_view name, uint32_t hash, KeyOf& keyOf) {
      const size_t mask = slots_.size() - 1;
      for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.chain.last == kNone) return &slot;
        if (slot.hash != hash) continue;
        if constexpr (kKeepsNames) {
          if (names_.Get(slot.name) == name) return &slot;
        } else {
          if (keyOf(slot.chain.first) == name) return &slot;
        }
      }
    }
    void Grow() {
      std::vector<Slot> old;
      old.swap(slots_);
      slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
      const size_t mask = slots_.size() - 1;
      for (const Slot& s : old) {
        if (s.chain.last == kNone) continue;
        size_t i = s.hash & mask;
        while (slots_[i].chain.last != kNone) i = (i + 1) & mask;
        slots_[i] = s;
      }
    }
    Texts names_;
    std::vector<Slot> slots_;
    size_t used_ = 0;
  };
  // The texts stand in the table: a function without one.
  struct NoKey {
    std::string_view operator()(uint32_t) const { return {}; }
  };

  // A group (unit or function) or a variable of either tree.
  struct Item {
    Texts::Ref id;
    bool variable = false;
    uint32_t next = kNone;  // the next item of the same full name
  };
  Texts ids;  // the items' identifiers
  std::vector<Item> items;
  size_t firstLocal = 0;  // items from here on belong to the locals tree
  // By full name, linked on the first look-up by full name (the look-ups
  // by own name need none of it); the names are spelt again from the
  // items' identifiers.
  ByName<false> byFullName;
  bool fullNamesLinked = false;
  std::string_view IdView(uint32_t item) const { return ids.Get(items[item].id); }
  std::string Id(uint32_t item) const { return std::string(IdView(item)); }

  // A variable as the look-up by its own name weighs it (32 bytes).
  struct Candidate {
    uint32_t item = 0;
    uint32_t next = kNone;  // the next variable of the same own name in its tree
    Texts::Ref scope;       // the name of what holds it, as a scope suffix names it
    // Locals: the PCs every enclosing unit, function and block holds,
    // [low, high), high 2^32 unless `bounded`.
    uint32_t low = 0;
    uint32_t high = 0;
    // Globals: the entry of the group the globals tree lists it under.
    uint32_t group = 0;
    bool external = false;  // DW_AT_external set
    bool bounded = false;
    bool Holds(uint32_t pc) const { return pc >= low && (!bounded || pc < high); }
    void Bound(uint32_t end) {
      if (!bounded || end < high) high = end;
      bounded = true;
    }
  };
  Texts scopes;  // a scope shared by the candidates in a row is kept once
  std::vector<Candidate> candidates;
  ByName<true> locals, globals;  // by own name, in enumeration order

  // Appends record `index` to the chain of `name`.
  template <typename Map, typename Records, typename KeyOf = NoKey>
  static void Link(Map& map, std::string_view name, Records& records, uint32_t index,
                   KeyOf&& keyOf = {}) {
    Chain& chain = map.Insert(name, keyOf);
    if (chain.first == kNone) {
      chain.first = index;
    } else {
      records[chain.last].next = index;
    }
    chain.last = index;
  }
  template <typename Map, typename KeyOf = NoKey>
  static uint32_t First(const Map& map, std::string_view name, KeyOf&& keyOf = {}) {
    const Chain* chain = map.Find(name, keyOf);
    return chain ? chain->first : kNone;
  }
};
