/*
 * Gives the statements of a unit their sizes and offsets, works out symbol values and writes
 * section bytes. LayoutPass reports whether something changed; statements further on still have
 * offsets from the pass before, so it has to be repeated until nothing changes. SectionBytes then
 * encodes with the settled offsets and sizes. Both evaluate expressions through a DotContext,
 * which adds "." to the caller's context. LocalValue finds labels by their place and equates by
 * evaluating their expression. Units can also be filled from ready bytes, with AddRawSection
 * before the DefineAt calls for that section.
 */
#include "toolchain/assembly_unit.h"

#include <algorithm>
#include <cctype>

#include "formats/elf32.h"
#include "formats/leb128.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace toolchain {

using platform::StrPrintf;

namespace {

constexpr int kMaxEquateNesting = 500;

bool DataRangeOk(int64_t v, int width) {
  if (width >= 8) return true;
  // Signed and unsigned readings are both accepted, so one byte takes -128 to 255. Width 8 has to
  // return earlier, since its shift would reach 64 bits.
  int64_t lo = -(int64_t{1} << (width * 8 - 1)), hi = (int64_t{1} << (width * 8)) - 1;
  return v >= lo && v <= hi;
}

// Forwards symbol look-ups and adds the location counter.
class DotContext : public ExprContext {
 public:
  DotContext(ExprContext& base, int64_t dot) : base_(base), dot_(dot) {}
  std::optional<int64_t> SymbolValue(const std::string& n, std::string& e) override {
    return base_.SymbolValue(n, e);
  }
  std::optional<int64_t> DotValue(std::string& e) override {
    // A provisional location in the base wins over dot_. DotIsProvisional is forwarded, so this
    // also holds when one DotContext wraps another.
    if (base_.DotIsProvisional()) return base_.DotValue(e);
    return dot_;
  }
  bool Deferred() const override { return base_.Deferred(); }
  bool DotIsProvisional() const override { return base_.DotIsProvisional(); }
  void ClearDeferred() override { base_.ClearDeferred(); }

 private:
  ExprContext& base_;
  int64_t dot_;
};

}  // namespace

// The parse of one line: labels, then one statement.
std::optional<int64_t> AssemblyUnit::LocalValue(const std::string& name, ExprContext& context,
                                                std::string& error) {
  auto it = symbols_.find(name);
  if (it == symbols_.end() || !it->second.defined) return std::nullopt;
  SymbolDef& s = it->second;
  if (s.section >= 0) return PlaceAddress(s.section, s.stmt);
  // The count is nonzero while this name is being evaluated further up the call chain, so with a =
  // b and b = a the second visit to a stops. Every exit below must take the count back, or the
  // next look-up would be mistaken for a cycle.
  if (evaluating_[name]++) {
    --evaluating_[name];
    error = "symbol `" + name + "' is defined in terms of itself";
    return std::nullopt;
  }
  // Equates of equates recurse, across units too: bound the chain.
  static thread_local int nesting = 0;
  if (nesting >= kMaxEquateNesting) {
    --evaluating_[name];
    error = "symbol `" + name + "' is defined through too many other symbols";
    return std::nullopt;
  }
  ++nesting;
  std::optional<int64_t> v;
  if (s.value_section >= 0) {
    // The place of the equate decides what "." means, not the place of the statement that uses it.
    DotContext dot(context, PlaceAddress(s.value_section, s.value_stmt));
    v = Evaluate(s.value, dot, error);
  } else {
    v = Evaluate(s.value, context, error);
  }
  --nesting;
  --evaluating_[name];
  return v;
}

// An index past the last statement means the end of the section. With address 0x1000, offsets 0
// and 2 and size 5, index 1 gives 0x1002 and index 2 gives 0x1005.
int64_t AssemblyUnit::PlaceAddress(int section, size_t stmt) const {
  const InputSection& sec = sections_[section];
  uint32_t offset = stmt < sec.stmts.size() ? sec.stmts[stmt].offset : sec.size;
  return static_cast<int64_t>(sec.address + offset);
}

std::optional<int64_t> AssemblyUnit::SizeOf(const SymbolDef& s, ExprContext& context,
                                            std::string& error) {
  if (!s.size) return std::nullopt;
  if (s.size_section < 0) return Evaluate(s.size, context, error);
  DotContext dot(context, PlaceAddress(s.size_section, s.size_stmt));
  return Evaluate(s.size, dot, error);
}

