// The PORT window: the current chip's special-function registers, one a
// line (address, name and the eight bits), set bit by bit by typing 0 or 1.
// Every change is a PORT command; the view only frames the pane.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debugger/core/settings/chip_description.h"
#include "debugger/windows/combos.h"
#include "debugger/windows/mem_pane.h"
#include "debugger/windows/typed_pane.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wnd_text.h"

class CIo;

namespace dbgwin {

class CViewPot;

class CTextPot : public CWndText, public ITypedPane {
 public:
  // `tables` hold the SFR names (the process's tables unless given).
  CTextPot(IWindowApp& app, CIo& io, CViewPot& view, const ChipTables* tables = nullptr);

  // W: the longest register name, at least 8; the bits are at W + 6 to W + 13.
  int32_t NameWidth() const { return m_nNameWidth; }
  // Reads the current chip's register list again (creation, program loaded).
  void LoadMap();
  const std::vector<SfrNameRow>& Registers() const { return m_rows; }

  void GetLineText(int32_t line, char* text, char* fg, char* bg) override;
  int GetCellType(int32_t column, int32_t line, int mode) override;
  void OnNotify(int code, intptr_t lParam) override;
  uint32_t CanCopyAt(Cell cell) override;
  void CopyAt(Cell cell, CDropData& item) override;
  uint32_t CanPasteAt(Cell cell) override;
  void PasteAt(Cell cell, const CDropData& item) override;
  bool OnChar(uint8_t ch) override;

 private:
  // The bit (7 to 0) of a bit cell, or -1.
  int BitAt(Cell cell) const;
  // Runs "+PORT name=value" for a register whose name is a plain word.
  void SetRegister(const SfrNameRow& row, uint32_t value, const char* format);

  CIo& m_io;
  CViewPot& m_view;
  const ChipTables& m_tables;
  int32_t m_nNameWidth = kMinSfrNameWidth;
  std::vector<SfrNameRow> m_rows;
};

class CViewPot : public CViewBas {
 public:
  CViewPot(IWindowApp& app, CIo& io, const ChipTables* tables = nullptr);

  CTextPot& TextPane() { return m_text; }
  // Nothing sets another mode than OFF (the target reports no access
  // attribute); the selector stays disabled.
  int32_t AccessFlagMode() const { return m_nAccessFlag; }
  CComboChoice& AccessSelector() { return m_selector; }

  bool OnCreate(IPaneHost* paneHost);
  // PORT lines always go on to the command families.
  int OnCommand(CDialogCommand&) override { return 0; }
  void LoadState(const std::string& prefix, CProfile& profile) override;
  void SaveState(const std::string& prefix, CProfile& profile) override;
  void RedrawHeader(int) override;
  // "Access" in the control row and the bit header above the pane's bit
  // columns, scrolled sideways with the pane.
  std::vector<HeaderText> BuildHeader() const;

 private:
  int32_t m_nAccessFlag = 0;
  CComboChoice m_selector;
  CTextPot m_text;
};

}  // namespace dbgwin
