// CPdFrm: the call-frame unwinder over the program's ".debug_frame". Given a
// frame's registers and PC it finds the FDE that covers the PC, runs its
// CIE's and its own instructions up to the PC and computes the caller's
// registers, PC and canonical frame address (CFA), reading saved values from
// target memory through its one virtual operation. Functions that return
// with IRET are marked as interrupt handlers at load: their frames hold one
// word more, so their return address lies 2 bytes lower.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/cursor.h"

// The unwinder knows registers 0-21 by their DWARF numbers (R0-R15, R15 the
// stack pointer; the CIE names the return-address register).
inline constexpr uint32_t MAX_FRM_REGISTER = 22;

// Rule kinds of a register.
enum PdFrmRule : uint8_t {
  kRuleSameValue = 0,
  kRuleUndefined = 1,
  kRuleOffset = 2,     // saved at CFA + N
  kRuleValOffset = 3,  // its value is CFA + N
  kRuleRegister = 4,   // its value is register R of the frame being unwound
};

// The rules of one unwind step; zeroed, every register keeps its value and
// CFA = R0 + 0.
struct PdFrmContext {
  uint32_t dwPc = 0;
  uint32_t dwFunctionStart = 0;
  uint32_t dwCodeAlign = 0;
  int32_t nDataAlign = 0;
  uint32_t dwReturnRegister = 0;
  uint8_t bCfaRegister = 0;
  int32_t nCfaOffset = 0;
  uint8_t abRule[MAX_FRM_REGISTER] = {};
  int32_t anOperand[MAX_FRM_REGISTER] = {};
  uint32_t bInterruptHandler = 0;
};

// The caller's frame block: the frame in, its caller out.
struct PdFrmRegisters {
  uint32_t dwReturnWidth = 4;    // bytes read for a saved return address
  uint32_t dwRegisterWidth = 2;  // bytes read for any other saved register
  uint32_t dwSpRegister = 15;
  uint32_t dwPc = 0;
  uint32_t adwReg[MAX_FRM_REGISTER] = {};
  uint32_t dwFunctionStart = 0;      // out
  uint32_t dwCfa = 0;                // out
  std::string* pRuleText = nullptr;  // when given, receives the rule listing
};

class CPdFrm {
 public:
  virtual ~CPdFrm() = default;

  // Forgets the previous program, then reads the image's ".debug_frame".
  // No image: true with nothing to unwind. The image must outlive the
  // loaded state. `error` (when given) receives the reason of a failure.
  bool Load(const uint8_t* image, uint32_t size, std::string* error = nullptr);
  void Clear();
  bool Loaded() const { return m_bLoaded != 0; }
  // One unwind step; false when nothing is loaded, no FDE covers the PC, an
  // instruction is refused or a saved value cannot be read.
  bool Unwind(PdFrmRegisters& regs);
  // The only way the unwinder reads target memory; nonzero on success.
  virtual int ReadMemory(void* destination, uint32_t address, uint32_t length);

  // Offsets (in ".debug_frame") of the interrupt handlers' FDEs.
  const std::vector<uint32_t>& InterruptHandlers() const { return m_adwIrqHandler; }
  // The rule listing of a context: "CFA=R15+04 R00=SAME   ...".
  static std::string FormatRules(const PdFrmContext& context);

 protected:
  // Inner steps of Load and Unwind. Offsets are in ".debug_frame".
  // The FDE that covers the context's PC (its index in the entry list);
  // fills the function start and the interrupt-handler flag.
  bool FindFde(PdFrmContext& context, size_t& fde) const;
  bool ExecCie(uint32_t cie, PdFrmContext& context) const;
  bool ExecInst(uint32_t start, uint32_t end, PdFrmContext& context,
                const PdFrmContext& restore) const;
  bool RestoreRegs(const PdFrmContext& context, PdFrmRegisters& regs);
  void CheckIrqHandler();

 private:
  // One entry of the section, checked at load.
  struct Entry {
    uint32_t offset = 0;  // of its length word
    uint32_t end = 0;     // one past its last byte
    bool cie = false;
    uint32_t cie_offset = 0;  // FDE: its CIE
    uint32_t location = 0;    // FDE: initial location
    uint32_t range = 0;       // FDE: address range
  };
  bool ReadEntries(std::string* error);
  const Entry* EntryAt(uint32_t offset) const;
  void BuildFdeIndex();
  bool Fail(std::string* error, const std::string& text);

  uint32_t m_bLoaded = 0;
  const uint8_t* m_pImage = nullptr;
  uint32_t m_dwImageSize = 0;
  const uint8_t* m_pFrame = nullptr;
  uint32_t m_dwFrameSize = 0;
  std::vector<uint32_t> m_adwIrqHandler;
  std::vector<Entry> m_entries;
  // Disjoint address spans, rising, each with the entry that covers it: the
  // first FDE of the section whose range holds the span.
  struct FdeSpan {
    uint64_t start = 0, end = 0;
    size_t entry = 0;
  };
  std::vector<FdeSpan> m_fdeSpans;
};

// The program's one unwinder: a plain CPdFrm until a provider that reaches
// the target installs itself (null puts the plain one back).
CPdFrm& ThePdFrm();
void InstallPdFrm(CPdFrm* provider);
