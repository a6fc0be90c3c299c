// The word-space (ZEM) window: the target adapter's raw 16-bit word space,
// one bank (interface function) at a time, 16 words a line, with hex and
// character typing that writes the words straight through the target I/O
// object's raw access (CIo::RawAccess).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/windows/combos.h"
#include "debugger/windows/mem_pane.h"
#include "debugger/windows/typed_pane.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/word_batch.h"
#include "debugger/windows/wnd_text.h"

class CIo;

namespace dbgwin {

class CTextZem : public CWndText, public ITypedPane {
 public:
  CTextZem(IWindowApp& app, CIo& io);

  uint16_t m_nBank = 0;

  void GetLineText(int32_t line, char* text, char* fg, char* bg) override;
  int GetCellType(int32_t column, int32_t line, int mode) override;
  bool OnChar(uint8_t ch) override;

 private:
  uint16_t ReadWord(uint32_t address);
  void WriteWord(uint32_t address, uint16_t value);

  CIo& m_io;
};

class CViewZem : public CViewBas, public IWordFollower {
 public:
  CViewZem(IWindowApp& app, CIo& io);

  CTextZem& TextPane() { return m_text; }
  CComboZem& BankSelector() { return m_bankSelector; }
  // Shows another bank from its first line.
  void ShowBank(uint16_t bank);
  // A one-operand listing: the bank shown and the cursor on the word, both
  // centred.
  void FollowWord(uint16_t bank, uint16_t address) override;
  // The command words go to `batch` (not owned; null: the window takes no
  // words). The batch's run flag ends in the view's idle step.
  void AttachWordBatch(CWordBatch* batch) { m_pWordBatch = batch; }
  int OnCommand(CDialogCommand& command) override;
  int OnIdle(int count) override;

  bool OnCreate(IPaneHost* paneHost);
  // A restored window starts on bank F; the bank it showed is written only.
  void LoadState(const std::string& prefix, CProfile& profile) override;
  void SaveState(const std::string& prefix, CProfile& profile) override;
  void RedrawHeader(int) override;
  // The word-column header and the " bank:address" column.
  std::vector<HeaderText> BuildHeader() const;

 private:
  CComboZem m_bankSelector;
  CTextZem m_text;
  CWordBatch* m_pWordBatch = nullptr;
};

}  // namespace dbgwin
