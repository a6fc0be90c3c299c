/*
 * Implements the debugger's combo boxes on one base that holds the items, the selection, the text
 * and the edit range. Picks, typing and Enter arrive through OnPick, OnEditUpdate and OnEnter,
 * which can run a command line through the application or notify the host form. Choice combos pair
 * items with commands by position and show the program's state through an index function; the
 * search combo keeps its history in the profile.
 */
#include "debugger/windows/combos.h"

#include <algorithm>
#include <cstring>

#include "debugger/command/command_text.h"
#include "debugger/core/settings/profile.h"
#include "debugger/windows/drop_data.h"
#include "platform/strformat.h"

namespace dbgwin {

// The selection is kept by index, not by text, so it may now name another item; an index past the
// new end becomes -1.
void CComboBas::SetItems(std::vector<std::string> items) {
  m_items = std::move(items);
  if (m_nSelection >= static_cast<int>(m_items.size())) m_nSelection = -1;
  Changed();
}

// -1 clears the selection and the text. Other indexes outside the list are ignored, so the
// constructors have to fill the items before they select.
void CComboBas::Select(int index) {
  if (index < -1 || index >= static_cast<int>(m_items.size())) return;
  m_nSelection = index;
  m_strText = index >= 0 ? m_items[static_cast<size_t>(index)] : std::string();
  m_nEditStart = m_nEditEnd = m_strText.size();
  Changed();
}

bool CComboBas::SelectExact(const std::string& text) {
  auto it = std::find(m_items.begin(), m_items.end(), text);
  if (it == m_items.end()) return false;
  Select(static_cast<int>(it - m_items.begin()));
  return true;
}

void CComboBas::SetText(const std::string& text) {
  m_strText = text;
  m_nEditStart = m_nEditEnd = text.size();
  Changed();
}

void CComboBas::SelectAllText() {
  m_nEditStart = 0;
  m_nEditEnd = m_strText.size();
  Changed();
}

// Both ends are clamped to the text: a range of 2 to 9 on "ABCDE" gives "CDE", and an end before
// the start gives an empty string.
std::string CComboBas::SelectedText() const {
  const size_t a = std::min(m_nEditStart, m_strText.size());
  const size_t b = std::min(std::max(m_nEditEnd, a), m_strText.size());
  return m_strText.substr(a, b - a);
}

void CComboBas::ClipCopy() {
  if (!CanCopy()) return;
  m_app.CopyDropDataToClipboard(CDropData::FromText(SelectedText()));
}

void CComboBas::ClipCut() {
  if (!CanCopy()) return;
  const std::string selected = SelectedText();
  const size_t a = std::min(m_nEditStart, m_strText.size());
  m_strText.erase(a, selected.size());
  m_nEditStart = m_nEditEnd = a;
  Changed();
  m_app.CopyDropDataToClipboard(CDropData::FromText(selected));
}

void CComboBas::ClipDrop(const CDropData& item) {
  if (!item.Has(DDF_TEXT)) return;
  SetText(m_strText + item.m_text);
}

void CComboBas::ClipPaste() {
  const CDropData& clip = m_app.ClipboardItem();
  if (!clip.Has(DDF_TEXT)) return;
  const size_t a = std::min(m_nEditStart, m_strText.size());
  const size_t b = std::min(std::max(m_nEditEnd, a), m_strText.size());
  std::string text = m_strText;
  text.replace(a, b - a, clip.m_text);
  // Pasted text is taken as typed text: the field's own filter applies.
  OnEditUpdate(text);
  // If the field's filter changed the text, the offsets below may no longer fit it, so the pasted
  // part is selected only when the text was taken unchanged.
  if (m_strText != text) return;
  m_nEditStart = a;
  m_nEditEnd = a + clip.m_text.size();
  Changed();
}

std::string FilterLeading(const std::string& text, const char* allowed) {
  // strchr also finds the zero that ends the allowed set, so a zero byte in the text needs its own
  // test. With hex digits allowed, "12G4" gives "12".
  size_t n = 0;
  while (n < text.size() && text[n] != '\0' && std::strchr(allowed, text[n]) != nullptr) ++n;
  return text.substr(0, n);
}

// --- choice combos ---

CComboChoice::CComboChoice(IWindowApp& app, ChoiceSpec spec, std::function<int()> state)
    : CComboBas(app, spec.id, false), m_spec(std::move(spec)), m_state(std::move(state)) {
  SetItems(m_spec.items);
  Refresh();
}

void CComboChoice::SetChoices(ChoiceSpec choices) {
  m_spec = std::move(choices);
  SetItems(m_spec.items);
  Refresh();
}

void CComboChoice::Refresh() {
  const int index = m_state ? m_state() : -1;
  if (index >= 0) Select(index);
}

// With reread set, the state is read again after a real command too, so where the state gives an
// index the combo shows that and not merely the pick.
void CComboChoice::OnPick(int index) {
  if (index < 0 || index >= static_cast<int>(m_spec.commands.size())) return;  // no selection
  Select(index);
  const std::string& command = m_spec.commands[static_cast<size_t>(index)];
  if (!command.empty()) m_app.ExecuteCommand(command);
  SelectAllText();
  FocusParent();
  // An item that sets nothing: the combo goes back to the state.
  if (m_spec.reread || command.empty()) Refresh();
}

namespace {
std::vector<std::string> Formatted(const char* format, std::initializer_list<const char*> words) {
  std::vector<std::string> out;
  for (const char* w : words) out.push_back(platform::StrPrintf(format, w));
  return out;
}
std::vector<std::string> Numbered(const char* format, int count, int first) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(platform::StrPrintf(format, i + first));
  return out;
}
// The four items of a number list, the word followed by the number
// ("MODE0", "Cond1"), and their commands, each for the number it shows.
std::vector<std::string> WordNumbers(const char* word, int first) {
  const std::string format = std::string(word) + "%d";
  return Numbered(format.c_str(), 4, first);
}
// The order must match the command words in ComboPotSpec and ComboRam2Spec, which OnPick pairs by
// index: item 3, "RD/WR", sends READWRITE.
const std::vector<std::string> kAccessItems = {"OFF", "WRITE", "READ", "RD/WR", "NOT ACC"};
}  // namespace