bool AssemblyUnit::LayoutPass(ExprContext& context, Diagnostics* diags) {
  bool changed = false;
  for (auto& sec : sections_) {
    uint32_t offset = 0;
    for (auto& st : sec.stmts) {
      st.offset = offset;
      uint64_t address = sec.address + offset;
      DotContext dot(context, static_cast<int64_t>(address));
      std::string error;
      uint32_t size = st.size;
      // Stays silent without a collector or for a deferred value. The deferred mark is cleared
      // either way, so it does not carry over to the next statement.
      auto report = [&](const std::string& message) {
        if (diags && !context.Deferred()) diags->Error(Where(st.line, message));
        context.ClearDeferred();
      };
      switch (st.kind) {
        case StmtKind::kInstruction: {
          Encoding enc;
          auto status =
              EncodeInstruction(st.insn, static_cast<uint32_t>(address), st.size, dot, enc, error);
          // Failures are reported with the bytes (SectionBytes).
          if (status == EncodeStatus::kOk) size = enc.length;
          context.ClearDeferred();
          break;
        }
        case StmtKind::kData:
        case StmtKind::kBytes:
          break;
        case StmtKind::kLeb: {
          uint32_t n = 0;
          for (const auto& e : st.values) {
            auto v = Evaluate(e, dot, error);
            if (!v) {
              // Not known yet: one byte for now; the size only grows.
              context.ClearDeferred();
              ++n;
              continue;
            }
            std::string enc;
            if (st.is_signed)
              formats::AppendSleb128(enc, *v);
            else
              formats::AppendUleb128(enc, static_cast<uint64_t>(*v));
            n += static_cast<uint32_t>(enc.size());
          }
          // Letting the size shrink could make passes alternate for ever, when a shorter number
          // moves the very label it depends on.
          size = std::max(st.size, n);
          break;
        }
        case StmtKind::kAlign: {
          // Padding follows the address, not the section offset: 0x1003 aligned to 4 gives (4 - 3)
          // % 4 = 1. The outer remainder turns 4 into 0 for an aligned address.
          uint32_t pad = static_cast<uint32_t>((st.align - address % st.align) % st.align);
          // Padding above the limit is dropped whole, not cut short.
          if (st.max_skip && pad > st.max_skip) pad = 0;
          size = pad;
          break;
        }
        case StmtKind::kSpace:
        case StmtKind::kOrg: {
          auto v = Evaluate(st.count, dot, error);
          if (!v) {
            report(error);
            break;
          }
          // A count of 0x10 at offset 6 makes 16 bytes for kSpace and 10 for kOrg.
          int64_t n = st.kind == StmtKind::kSpace ? *v : *v - offset;
          if (n < 0 || n > 0x1000000) {
            report(st.kind == StmtKind::kOrg ? "attempt to move .org backwards"
                                             : "size out of range");
            break;
          }
          size = static_cast<uint32_t>(n);
          break;
        }
      }
      if (size != st.size) {
        changed = true;
        st.size = size;
      }
      offset += st.size;
    }
    // Symbols at the end of the section take their address from sec.size, so a new total also
    // calls for another pass.
    if (offset != sec.size) changed = true;
    sec.size = offset;
  }
  return changed;
}

