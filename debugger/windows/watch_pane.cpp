/*
 * Keeps a table of watch points and shows each as one text line with the target memory it refers
 * to. The view owns the table, while the pane draws it and turns cursor lines, keys and clipboard
 * actions into table changes. Edits pass through SetEntry, DeleteEntry or ClearAll, which store
 * the table in the application profile and then resize the pane. Loading a program clears the
 * table and may rebuild it from that profile, finding symbols again by name. LoadState and
 * SaveState keep a second copy, tied to the program's identity.
 */
#include "debugger/windows/watch_pane.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "debugger/command/command_text.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/notify_codes.h"
#include "debugger/core/settings/profile.h"
#include "debugger/target/cio.h"
#include "debugger/windows/drop_data.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace dbgwin {

using platform::StrPrintf;

namespace {

// The tens digit of a code is the addressing mode and the units digit the element kind, so 24 is
// mode 2 with kind 4. GetLineText takes the codes apart this way, so a new row must fit the
// scheme.
constexpr WatchTypeRow kTypes[] = {
    {"CHAR", 1},   {"INT", 2},   {"BYTE", 3},   {"WORD", 4},   {"CHAR#", 11}, {"INT#", 12},
    {"BYTE#", 13}, {"WORD#", 14}, {"CHAR*", 21}, {"INT*", 22}, {"BYTE*", 23}, {"WORD*", 24},
    {"CHAR%", 31}, {"INT%", 32}, {"BYTE%", 33}, {"WORD%", 34},
};
// Indexed by an entry's display code; the order must agree with the cases of the switch in
// GetLineText.
constexpr const char* kFormatNames[] = {"Hex", "Bin", "Oct", "Dec", "Asc"};
constexpr int32_t kWatchColumns = 128;
constexpr int32_t kAddressColumn = 39;

constexpr CommandWord kWords[] = {
    {"WP", "[CLEAR ALL|CLEAR n|MODIFY n|[REPLACE:n] [MODULE:file] [TYPE:t] [DISPLAY:d] [LEN:n] [OFFSET:a] target]",
     "defines, changes and clears the watch window's watch points; alone, opens the new-watch-point form"},
};

// Shared by all watch views: the first LoadState after start or after ResetTableSkip leaves the
// table alone and loads only the pane's state.
std::atomic<bool> g_tableSkipDone{false};

}  // namespace

bool StoredIdentityIs(const CProfile& profile, const std::string& key, const std::string& id) {
  std::vector<char> stored(4096, 0);
  const int i = profile.GetProfile(key, stored.data(), -static_cast<int>(stored.size()));
  if (i < 0) return false;
  // Ends the buffer whatever was stored, so the comparison as a C string stays inside it.
  stored.back() = 0;
  return id == stored.data();
}