ChoiceSpec ComboBrk1Spec() {
  return {2913, {"Break", "Disable"}, Formatted("+hbp %s", {"BREAK", "DISABLE"}), true};
}
ChoiceSpec ComboBrk2Spec() {
  return {2914, WordNumbers("Cond", 1), Numbered("+hbp condition:%d", 4, 1), true};
}
ChoiceSpec ComboBrk3Spec() {
  return {2911, {"Disable", "Enable"}, Formatted("+sbp %s", {"DISABLE", "ENABLE"}), true};
}
ChoiceSpec ComboPotSpec() {
  return {2610, kAccessItems, Formatted("@port %s", {"OFF", "WRITE", "READ", "READWRITE", "NOT"}),
          true};
}
ChoiceSpec ComboRam1Spec() {
  return {2410, WordNumbers("MODE", 0), Numbered("@RAM MODE%d", 4, 0), false};
}
ChoiceSpec ComboRam2Spec() {
  return {2411, kAccessItems, Formatted("@ram %s", {"OFF", "WRITE", "READ", "READWRITE", "NOT"}),
          false};
}
ChoiceSpec ComboRom1Spec() {
  return {2510, WordNumbers("MODE", 0), Numbered("@ROM MODE%d", 4, 0), false};
}

// The fixed items take 0 to 2, the values of kCodeAuto to kCodeAssembleAuto, so source file n is
// item 3 + n. A name that can't be quoted still gets an empty command, which keeps items and
// commands in step.
ChoiceSpec ComboCodSpec(const std::vector<std::string>& sourceFiles) {
  ChoiceSpec spec{2210, {"Auto", "Assemble", "Asm Auto"},
                  {"@CODE AUTO", "@CODE ASSEMBLE", "@CODE ASSEMBLE AUTO"}, true};
  for (const std::string& file : sourceFiles) {
    std::string token;
    spec.items.push_back(file);
    // A name no token can carry issues nothing rather than a broken line.
    spec.commands.push_back(QuoteCommandToken(file, token) ? "@CODE MODULE " + token : "");
  }
  return spec;
}

// The items are Break then Disable, so 1 gives item 0 and 0 gives item 1; another value gives -1,
// no item.
int ComboBrk1Index(uint32_t hardwareBreak) {
  return hardwareBreak == 1 ? 0 : hardwareBreak == 0 ? 1 : -1;
}
int ComboBrk3Index(uint32_t softwareBreak) { return softwareBreak != 0 ? 1 : 0; }
int ComboNumberIndex(int number, int first) { return number >= first && number < first + 4 ? number - first : -1; }

