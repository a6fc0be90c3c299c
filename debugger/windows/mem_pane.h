// The RAM and ROM windows: a hex and character dump of target memory, 16
// bytes a line. The view keeps the display mode, the shown and marked range
// tables and the line map, and takes the window words; the pane draws the
// lines from the target I/O object and turns typing, cut, copy and paste
// into E, F and M commands. RAM and ROM share one design and differ in
// their address space, formats and colours.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "debugger/command/command_words.h"
#include "debugger/windows/buttons.h"
#include "debugger/windows/combos.h"
#include "debugger/windows/range_table.h"
#include "debugger/windows/typed_pane.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wnd_text.h"

class CIo;
class CDialogCommand;

namespace dbgwin {

class CViewMem;

// Access-flag modes: "OFF", "WRITE", "READ", "READWRITE", "NOT". The target
// I/O object reports no per-byte access attribute, so nothing sets a mode
// other than OFF; the frame (selector, menu entries, "/Map") is kept.
inline constexpr const char* kAccessFlagNames[] = {"OFF", "WRITE", "READ", "READWRITE", "NOT"};
// True when the mode paints a byte whose two-bit access attribute is `attr`.
bool AccessFlagSelects(int mode, uint8_t attr);

// A line shows its marked bytes in 'N' and, in RAM, a byte the running
// target could not deliver as "**" and '*'. Typing a hex digit or a
// character runs "+e address value"; a cut copies and fills the range with
// 0 ("+F"); a paste writes a byte list with "+E" (in lines of at most 256
// bytes) or moves a range there with "+M".
class CTextMem : public CWndText, public ITypedPane {
 public:
  CTextMem(IWindowApp& app, CIo& io, CViewMem& view);

  // Column layout: byte i of a line at 3i (hex) and 48 + i (character),
  // mirrored with display-mode bit 0.
  static constexpr int32_t kCharColumn = 48;
  // The address of a cell, or -1.
  int64_t CellAddress(int32_t column, int32_t line) const;

  void GetLineText(int32_t line, char* text, char* fg, char* bg) override;
  int GetCellType(int32_t column, int32_t line, int mode) override;
  bool IsCellSelected(int32_t column, int32_t line) override;
  void OnNotify(int code, intptr_t lParam) override;
  uint32_t CanCutAt(Cell) override;
  void CutAt(Cell cell, CDropData& item) override;
  uint32_t CanCopyAt(Cell) override;
  void CopyAt(Cell cell, CDropData& item) override;
  uint32_t CanPasteAt(Cell) override;
  void PasteAt(Cell cell, const CDropData& item) override;
  int GetContextMenuId(int32_t x, int32_t y) override;
  bool OnChar(uint8_t ch) override;

  // The whole pane and the view's header changed (mode, line count).
  void RefreshAll();
  // The cursor line's first address for the view's header, or -1.
  uint32_t m_nParameter3 = 0;

 protected:
  bool IsRam() const;
  // "%X" of the address at a cell, then the selection collapses.
  std::string AddressAnswer(Cell cell);

  CIo& m_io;
  CViewMem& m_view;
};

class CTextRam : public CTextMem {
 public:
  CTextRam(IWindowApp& app, CIo& io, CViewMem& view);
};

class CTextRom : public CTextMem {
 public:
  CTextRom(IWindowApp& app, CIo& io, CViewMem& view);
};

// One item of a view's header: text at a cell row and column of the view
// (row 0 the control row, row 1 the column header, then one row a line).
struct HeaderText {
  int32_t row = 0;
  int32_t column = 0;
  std::string text;
};

class CViewMem : public CViewBas {
 public:
  enum class Space { kRam, kRom };
  // The address column left of the pane (" %06X "), in cells.
  static constexpr int32_t kAddressColumnCells = 8;
  CViewMem(IWindowApp& app, CIo& io, Space space);
  ~CViewMem() override;

  Space GetSpace() const { return m_space; }
  CTextMem& TextPane() { return *m_pText; }

  // For the pane.
  int64_t LineToAddress(int32_t line) const;
  int32_t AddressToLine(uint32_t address) const;
  // The enable (mark) values of the 16 bytes from address on; filling stops
  // at the first address outside the space, leaving the rest as given.
  void GetEnableFlags(uint32_t address, uint8_t flags[16]) const;
  void GetMarkFlags(uint32_t address, uint8_t flags[16]) const;
  int32_t Mode() const { return m_nMode; }
  int32_t AccessFlagMode() const { return m_nAccessFlag; }
  // The check mark of an item of the RAM window's "Access Flag" menu
  // (42490 to 42494): the item of the access-flag mode is checked; -1 for
  // any other item.
  int AccessFlagMenuCheck(int id) const;

  void SetMode(int32_t mode);
  void SetEnableRange(uint64_t lo, uint64_t hi, uint32_t value);
  void SetMarkRange(uint64_t lo, uint64_t hi, uint32_t value);
  void RebuildLineMap();
  // RAM: hides what the current chip has no data memory for.
  void ApplyChipMap();
  // Everything shown (within the chip's memory) and nothing marked.
  void ResetRanges();

  // Creates the pane (the created flag follows).
  bool OnCreate(IPaneHost* paneHost);
  int OnCommand(CDialogCommand& command) override;
  void OnNotify(int code, intptr_t lParam) override;
  // The state under prefix + "/Mode", "/Enable" and "/Mark", and RAM's
  // access-flag mode under "/Map".
  void LoadState(const std::string& prefix, CProfile& profile) override;
  void SaveState(const std::string& prefix, CProfile& profile) override;
  void RedrawHeader(int) override;

  // The header model the canvas draws: the control-row labels, the column
  // header from the pane's origin column, and the address column for the
  // pane's visible lines.
  std::vector<HeaderText> BuildHeader() const;

  const RangeTable& EnableTable() const { return m_enable; }
  const RangeTable& MarkTable() const { return m_mark; }
  int32_t LineCount() const { return m_lines.LineCount(); }
  CComboChoice& ModeSelector() { return m_modeSelector; }
  CButtonBas& AllButton() { return *m_pButton; }
  // RAM's access-flag selector (null for ROM): it shows the mode, which
  // nothing changes, so the window shows it disabled.
  CComboChoice* AccessSelector() { return m_pAccessSelector.get(); }

  // The window words, in their dispatch order.
  static std::span<const CommandWord> RamWords();
  static std::span<const CommandWord> RomWords();

 protected:
  uint32_t Lower() const { return m_enable.Lower(); }
  uint32_t Upper() const { return m_enable.Upper(); }
  uint32_t RomEnd() const;
  void OnRangeChanged(bool enable);
  void GetFlags(const RangeTable& table, uint32_t address, uint8_t flags[16]) const;

  CIo& m_io;
  Space m_space;
  int32_t m_nMode = 0;
  int32_t m_nAccessFlag = 0;
  bool m_bCreated = false;
  RangeTable m_enable;
  RangeTable m_mark;
  LineMap m_lines;
  std::unique_ptr<CTextMem> m_pText;
  std::unique_ptr<CButtonBas> m_pButton;
  CComboChoice m_modeSelector;
  std::unique_ptr<CComboChoice> m_pAccessSelector;
};

class CViewRam : public CViewMem {
 public:
  CViewRam(IWindowApp& app, CIo& io) : CViewMem(app, io, Space::kRam) {}
};

class CViewRom : public CViewMem {
 public:
  CViewRom(IWindowApp& app, CIo& io) : CViewMem(app, io, Space::kRom) {}
};

}  // namespace dbgwin