std::string AssemblyUnit::SectionBytes(size_t index, ExprContext& context, Diagnostics& diags) {
  InputSection& sec = sections_[index];
  std::string out;
  for (auto& st : sec.stmts) {
    uint64_t address = sec.address + st.offset;
    DotContext dot(context, static_cast<int64_t>(address));
    auto error_at = [&](const std::string& m) {
      if (!context.Deferred()) diags.Error(Where(st.line, m));
      context.ClearDeferred();
    };
    std::string error;
    std::string bytes;
    switch (st.kind) {
      case StmtKind::kInstruction: {
        Encoding enc;
        auto status =
            EncodeInstruction(st.insn, static_cast<uint32_t>(address), st.size, dot, enc, error);
        if (status == EncodeStatus::kOk)
          bytes = EncodingBytes(enc);
        else if (status != EncodeStatus::kDeferred)
          error_at(error);
        break;
      }
      case StmtKind::kData:
        for (const auto& e : st.values) {
          auto v = Evaluate(e, dot, error);
          if (!v) {
            error_at(error);
            // Zero takes the place of the failed value, so the loop goes on and can report further
            // errors.
            v = 0;
          } else if (!DataRangeOk(*v, st.width)) {
            error_at(StrPrintf("value %lld out of range for %d-byte data",
                               static_cast<long long>(*v), st.width));
          }
          // Lowest byte first: 0x1234 with width 2 is written as 34 12.
          for (int i = 0; i < st.width; ++i)
            bytes.push_back(static_cast<char>(static_cast<uint64_t>(*v) >> (8 * i)));
        }
        break;
      case StmtKind::kBytes:
        bytes = st.bytes;
        break;
      case StmtKind::kLeb:
        for (const auto& e : st.values) {
          auto v = Evaluate(e, dot, error);
          if (!v) {
            error_at(error);
            v = 0;
          }
          if (st.is_signed)
            formats::AppendSleb128(bytes, *v);
          else
            formats::AppendUleb128(bytes, static_cast<uint64_t>(*v));
        }
        // A value that shrank since layout keeps its size: redundant
        // continuation bytes are still valid LEB128.
        while (bytes.size() < st.size) {
          bytes.back() = static_cast<char>(bytes.back() | 0x80);
          bytes.push_back(st.is_signed && (bytes[bytes.size() - 2] & 0x40) ? 0x7F : 0x00);
        }
        break;
      case StmtKind::kAlign:
      case StmtKind::kSpace:
      case StmtKind::kOrg:
        bytes.assign(st.size, static_cast<char>(st.fill));
        break;
    }
    // Each statement fills exactly its laid-out size, so the ones after it keep their offsets; an
    // instruction that failed to encode becomes zeros.
    bytes.resize(st.size, '\0');
    out += bytes;
  }
  return out;
}

}  // namespace toolchain

namespace toolchain {

int AssemblyUnit::AddRawSection(const std::string& name, uint32_t flags, bool nobits,
                                std::string bytes, uint32_t size, uint32_t align,
                                std::vector<uint32_t> cuts) {
  foreign_ = true;
  InputSection sec;
  sec.name = name;
  sec.flags = flags;
  sec.nobits = nobits;
  sec.align = align ? align : 1;
  // Symbols stand before statements, so the bytes are cut at every symbol.
  cuts.push_back(0);
  cuts.push_back(size);
  // Sorted and without duplicates, cuts of 4 and 4 with size 10 become 0, 4, 10, which makes
  // statements of 4 and 6 bytes.
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (cuts[i] >= size) break;
    Statement st;
    st.line = -1;
    uint32_t end = std::min(cuts[i + 1], size);
    if (nobits) {
      st.kind = StmtKind::kSpace;
      // LayoutPass evaluates the count again, so it must equal the size set below.
      auto n = std::make_shared<ExprNode>();
      n->number = end - cuts[i];
      st.count = n;
    } else {
      st.kind = StmtKind::kBytes;
      st.bytes = bytes.substr(cuts[i], end - cuts[i]);
    }
    st.size = end - cuts[i];
    sec.stmts.push_back(std::move(st));
  }
  sections_.push_back(std::move(sec));
  return static_cast<int>(sections_.size() - 1);
}

void AssemblyUnit::DefineAt(const std::string& name, int section, uint32_t offset, bool global,
                            bool weak, uint8_t type, uint32_t size) {
  SymbolDef& s = symbols_[name];
  s.name = name;
  s.defined = true;
  s.section = section;
  s.global = global;
  s.weak = weak;
  s.type = type;
  const auto& stmts = sections_[section].stmts;
  // The offset should be one of the section's cuts. With pieces of 4 and 6 bytes, offset 4 finds
  // statement 1, and offset 10 leaves the index at 2, the end of the section.
  uint32_t at = 0;
  s.stmt = stmts.size();
  for (size_t i = 0; i < stmts.size(); ++i) {
    if (at >= offset) {
      s.stmt = i;
      break;
    }
    at += stmts[i].size;
  }
  if (size) {
    auto n = std::make_shared<ExprNode>();
    n->number = size;
    s.size = n;
  }
}

void AssemblyUnit::DefineAbsolute(const std::string& name, int64_t value, bool global) {
  SymbolDef& s = symbols_[name];
  s.name = name;
  s.defined = true;
  // Section -1 makes LocalValue evaluate the constant instead of looking up a place.
  s.section = -1;
  s.global = global;
  auto n = std::make_shared<ExprNode>();
  n->number = value;
  s.value = n;
}

}  // namespace toolchain
