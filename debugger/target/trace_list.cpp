// Decoding the trace words. The words mark only control transfers, so the
// decoder walks the code from one known address to the next, emitting each
// instruction that ran: the table below says, for the word's kind and how
// its address relates to the instruction at the current address (the
// column), what the word means.
#include "debugger/target/trace_list.h"

#include <array>

#include "debugger/core/isa/branch_table.h"
#include "debugger/core/isa/decoder.h"

namespace {

constexpr uint32_t kRingMask = kTraceListEntries - 1;
// The walk only moves forward, so it ends at the end of the code anyway; a
// word re-examined this often (every instruction of the largest ROM) is
// given up all the same.
constexpr int kMaxEmitsPerWord = 0x80000;

enum Action : uint8_t {
  kUnmatched = 0,
  kSkip = 1,
  kStartAt = 2,
  kAddressAt = 3,
  kAddressAgain = 4,
  kIrqSkip = 5,
  kIrqAddressAt = 6,
  kSkipEnd = 10,
  kSkipAtEnd = 11,
  kIrqMark = 20,
  kIrqNext = 21,
  kEmitToTarget = 30,
  kEmitToTargetIrq = 31,
  kEmitToWord = 40,
  kEmitToWordIrq = 41,
  kEmitBranchTaken = 50,
  kEmitAndWalk = 90,
};

using Row = std::array<uint8_t, 12>;
constexpr Row kNone{};
// Rows by word kind; columns: 0 address unknown, 1 not decodable, 2/3 no
// transfer, 4/5 direct transfer elsewhere, 6/7 direct transfer to the word's
// address, 8/9 conditional branch, 10/11 indirect transfer; the odd column
// when the word's address is the current address.
constexpr std::array<Row, 16> kActions = {{
    {3, 0, 90, 90, 0, 0, 30, 30, 90, 90, 0, 0},                        // 0
    {3, 0, 90, 90, 0, 0, 31, 31, 90, 90, 0, 0},                        // 1
    {4, 0, 90, 0, 0, 0, 0, 0, 90, 50, 0, 0},                           // 2
    kNone,                                                             // 3
    {3, 0, 90, 90, 0, 0, 0, 0, 90, 90, 40, 40},                        // 4
    {3, 0, 90, 90, 0, 0, 0, 0, 90, 90, 41, 41},                        // 5
    {6, 0, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21},                    // 6
    {5, 0, 90, 20, 0, 20, 0, 20, 90, 20, 0, 20},                       // 7
    kNone, kNone, kNone, kNone,                                        // 8-B
    {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                              // C
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                              // D
    {10, 0, 90, 11, 0, 11, 0, 11, 90, 11, 0, 11},                      // E
    {10, 0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},                   // F
}};

class Writer {
 public:
  explicit Writer(TraceDisplayList& list) : list_(list) {}
  void Put(uint32_t entry) { list_.adwRing[out_++ & kRingMask] = entry; }
  void Finish() {
    list_.dwStart = out_ < kTraceListEntries ? 0 : out_ & kRingMask;
    list_.dwCount = out_ < kTraceListEntries ? out_ : kTraceListEntries;
    list_.bValid = 1;
  }

 private:
  TraceDisplayList& list_;
  uint32_t out_ = 0;
};

// Where the walk stands against a trace word at address `a`: the column of
// the action table, from the instruction at the current address when it
// is known, and the address after it.
struct Position {
  uint32_t column = 0;
  uint32_t next = 0;
  bool nextKnown = false;
  isa::BranchInfo branch;
};

Position PositionAt(isa::ITargetMap& code, uint32_t current, bool known, uint32_t a) {
  Position pos;
  pos.next = current;
  if (!known) return pos;
  if (!isa::DecodeBranch(code, current, pos.branch)) {
    pos.column = 1;
    return pos;
  }
  pos.next = current + pos.branch.length;
  pos.nextKnown = true;
  const uint32_t odd = a == current ? 1 : 0;
  switch (pos.branch.kind) {
    case isa::kBranchNone:
      pos.column = 2 + odd;
      break;
    case isa::kBranchDirect:
    case isa::kBranchReset:
      pos.column = (a == pos.branch.target ? 6 : 4) + odd;
      break;
    case isa::kBranchConditional:
      pos.column = 8 + odd;
      break;
    default:
      pos.column = 10 + odd;
      break;
  }
  return pos;
}

// What an action does: whether the word is consumed, an instruction is
// emitted (and marked as a branch's), and whether the next one follows an
// interrupt; the position's next address follows the action.
struct Step {
  bool consume = true;
  bool irq = false;
  bool emit = false;
  bool branchMark = false;
  bool unmatched = false;
};

Step StepFor(uint8_t action, uint32_t a, Position& pos) {
  Step step;
  switch (action) {
    case kSkip:
    case kSkipEnd:
    case kSkipAtEnd:
      break;
    case kStartAt:
    case kAddressAt:
      pos.next = a;
      pos.nextKnown = true;
      break;
    case kAddressAgain:
      pos.next = a;
      pos.nextKnown = true;
      step.consume = false;
      break;
    case kIrqSkip:
    case kIrqMark:
      step.irq = true;
      break;
    case kIrqAddressAt:
    case kIrqNext:
      pos.next = a;
      pos.nextKnown = true;
      step.irq = true;
      break;
    case kEmitToTarget:
    case kEmitToTargetIrq:
    case kEmitBranchTaken:
      step.emit = step.branchMark = true;
      pos.next = pos.branch.target;
      step.irq = action == kEmitToTargetIrq;
      break;
    case kEmitToWord:
    case kEmitToWordIrq:
      step.emit = step.branchMark = true;
      pos.next = a;
      step.irq = action == kEmitToWordIrq;
      break;
    case kEmitAndWalk:
      step.emit = true;
      step.consume = false;
      break;
    default:
      pos.nextKnown = false;
      step.unmatched = true;
      break;
  }
  return step;
}

}  // namespace

void BuildTraceDisplayList(isa::ITargetMap& code, const uint32_t* words, uint32_t count,
                           uint32_t mode, TraceDisplayList& list) {
  Writer out(list);
  if (mode == kTraceRaw) {
    for (uint32_t i = 0; i < count; ++i) out.Put(words[i]);
    out.Finish();
    return;
  }

  uint32_t current = 0;
  bool known = false;
  bool prevIrq = false;
  int emitsForWord = 0;
  for (uint32_t w = 0; w < count;) {
    const uint32_t word = words[w];
    const uint32_t kind = TraceWordKind(word);
    const uint32_t a = TraceWordAddress(word);
    Position pos = PositionAt(code, current, known, a);
    Step step = StepFor(kActions[kind][pos.column], a, pos);
    if (step.emit) {
      uint32_t entry = kTraceEntryExecuted | (current & 0xFFFFFF);
      if (step.branchMark || prevIrq) entry |= kTraceEntryBranch;
      if (prevIrq) entry |= kTraceEntryInterrupt;
      out.Put(entry);
    }
    if (!step.consume && ++emitsForWord >= kMaxEmitsPerWord) step.consume = true;
    if (step.consume) {
      if (mode == kTraceDecodedRaw) out.Put(word);
      if (step.unmatched) {
        out.Put(kTraceEntryUnmatched | kind << 24 | pos.column << 20 | ((current >> 1) & 0xFFFFF));
      }
      ++w;
      emitsForWord = 0;
    }
    current = pos.next;
    known = pos.nextKnown;
    prevIrq = step.irq;
  }
  out.Finish();
}
