// The REGISTER window: CTextReg, the CPU's register block in a fixed
// 26 x 17 form, edited by typing hex digits into its fields (each digit an
// R command that sets its nibble) and by copy and paste of register
// tables; CViewReg only hosts it. Each flag of the PSW has a field of its
// own (its bits by shift and mask), and the fields show asterisks while the
// registers cannot be read.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/target/io_blocks.h"
#include "debugger/windows/debug_services.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wnd_text.h"

namespace dbgwin {

class CTextReg : public CWndText {
 public:
  static constexpr int32_t kColumns = 26;
  static constexpr int32_t kLines = 17;

  CTextReg(IWindowApp& app, const DebugContext& context);

  // The field letter of a cell ('A' to 'R'), or 0.
  char FieldAt(int32_t column, int32_t line);
  // The command a hex digit typed at the cursor runs; empty for none.
  std::string TypedCommand(char digit);

  void GetLineText(int32_t line, char* text, char* fg, char* bg) override;
  // The register block and chip index the target I/O object keeps.
  bool RefreshShowsOnlyTargetState() const override { return true; }
  int GetCellType(int32_t column, int32_t line, int mode) override;
  uint32_t CanCopyAt(Cell cell) override;
  void CopyAt(Cell cell, CDropData& item) override;
  uint32_t CanPasteAt(Cell cell) override;
  void PasteAt(Cell cell, const CDropData& item) override;
  // A character: hex digits edit the field at the cursor; true when taken.
  bool OnChar(int ch);

 private:
  void ReadState();
  bool HasRegister(int n) const { return n >= 0 && n < 16 && (m_wRegMask >> n & 1) != 0; }

  DebugContext m_ctx;
  ::DtIodReg m_reg{};
  std::string m_strChip;
  uint16_t m_wRegMask = 0xFFFF;
  uint32_t m_dwIrqMask = 0;
};

class CViewReg : public CViewBas {
 public:
  CViewReg(IWindowApp& app, const DebugContext& context);
  bool OnCreate();
  CTextReg& RegisterPane() { return m_pane; }

 private:
  CTextReg m_pane;
};

}  // namespace dbgwin
