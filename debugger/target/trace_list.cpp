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

    uint32_t column = 0;
    uint32_t next = current;
    bool nextKnown = false;
    isa::BranchInfo branch;
    if (known) {
      if (!isa::DecodeBranch(code, current, branch)) {
        column = 1;
      } else {
        next = current + branch.length;
        nextKnown = true;
        const uint32_t odd = a == current ? 1 : 0;
        switch (branch.kind) {
          case isa::kBranchNone:
            column = 2 + odd;
            break;
          case isa::kBranchDirect:
          case isa::kBranchReset:
            column = (a == branch.target ? 6 : 4) + odd;
            break;
          case isa::kBranchConditional:
            column = 8 + odd;
            break;
          default:
            column = 10 + odd;
            break;
        }
      }
    }

    const uint8_t action = kActions[kind][column];
    bool consume = true;
    bool irq = false;
    bool emit = false;
    bool branchMark = false;
    bool unmatched = false;
    switch (action) {
      case kSkip:
      case kSkipEnd:
      case kSkipAtEnd:
        break;
      case kStartAt:
      case kAddressAt:
        next = a;
        nextKnown = true;
        break;
      case kAddressAgain:
        next = a;
        nextKnown = true;
        consume = false;
        break;
      case kIrqSkip:
      case kIrqMark:
        irq = true;
        break;
      case kIrqAddressAt:
      case kIrqNext:
        next = a;
        nextKnown = true;
        irq = true;
        break;
      case kEmitToTarget:
      case kEmitToTargetIrq:
      case kEmitBranchTaken:
        emit = branchMark = true;
        next = branch.target;
        irq = action == kEmitToTargetIrq;
        break;
      case kEmitToWord:
      case kEmitToWordIrq:
        emit = branchMark = true;
        next = a;
        irq = action == kEmitToWordIrq;
        break;
      case kEmitAndWalk:
        emit = true;
        consume = false;
        break;
      default:
        nextKnown = false;
        unmatched = true;
        break;
    }

    if (emit) {
      uint32_t entry = kTraceEntryExecuted | (current & 0xFFFFFF);
      if (branchMark || prevIrq) entry |= kTraceEntryBranch;
      if (prevIrq) entry |= kTraceEntryInterrupt;
      out.Put(entry);
    }
    if (!consume && ++emitsForWord >= kMaxEmitsPerWord) consume = true;
    if (consume) {
      if (mode == kTraceDecodedRaw) out.Put(word);
      if (unmatched) {
        out.Put(kTraceEntryUnmatched | kind << 24 | column << 20 | ((current >> 1) & 0xFFFFF));
      }
      ++w;
      emitsForWord = 0;
    }
    current = next;
    known = nextKnown;
    prevIrq = irq;
  }
  out.Finish();
}
