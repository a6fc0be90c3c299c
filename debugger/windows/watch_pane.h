// The WATCH window: up to 32 watch points (target memory given by a symbol
// or an address, with an element kind, an addressing mode, a display kind, a
// length in bytes and an offset) and their current contents, one a line.
// The view owns the table, takes the WP words, keeps the table with the
// window state and per program, and binds entries to symbols again by name
// when the same program is loaded again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "debugger/command/command_words.h"
#include "debugger/program/elf_symbols.h"
#include "debugger/windows/buttons.h"
#include "debugger/windows/typed_pane.h"
#include "debugger/windows/view_bas.h"
#include "debugger/windows/wnd_text.h"

class CIo;
class CDialogCommand;

namespace dbgwin {

// What the watch windows read of the loaded program.
class IWatchProgram {
 public:
  virtual ~IWatchProgram() = default;
  // The identity text of the loaded program; false without one.
  virtual bool ProgramId(std::string& id) = 0;
  virtual bool SymbolTableLoaded() = 0;
  virtual bool SymbolByIndex(ElfSymbol& symbol) = 0;  // by symbol.index
  virtual bool SymbolByName(ElfSymbol& symbol) = 0;   // by symbol.name, exact
  // Every data symbol in table order (the new-watch-point form's list).
  virtual std::vector<ElfSymbol> DataSymbols() = 0;
  // The recorded source paths.
  virtual std::vector<std::string> SourceFiles() = 0;
};

// One watch point: six little-endian 32-bit words, as stored and as the
// drag item's watch-point format carries them.
struct WatchPointEntry {
  int32_t symbol = -1;  // index in the symbol table, -1 for a plain address
  uint32_t address = 0;
  int32_t type = 3;     // 10 x mode + kind
  int32_t display = 0;  // 0 HEX, 1 BIN, 2 OCT, 3 DEC, 4 ASCII
  int32_t length = 1;   // bytes
  uint32_t offset = 0;
  bool operator==(const WatchPointEntry&) const = default;
};
static_assert(sizeof(WatchPointEntry) == 24);

struct WatchTable {
  static constexpr int kMaxEntries = 32;
  int32_t count = 0;
  std::array<WatchPointEntry, kMaxEntries> entries{};
};
static_assert(sizeof(WatchTable) == 772);

// The 16 type names ("CHAR" ... "WORD%") with their codes, in table order,
// and the display names.
struct WatchTypeRow {
  const char* name;
  int32_t code;
};
std::span<const WatchTypeRow> WatchTypeNames();
inline constexpr const char* kWatchDisplayNames[] = {"HEX", "BIN", "OCT", "DEC", "ASCII"};
// The first name of a code; "WORD%" for a code outside the table.
const char* WatchTypeName(int32_t code);

class CViewWch;

// True when a key holds exactly the identity text (with its zero) of the
// loaded program.
bool StoredIdentityIs(const CProfile& profile, const std::string& key, const std::string& id);

class CTextWch : public CWndText, public ITypedPane {
 public:
  CTextWch(IWindowApp& app, CIo& io, CViewWch& view);

  void GetLineText(int32_t line, char* text, char* fg, char* bg) override;
  void OnNotify(int code, intptr_t lParam) override;
  void OnCellAction(int32_t column, int32_t line) override;
  uint32_t CanCutAt(Cell) override;
  void CutAt(Cell cell, CDropData& item) override;
  uint32_t CanCopyAt(Cell) override;
  void CopyAt(Cell cell, CDropData& item) override;
  uint32_t CanPasteAt(Cell) override;
  void PasteAt(Cell cell, const CDropData& item) override;
  int GetContextMenuId(int32_t x, int32_t y) override;
  bool OnChar(uint8_t) override { return false; }
  // Delete removes the watch point at the cursor line.
  bool OnDeleteKey() override;

  int32_t m_nParameter1 = -1;  // the line under the last right click
  bool m_bNotCurrent = false;  // of the line being drawn

 private:
  // The line's bytes from `address`: false when any is not current.
  bool ReadBytes(uint32_t address, uint8_t* out, int count);

  CIo& m_io;
  CViewWch& m_view;
};

class CViewWch : public CViewBas {
 public:
  CViewWch(IWindowApp& app, CIo& io, IWatchProgram& program);

  CTextWch& TextPane() { return m_text; }
  IWatchProgram& Program() { return m_program; }
  const WatchTable& Table() const { return m_table; }
  CButtonWch& NewButton() { return m_button; }

  // n (1-based) within the table replaces that entry, else the entry is
  // appended while there is room; false when nothing changed.
  bool SetEntry(int32_t n, const WatchPointEntry& entry);
  void DeleteEntry(int32_t index);
  void ClearAll();
  // The table under the program's keys (title + "=WpTable"), with the
  // symbol names it binds to (title + "=WpSymbol").
  void SaveTableAp();
  void RestoreTableAp(intptr_t level);
  // The symbol name an entry shows (at most `limit` characters), or empty.
  std::string SymbolName(const WatchPointEntry& entry, size_t limit);

  bool OnCreate(IPaneHost* paneHost);
  int OnCommand(CDialogCommand& command) override;
  void OnNotify(int code, intptr_t lParam) override;
  // The table under prefix + "/WchPoint", taken back only when
  // prefix + "FileId" holds the loaded program's identity.
  void LoadState(const std::string& prefix, CProfile& profile) override;
  void SaveState(const std::string& prefix, CProfile& profile) override;

  static std::span<const CommandWord> Words();
  // The first LoadState of the process leaves the table alone (the start-up
  // restore); tests start over with this.
  static void ResetTableSkip();

 private:
  int OnWpCommand(CDialogCommand& command);
  int Define(CDialogCommand& command);
  void UpdatePane();
  CProfile* Profile();
  std::string Title();

  CIo& m_io;
  IWatchProgram& m_program;
  WatchTable m_table;
  CButtonWch m_button;
  CTextWch m_text;
};

}  // namespace dbgwin