// --- filtered fields ---

namespace {
constexpr const char* kHexDigits = "0123456789ABCDEFabcdef";
constexpr const char* kDecDigits = "0123456789";
}  // namespace

CComboZem::CComboZem(IWindowApp& app) : CComboBas(app, 2110, true) {
  SetItems(Numbered("%X", 16, 0));
  SetText("0");
}

// Keeps the last two hex digits, so typing on shifts the earlier ones out: "1a3" becomes "A3" and
// runs "@#D A3:0". An empty field must return before stoul, which throws when it finds no digits.
void CComboZem::OnEditUpdate(const std::string& typed) {
  std::string text = FilterLeading(typed, kHexDigits);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (text.size() > 2) text = text.substr(text.size() - 2);
  SetText(text);
  if (text.empty()) return;
  const uint32_t value = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  if (value < 0x100) m_app.ExecuteCommand(platform::StrPrintf("@#D %X:0", value));
}

void CComboZem::OnPick(int index) {
  if (index < 0 || index >= static_cast<int>(m_items.size())) return;
  Select(index);
  m_app.ExecuteCommand(platform::StrPrintf("@#D %s:0", m_items[static_cast<size_t>(index)].c_str()));
}

CComboDigits::CComboDigits(IWindowApp& app, int id, bool hex, std::vector<std::string> items)
    : CComboBas(app, id, true), m_bHex(hex) {
  SetItems(std::move(items));
  Select(0);
}

// Typing "12x" into a decimal field leaves "12" fully selected, so the next key replaces it;
// accepted text keeps the cursor at its end.
void CComboDigits::OnEditUpdate(const std::string& typed) {
  const std::string text = FilterLeading(typed, m_bHex ? kHexDigits : kDecDigits);
  SetText(text);
  if (text != typed) SelectAllText();
}

CComboDigits MakeComboWps5(IWindowApp& app) {
  return CComboDigits(app, 5414, false, {"AUTO", "1", "2", "3", "4", "16", "32"});
}
CComboDigits MakeComboWps6(IWindowApp& app) {
  return CComboDigits(app, 5415, true, {"0", "1", "2", "3", "4", "10", "20"});
}

CComboWps2::CComboWps2(IWindowApp& app) : CComboBas(app, 5411, true) {
  SetItems({"*"});
  Select(0);
}

// The text is stored before the host is told, so a host that reads the field finds the new value.
void CComboWps2::OnEditUpdate(const std::string& typed) {
  SetText(typed);
  if (m_pHost != nullptr) m_pHost->CommandToParent(5411);
}

void CComboWps2::OnPick(int index) {
  Select(index);
  if (m_pHost != nullptr) m_pHost->CommandToParent(5411);
  FocusForm();
}

// --- form fields ---

CComboField::CComboField(IWindowApp& app, int id, bool editable, std::vector<std::string> items,
                         int selected)
    : CComboBas(app, id, editable) {
  SetItems(std::move(items));
  Select(selected);
}

void CComboField::OnPick(int index) {
  // The picked text without an edit selection, the keyboard with the form.
  Select(index);
  FocusForm();
}

CComboField MakeComboHbp1(IWindowApp& app, int selected) {
  return CComboField(app, 5210, false, {"1", "2", "3", "4"}, selected);
}

CComboField MakeComboWps3(IWindowApp& app) {
  return CComboField(app, 5412, false,
                     {"CHAR", "INT", "BYTE", "WORD", "CHAR#", "INT#", "BYTE#", "WORD#", "CHAR*",
                      "INT*", "BYTE*", "WORD*", "CHAR%", "INT%", "BYTE%", "WORD%"},
                     0);
}

CComboField MakeComboWps4(IWindowApp& app) {
  return CComboField(app, 5413, false, {"BIN", "OCT", "DEC", "HEX", "ASCII"}, 3);
}

// Offers, in symbol order, the names whose kind has the code bit and whose value starts an
// instruction. symbolAt must return false past the last index, as nothing else ends the loop.
// Selecting -1 leaves the text empty.
CComboField MakeComboSbp2(
    IWindowApp& app, const std::function<bool(uint32_t, std::string&, uint32_t&, uint32_t&)>& symbolAt,
    const std::function<bool(uint32_t)>& instructionStart) {
  constexpr uint32_t kCodeKind = 2;
  std::vector<std::string> names;
  std::string name;
  uint32_t kind = 0, value = 0;
  for (uint32_t index = 0; symbolAt(index, name, kind, value); ++index) {
    if ((kind & kCodeKind) != 0 && instructionStart(value)) names.push_back(name);
  }
  CComboField field(app, 5310, true, std::move(names), -1);
  return field;
}

