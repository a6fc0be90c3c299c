// The TRACE window: CViewTrc holds the mask (which filters the rows) and
// the search condition, builds the filtered entry list a slice per idle
// tick and takes the TRACE window words; CTextTrc shows one display-list
// entry per row in the TRACE SAVE line format and follows sync requests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "debugger/program/elf_symbols.h"
#include "debugger/target/io_blocks.h"
#include "debugger/windows/debug_services.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wnd_text.h"

namespace dbgwin {

class CViewTrc;

// A trace-entry condition, also the 12-byte profile value.
struct TraceCondition {
  uint32_t value = 0;
  uint32_t care = 0;
  uint32_t enabled = 0;
  bool Matches(uint32_t entry) const {
    const uint32_t differ = (value ^ entry) & care;
    return (differ & 0xFFFF) == 0 && (differ >> 16) == 0;
  }
};
static_assert(sizeof(TraceCondition) == 12);

// The condition fields of the TRACE words and of the condition forms.
// BRANCH and INTERRUPT test bits 28 and 27 although the rows mark branches
// and interrupts with bits 27 and 26: stored conditions rely on these bits.
struct TraceField {
  const char* word;
  const char* pattern;
  const char* label;
  int firstBit;
  int bits;
};
inline constexpr TraceField kTraceFields[] = {
    {"BRANCH", "BRANCH%k", "BRANCH:", 28, 1},
    {"INTERRUPT", "INTERRUPT%k", "INTERRUPT:", 27, 1},
    {"PC", "PC%k", "PC:", 0, 24},
};

enum TraceMenuId : int { kTraceMenu = 2700, kTracePaneMenu = 2730 };

class CTextTrc : public CWndText {
 public:
  static constexpr int32_t kColumns = 80;

  CTextTrc(IWindowApp& app, const DebugContext& context);
  void SetView(CViewTrc* view) { m_pView = view; }

  int32_t RowCount() const;
  // The entry index a row shows; -1 past the rows.
  int32_t EntryOfRow(int32_t row) const;
  // The TRACE SAVE text of a row.
  std::string LineText(int32_t row);

  int OnIdle(int count) override;
  void OnNotify(int code, intptr_t lParam) override;
  void GetLineText(int32_t line, char* text, char* fg, char* bg) override;
  void OnCellAction(int32_t column, int32_t line) override;
  void OnCursorMoved() override;
  uint32_t CanCopyAt(Cell) override;
  void CopyAt(Cell, CDropData& item) override;
  uint32_t CanPasteAt(Cell) override;
  void PasteAt(Cell, const CDropData& item) override;
  int GetContextMenuId(int32_t x, int32_t y) override;
  bool OnChar(int ch);

  // A sync request (an event or a dropped trace number) moves the cursor at
  // idle to the row of its entry, found by binary search over the rows.
  bool m_bSyncPending = false;
  int32_t m_nSyncTarget = 0;
  int32_t m_nParameter1 = -1;

 private:
  bool ReadWord(int32_t entry, uint32_t& word);

  DebugContext m_ctx;
  CViewTrc* m_pView = nullptr;
  ElfSymbolNames m_symbols;
};

// The header line above the pane.
struct TraceHeader {
  std::string number;        // "[%4d]" or "[    ]"
  bool branchCared = false;  // the B cell red
  bool pcCared = false;      // the PC cell red
};

class CViewTrc : public CViewBas {
 public:
  static constexpr int kSlice = 100;
  static constexpr int32_t kMaxEntries = kTraceListEntries;

  CViewTrc(IWindowApp& app, const DebugContext& context);
  bool OnCreate();
  int OnCommand(CDialogCommand& command) override;
  void OnNotify(int code, intptr_t lParam) override;
  int OnIdle(int count) override;
  void LoadState(const std::string& prefix, CProfile& profile) override;
  void SaveState(const std::string& prefix, CProfile& profile) override;
  TraceHeader Header() const;

  void RebuildList();
  // One filter slice: 1 while more is to do.
  int FilterSlice();
  void SearchFrom(bool backward);
  // The entry word, read under the target lock; false past the list.
  bool ReadEntry(int32_t entry, uint32_t& word);
  // Forgets that window state was restored once in this process.
  static void ResetFirstLoad();

  CTextTrc& TracePane() { return m_pane; }
  int32_t m_nTotal = 0;
  int32_t m_nFilteredCount = 0;
  TraceCondition m_mask;
  TraceCondition m_search;
  bool m_bFilteredValid = false;
  int32_t m_nScan = -1;
  int32_t m_nScanned = 0;
  std::array<uint32_t, kMaxEntries> m_filtered{};

 private:
  int EditCondition(CDialogCommand& command, TraceCondition& condition);

  DebugContext m_ctx;
  CTextTrc m_pane;
};

}  // namespace dbgwin