namespace {

// Writes into one line's cells and clips at the grid's width.
struct LineWriter {
  char* text;
  int32_t cols;
  int32_t pos = 0;
  void Put(const std::string& s) {
    for (char c : s) {
      if (pos >= 0 && pos < cols) text[pos] = c;
      // Advances past the clip limit too, so pos tells the caller how wide the text really was.
      ++pos;
    }
  }
};

// Highest bit first: value 5 with 8 digits gives 00000101.
std::string Binary(uint32_t value, int digits) {
  std::string out;
  for (int i = digits - 1; i >= 0; --i) out.push_back((value >> i) & 1 ? '1' : '0');
  return out;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

}  // namespace

std::span<const WatchTypeRow> WatchTypeNames() { return kTypes; }

// An unknown code still yields a name from the table, so the line built for MODIFY keeps its type
// word.
const char* WatchTypeName(int32_t code) {
  for (const WatchTypeRow& t : kTypes)
    if (t.code == code) return t.name;
  return "WORD%";
}

// ---- the pane ----

CTextWch::CTextWch(IWindowApp& app, CIo& io, CViewWch& view) : CWndText(app), m_io(io), m_view(view) {
  m_nCols = kWatchColumns;
  m_nLines = 0;
  m_bSelectable = false;
  m_bDropInTextOnly = false;
  m_nRefreshMode = 2;
  m_notifyCodes = {ZN_MEMORY_CHANGED};
}

// The count must be 1 or 2, because attr has room for two bytes. The bytes are delivered even when
// the result is false, which only says that at least one of them is not current.
bool CTextWch::ReadBytes(uint32_t address, uint8_t* out, int count) {
  uint8_t attr[2] = {};
  m_io.AccessMemory(CIo::kOpGet, out, address, count);
  m_io.GetMemoryAttributes(attr, address, count);
  for (int i = 0; i < count; ++i)
    if ((attr[i] & CIo::kAttrNotCurrent) != 0) return false;
  return true;
}

void CTextWch::GetLineText(int32_t line, char* text, char*, char*) {
  const WatchTable& table = m_view.Table();
  if (line < 0 || line >= table.count) return;
  const WatchPointEntry& e = table.entries[static_cast<size_t>(line)];
  m_bNotCurrent = false;
  LineWriter w{text, m_nCols};
  // The remainder keeps the number at two digits, so the hundredth line shows 00.
  w.Put(StrPrintf("%02d)", (line + 1) % 100));
  w.pos = 4;
  const int kind = e.type % 10, mode = e.type / 10;
  static constexpr char kKinds[] = "?CIBW";
  static constexpr char kModes[] = " #*%&";
  const bool known = e.type >= 0 && kind >= 1 && kind <= 4 && mode <= 4;
  w.Put(known ? std::string{kKinds[kind], kModes[mode], ' '} : std::string("?? "));
  const std::string name = m_view.SymbolName(e, 12);
  w.Put(e.symbol >= 0 && !name.empty() ? name : StrPrintf("%02X", e.address));
  if (e.offset != 0) w.Put(StrPrintf("+%X", e.offset));
  w.Put(" ");
  w.Put(StrPrintf("%s-L%d", e.display >= 0 && e.display <= 4 ? kFormatNames[e.display] : "Hex", e.length));
  // A fixed column lines the addresses up; a longer description is overwritten from here on.
  w.pos = kAddressColumn;
  uint32_t data = e.address + e.offset;
  // Modes 1 to 3 read a pointer first, low byte first when it has two bytes. For BYTE# at address
  // 10 with offset 2, all hex, a pointer byte of 20 gives data address 22, drawn as
  // [[0010]+2]=[0022]=. Mode 2 also adds 7F00, giving 7F22.
  if (mode >= 1 && mode <= 3) {
    const int pointerSize = mode == 3 ? 2 : 1;
    uint8_t pointer[2] = {};
    if (!ReadBytes(e.address, pointer, pointerSize)) m_bNotCurrent = true;
    const uint32_t p = pointerSize == 2 ? uint32_t(pointer[0]) | uint32_t(pointer[1]) << 8 : pointer[0];
    const std::string inner = e.offset != 0 ? StrPrintf("[%04X]+%X", e.address, e.offset) : StrPrintf("[%04X]", e.address);
    w.Put(mode == 2 ? "[7F00+" + inner + "]=" : "[" + inner + "]=");
    data = p + e.offset + (mode == 2 ? 0x7F00 : 0);
    w.Put(m_bNotCurrent ? std::string("[????]=") : StrPrintf("[%04X]=", data));
  } else {
    // Mode 4 drops the offset and reads at the entry's address itself.
    if (mode == 4) data = e.address;
    w.Put(StrPrintf("[%04X]=", data));
  }
  const int size = kind == 2 || kind == 4 ? 2 : 1;
  const bool isSigned = kind == 1 || kind == 2;
  // The length counts bytes and is rounded up to whole elements: length 3 with two-byte elements
  // reads at 0 and 2. The not-current flag is not reset between elements, so after one such read
  // the rest of the line is starred as well.
  for (int32_t used = 0; used < e.length && w.pos < kWatchColumns; used += size) {
    uint8_t bytes[2] = {};
    if (!ReadBytes(data + static_cast<uint32_t>(used), bytes, size)) m_bNotCurrent = true;
    uint32_t value = size == 2 ? uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 : bytes[0];
    std::string element;
    switch (e.display) {
      case 1: element = Binary(value, 8 * size) + " "; break;
      case 2: element = StrPrintf(size == 2 ? "%06o " : "%03o ", value); break;
      case 3:
        if (isSigned) {
          // The narrowing cast restores the sign: byte FF prints as -1 for CHAR, but as 255 for
          // BYTE.
          const int32_t s = size == 2 ? int16_t(value) : int8_t(value);
          element = StrPrintf("%d ", s);
        } else {
          element = StrPrintf("%u ", value);
        }
        // The width of a decimal depends on its value, so one that is not current becomes a single
        // star.
        if (m_bNotCurrent) element = "*";
        break;
      case 4: {
        const uint8_t c = static_cast<uint8_t>(value);
        element = std::string(1, c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.');
        break;
      }
      default: element = StrPrintf(size == 2 ? "%04X " : "%02X ", value);
    }
    // Spaces survive, so FF followed by a space turns into two stars and a space and the columns
    // hold.
    if (m_bNotCurrent)
      for (char& c : element)
        if (c != ' ') c = '*';
    w.Put(element);
  }
}

void CTextWch::OnNotify(int code, intptr_t lParam) {
  if (code == ZN_QUERY_PARAMETER1) {
    // Answers with the one-based number of the line last tested by GetContextMenuId, or with an
    // empty text when that point was above the pane.
    if (auto* answer = reinterpret_cast<std::string*>(lParam); answer != nullptr)
      *answer = m_nParameter1 < 0 ? std::string() : StrPrintf("%d", m_nParameter1 + 1);
    return;
  }
  CWndText::OnNotify(code, lParam);
}

void CTextWch::OnCellAction(int32_t, int32_t line) {
  if (line >= 0 && line < m_view.Table().count) m_app.ExecuteCommand(StrPrintf("@wp modify %d", line + 1));
}

uint32_t CTextWch::CanCutAt(Cell) { return m_view.Table().count > 0 ? uint32_t{DDF_WATCHPOINT} : 0u; }
uint32_t CTextWch::CanCopyAt(Cell cell) { return CanCutAt(cell); }

// Uses the cursor's line and ignores the cell passed in. A symbol of -1 travels as an unsigned
// value and PasteAt casts it back.
void CTextWch::CopyAt(Cell, CDropData& item) {
  const int32_t line = m_ptCursor.line;
  if (line < 0 || line >= m_view.Table().count) return;
  const WatchPointEntry& e = m_view.Table().entries[static_cast<size_t>(line)];
  item.m_watchPoint = {static_cast<uint32_t>(e.symbol), e.address, static_cast<uint32_t>(e.type),
                       static_cast<uint32_t>(e.display), static_cast<uint32_t>(e.length), e.offset};
  item.m_present = DDF_WATCHPOINT;
  item.m_wanted = DDF_DEFAULT_WANTED;
}

void CTextWch::CutAt(Cell cell, CDropData& item) {
  const int32_t line = m_ptCursor.line;
  if (line < 0 || line >= m_view.Table().count) return;
  // The copy must come first, because DeleteEntry moves the following entries into this place.
  CopyAt(cell, item);
  m_view.DeleteEntry(line);
}

uint32_t CTextWch::CanPasteAt(Cell) { return DDF_WATCHPOINT; }

void CTextWch::PasteAt(Cell, const CDropData& item) {
  if (!item.Has(DDF_WATCHPOINT) || m_view.Table().count >= WatchTable::kMaxEntries) return;
  const auto& w = item.m_watchPoint;
  // Number 0 makes SetEntry append; the length is raised to at least 1.
  m_view.SetEntry(0, {static_cast<int32_t>(w[0]), w[1], static_cast<int32_t>(w[2]), static_cast<int32_t>(w[3]),
                      std::max(static_cast<int32_t>(w[4]), 1), w[5]});
}

int CTextWch::GetContextMenuId(int32_t, int32_t y) {
  const int32_t height = m_nLineHeight > 0 ? m_nLineHeight : 1;
  m_nParameter1 = y < 0 ? -1 : m_ptOrigin.line + y / height;
  return m_nParameter1 >= 0 && m_nParameter1 < m_view.Table().count ? 3030 : 0;
}

bool CTextWch::OnDeleteKey() {
  const int32_t line = m_ptCursor.line;
  if (line < 0 || line >= m_view.Table().count) return false;
  m_view.DeleteEntry(line);
  return true;
}

// ---- the view ----

CViewWch::CViewWch(IWindowApp& app, CIo& io, IWatchProgram& program)
    : CViewBas(app), m_io(io), m_program(program), m_button(app), m_text(app, io, *this) {
  SetPane(&m_text);
}

std::span<const CommandWord> CViewWch::Words() { return kWords; }
void CViewWch::ResetTableSkip() { g_tableSkipDone = false; }

CProfile* CViewWch::Profile() { return m_pHost != nullptr ? m_pHost->DefaultProfile() : nullptr; }
std::string CViewWch::Title() { return m_pHost != nullptr ? m_pHost->DocumentTitle() : std::string(); }

bool CViewWch::OnCreate(IPaneHost* paneHost) {
  if (!m_text.Create(paneHost)) return false;
  const FontMetrics& m = m_app.Metrics();
  // The doubling yields 128 cells across, the full kWatchColumns, and 32 lines down, plus edges,
  // scroll bars and one form line.
  FitFrameToContent(2 * (m.edgeX + 64 * m.cellWidth) + m.vScrollWidth,
                    2 * (m.edgeY + 16 * m.cellHeight) + m.hScrollHeight + m.formLineHeight);
  UpdatePane();
  return true;
}

// Must follow every change to the table. The line count and the dirty flag are set before OnSize
// so that it works with the new values.
void CViewWch::UpdatePane() {
  m_text.m_nLines = m_table.count;
  m_text.m_bLayoutDirty = true;
  m_text.OnSize();
}

// An empty result covers an entry without a symbol, no loaded symbol table and an index that is
// not found; callers then fall back to the address or a placeholder.
std::string CViewWch::SymbolName(const WatchPointEntry& entry, size_t limit) {
  if (entry.symbol < 0 || !m_program.SymbolTableLoaded()) return {};
  ElfSymbol symbol;
  symbol.index = static_cast<uint32_t>(entry.symbol);
  if (!m_program.SymbolByIndex(symbol)) return {};
  return symbol.name.substr(0, limit);
}

// Numbers are one-based. With three entries, 2 overwrites the second, while 0 or 7 appends a
// fourth. A full table refuses an append and nothing is saved.
bool CViewWch::SetEntry(int32_t n, const WatchPointEntry& entry) {
  if (n >= 1 && n <= m_table.count) {
    m_table.entries[static_cast<size_t>(n - 1)] = entry;
  } else if (m_table.count < WatchTable::kMaxEntries) {
    m_table.entries[static_cast<size_t>(m_table.count++)] = entry;
  } else {
    return false;
  }
  SaveTableAp();
  UpdatePane();
  return true;
}

void CViewWch::DeleteEntry(int32_t index) {
  if (index < 0 || index >= m_table.count) return;
  // Closes the gap: deleting the first of A, B, C leaves B, C, C with a count of 2, and the last
  // slot is no longer looked at.
  std::copy(m_table.entries.begin() + index + 1, m_table.entries.begin() + m_table.count,
            m_table.entries.begin() + index);
  --m_table.count;
  SaveTableAp();
  UpdatePane();
}

void CViewWch::ClearAll() {
  m_table = {};
  SaveTableAp();
  UpdatePane();
}

void CViewWch::SaveTableAp() {
  CProfile* profile = Profile();
  if (profile == nullptr) return;
  std::vector<std::string> names;
  for (int32_t i = 0; i < m_table.count; ++i) {
    const std::string name = SymbolName(m_table.entries[static_cast<size_t>(i)], std::string::npos);
    // The placeholder keeps this list in step with the entries, since RestoreTableAp pairs them by
    // index.
    names.push_back(name.empty() ? "no symbol" : name);
  }
  profile->SetApProfileStringArray(Title() + "=WpSymbol", names);
  // Stored as raw bytes, so a changed layout of WatchTable no longer fits tables saved earlier.
  profile->SetApProfile(Title() + "=WpTable", &m_table, sizeof m_table);
}

// The level comes with the program-loaded event. Zero or less does nothing, 1 and 2 overwrite the
// stored table with an empty one, and higher values rebuild m_table from the store.
void CViewWch::RestoreTableAp(intptr_t level) {
  CProfile* profile = Profile();
  if (level <= 0 || profile == nullptr) return;
  if (level <= 2) {
    const WatchTable empty;
    profile->SetApProfileStringArray(Title() + "=WpSymbol", {});
    profile->SetApProfile(Title() + "=WpTable", &empty, sizeof empty);
    return;
  }
  std::vector<std::string> names;
  profile->GetApProfileStringArray(Title() + "=WpSymbol", names);
  WatchTable stored;
  if (profile->GetApProfile(Title() + "=WpTable", &stored, sizeof stored) < 0) return;
  WatchTable kept;
  // The stored count is limited before it is used as a loop bound over the fixed array.
  const int32_t count = std::clamp(stored.count, 0, WatchTable::kMaxEntries);
  for (int32_t i = 0; i < count; ++i) {
    WatchPointEntry e = stored.entries[static_cast<size_t>(i)];
    // A symbol's index and address may differ in the newly loaded program, so both are looked up
    // again by name. Entries that cannot be resolved are dropped and later ones move up; entries
    // with a plain address are kept as they are.
    if (e.symbol >= 0) {
      ElfSymbol symbol;
      if (static_cast<size_t>(i) >= names.size() || !m_program.SymbolTableLoaded()) continue;
      symbol.name = names[static_cast<size_t>(i)];
      if (!m_program.SymbolByName(symbol)) continue;
      e.symbol = static_cast<int32_t>(symbol.index);
      e.address = symbol.value;
    }
    kept.entries[static_cast<size_t>(kept.count++)] = e;
  }
  m_table = kept;
}

int CViewWch::OnCommand(CDialogCommand& command) {
  if (command.Match(0, "WP") == 0) return 0;
  return OnWpCommand(command);
}

int CViewWch::OnWpCommand(CDialogCommand& command) {
  if (command.TokenCount() == 1) {
    m_app.ExecuteCommand("@window _wps");
    return 1;
  }
  const std::string word = platform::ToUpperAscii(command.m_astrTokens[1]);
  if (word == "CLEAR" || word == "MODIFY") {
    int32_t n = 0;
    if (word == "CLEAR" && command.Match(1, "CLEAR ALL") != 0) {
      ClearAll();
      return 1;
    }
    const bool number = command.Match(1, word == "CLEAR" ? "CLEAR %n" : "MODIFY %n", &n) != 0;
    if (!number || n < 1 || n > m_table.count) {
      // Marks the word after WP as the wrong one and returns 0; the table is unchanged.
      command.SetParamError(1);
      return 0;
    }
    if (word == "CLEAR") {
      DeleteEntry(n - 1);
      return 1;
    }
    const WatchPointEntry& e = m_table.entries[static_cast<size_t>(n - 1)];
    std::string location = e.symbol >= 0 ? SymbolName(e, std::string::npos) : std::string();
    // The leading zero makes the address start with a digit: F0 is sent as 0F0.
    if (location.empty()) location = StrPrintf("0%X", e.address);
    std::string token;
    // A symbol name is outside text: it travels as one quoted token.
    if (!QuoteCommandToken(location, token)) return 1;
    // The form has to be opened before the line that fills it. The order of the words is the one
    // CViewWps::OnWpMod reads, and n returns from the form as REPLACE:n.
    m_app.ExecuteCommand("@window _wps");
    m_app.ExecuteCommand(StrPrintf("@wpmod %d %s %s %s %d %x", n, token.c_str(), WatchTypeName(e.type),
                                   e.display >= 0 && e.display <= 4 ? kWatchDisplayNames[e.display] : "HEX", e.length,
                                   e.offset));
    return 1;
  }
  return Define(command);
}

// Reads options from the second token up to the one before last, which is the target. The table is
// touched only at the end, so a line with an error changes nothing. Without options the type is
// BYTE, the display Hex and the length automatic.
int CViewWch::Define(CDialogCommand& command) {
  const int last = command.TokenCount() - 1;
  int32_t replace = 0, length = 0;
  WatchPointEntry entry;
  entry.type = 3;
  entry.display = 0;
  std::string prefix;
  int i = 1;
  for (; i < last; ++i) {
    std::string text;
    int32_t n = 0;
    uint32_t address = 0;
    // Each option's word, up to its colon, picks the one pattern that can
    // take it (a form's send of many symbols tries no others).
    const std::string& option = command.m_astrTokens[static_cast<size_t>(i)];
    const auto is = [&option](std::string_view word) {
      return option.size() >= word.size() && EqualNoCase(std::string_view(option).substr(0, word.size()), word);
    };
    if (is("REPLACE:") && command.Match(i, "REPLACE:%n", &n) == i + 1) {
      replace = n;
    } else if (is("MODULE:") && command.Match(i, "MODULE:%S", &text) == i + 1) {
      if (text == "GLOBAL") {
        prefix = "'";
      } else {
        bool found = false;
        for (const std::string& path : m_program.SourceFiles()) {
          // Directories are cut off at either kind of slash. A file src/main.c gives the prefix
          // MAIN.C', so the target count is looked up as MAIN.C'count. The first file with a
          // matching name wins.
          const std::string file = platform::ToUpperAscii(path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1));
          if (file == text) {
            prefix = file + "'";
            found = true;
            break;
          }
        }
        if (!found) {
          command.SetParamError(i);
          return 0;
        }
      }
    } else if (is("TYPE:")) {
      // The name after the colon, in any case (as "TYPE:%S" takes it).
      const std::string_view name = std::string_view(option).substr(5);
      auto it = std::find_if(std::begin(kTypes), std::end(kTypes),
                             [&](const WatchTypeRow& t) { return EqualNoCase(t.name, name); });
      if (it == std::end(kTypes)) {
        command.SetParamError(i);
        return 0;
      }
      entry.type = it->code;
    } else if (is("DISPLAY:")) {
      const std::string_view name = std::string_view(option).substr(8);
      auto it = std::find_if(std::begin(kWatchDisplayNames), std::end(kWatchDisplayNames),
                             [&](const char* d) { return EqualNoCase(d, name); });
      if (it == std::end(kWatchDisplayNames)) {
        command.SetParamError(i);
        return 0;
      }
      // The position in the name list is itself the display code.
      entry.display = static_cast<int32_t>(it - std::begin(kWatchDisplayNames));
    } else if (is("LEN:") && command.Match(i, "LEN:AUTO") == i + 1) {
      length = 0;
    } else if (is("LEN:") && command.Match(i, "LEN:%n", &n) == i + 1) {
      length = n;
    } else if (is("OFFSET:") && command.Match(i, "OFFSET:%a", &address) == i + 1) {
      entry.offset = address;
    } else {
      break;
    }
  }
  // An unknown or malformed option stopped the loop early, so i is the token to report.
  if (i < last) {
    command.SetParamError(i);
    return 0;
  }
  // The target is looked up even when the table is full: one that is
  // neither a symbol nor an address is an error there too; a good one is
  // then dropped by SetEntry.
  const std::string target = command.m_astrTokens[static_cast<size_t>(last)];
  ElfSymbol symbol;
  symbol.name = prefix + target;
  // A symbol takes precedence over an address with the same spelling. The module prefix plays no
  // part in reading an address.
  if (m_program.SymbolTableLoaded() && m_program.SymbolByName(symbol)) {
    entry.symbol = static_cast<int32_t>(symbol.index);
    entry.address = symbol.value;
    if (length <= 0) length = static_cast<int32_t>(symbol.size);
  } else {
    uint32_t address = 0;
    if (command.Match(last, "%a", &address) != -1) {
      command.SetParamError(last);
      return 0;
    }
    entry.symbol = -1;
    entry.address = address;
  }
  // A length of zero or less would draw no element, so 1 is the least; this also covers a symbol
  // of size 0.
  entry.length = length <= 0 ? 1 : length;
  SetEntry(replace, entry);
  return 1;
}

void CViewWch::OnNotify(int code, intptr_t lParam) {
  CViewBas::OnNotify(code, lParam);
  if (code != ZN_PROGRAM_LOADED) return;
  // Cleared first because RestoreTableAp can return without setting a table, and the old symbol
  // indexes belong to the previous program.
  m_table = {};
  RestoreTableAp(lParam);
  UpdatePane();
}

void CViewWch::LoadState(const std::string& prefix, CProfile& profile) {
  if (!g_tableSkipDone.exchange(true)) {
    m_text.LoadState(prefix, profile);
    return;
  }
  std::string id;
  // The saved table holds symbol indexes, which mean something only for the same program, so the
  // identity must match. A table with a count out of range is ignored whole.
  if (m_program.ProgramId(id) && StoredIdentityIs(profile, prefix + "FileId", id)) {
    WatchTable table;
    if (profile.GetProfile(prefix + "/WchPoint", &table, sizeof table) >= 0 && table.count >= 0 &&
        table.count <= WatchTable::kMaxEntries) {
      m_table = table;
      UpdatePane();
    }
  }
  // Comes after UpdatePane, so the pane has its line count before origin and cursor are loaded.
  m_text.LoadState(prefix, profile);
}

void CViewWch::SaveState(const std::string& prefix, CProfile& profile) {
  std::string id;
  if (m_program.ProgramId(id)) {
    // The extra byte stores the terminating zero, as StoredIdentityIs compares C strings. Without
    // a program identity only the pane's state is saved.
    profile.SetProfile(prefix + "FileId", id.c_str(), id.size() + 1);
    profile.SetProfile(prefix + "/WchPoint", &m_table, sizeof m_table);
  }
  m_text.SaveState(prefix, profile);
}

}  // namespace dbgwin