// --- search history ---

bool CComboCds::s_bNoSearchYet = true;

CComboCds::CComboCds(IWindowApp& app) : CComboBas(app, 2211, true), m_history(kEntries) {}

// The history is one block of fixed-size records; the strnlen limit bounds a record that has no
// ending zero. A negative profile result keeps the entries already held.
void CComboCds::LoadHistory(CProfile& profile, const std::string& prefix) {
  std::vector<char> buf(kEntries * kEntrySize);
  if (profile.GetProfile(prefix + "=SearchHistory", buf.data(), static_cast<int>(buf.size())) >= 0) {
    for (size_t i = 0; i < kEntries; ++i) {
      const char* entry = buf.data() + i * kEntrySize;
      m_history[i].assign(entry, strnlen(entry, kEntrySize - 1));
    }
  }
  SetItems(m_history);
  // The flag is shared by all search combos: until one of them has stored a search, a load shows
  // the prompt and skips the last search.
  if (s_bNoSearchYet) {
    SetText(kPromptText);
    return;
  }
  char last[kEntrySize] = {};
  if (profile.GetProfile(prefix + "LastSearch", last, sizeof last) >= 0) {
    m_strLastSearch.assign(last, strnlen(last, kEntrySize - 1));
  }
  SetText(m_strLastSearch);
}

void CComboCds::SaveHistory(CProfile& profile, const std::string& prefix) const {
  // The zero fill matters: at most kEntrySize - 1 bytes are copied per record, so a zero remains
  // to end it.
  std::vector<char> buf(kEntries * kEntrySize, 0);
  for (size_t i = 0; i < kEntries; ++i) {
    std::memcpy(buf.data() + i * kEntrySize, m_history[i].data(),
                std::min(m_history[i].size(), kEntrySize - 1));
  }
  profile.SetProfile(prefix + "=SearchHistory", buf.data(), buf.size());
  char last[kEntrySize] = {};
  std::memcpy(last, m_strLastSearch.data(), std::min(m_strLastSearch.size(), kEntrySize - 1));
  profile.SetProfile(prefix + "LastSearch", last, sizeof last);
}

// Hands back the field's text, cut to what a profile record can hold, and puts it at the top. An
// empty field returns false and leaves the history alone.
bool CComboCds::AddToHistory(std::string& text) {
  text = m_strText.substr(0, kEntrySize - 1);
  if (text.empty()) return false;
  size_t match = kEntries - 1;  // without a match entries 0..8 move down
  // The last entry isn't compared, because a match there and no match at all need the same shift,
  // which drops it.
  for (size_t i = 0; i + 1 < kEntries; ++i) {
    if (m_history[i] == text) {
      match = i;
      break;
    }
  }
  // Runs downwards so that each entry is copied before it is overwritten. With a match at 3,
  // entries 0 to 2 move to 1 to 3.
  for (size_t i = match; i > 0; --i) m_history[i] = m_history[i - 1];
  m_history[0] = text;
  SetItems(m_history);
  m_strLastSearch = text;
  s_bNoSearchYet = false;
  SetText(text);
  SelectAllText();
  return true;
}

bool CComboCds::OnEnter(bool shift) {
  m_app.ExecuteCommand(shift ? "@code searchbackward" : "@code searchforward");
  return true;
}

void CComboCds::OnFocus() {
  if (s_bNoSearchYet) SetText("");
}

// --- the command line ---

CComboUsr::CComboUsr(IWindowApp& app) : CComboBas(app, 2010, true) {}

bool CComboUsr::OnEnter(bool) {
  if (m_app.StartupBusy()) return true;  // swallowed; the text stays
  // Copied first, because the field is cleared and the history updated before the command runs.
  // Empty and repeated lines are entered too.
  const std::string line = m_strText;
  SetText("");
  m_items.insert(m_items.begin(), line);
  if (m_items.size() > kHistory) m_items.resize(kHistory);
  // The insert moved the older lines down by one, so a kept index would name the wrong line.
  m_nSelection = -1;
  Changed();
  m_app.ExecuteCommand(line);
  return true;
}

}  // namespace dbgwin
