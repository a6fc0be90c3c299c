// The function-key table, its stored form, the keys and the KD command.
#include "debugger/session/frame/pf_keys.h"

#include <algorithm>
#include <cstring>

#include "debugger/command/dialog_command.h"
#include "debugger/command/executor.h"
#include "debugger/session/frame/frame_host.h"
#include "debugger/core/settings/profile.h"
#include "platform/text.h"

namespace {

// Each field is one byte longer than its text so that a zero always fits. The record holds all
// commands, then all labels, then the Ctrl+letter commands. A change of order that keeps the total
// size would pass Decode's check and misread the records already stored.
constexpr size_t kCommandField = kPfCommandChars + 1;
constexpr size_t kLabelField = kPfLabelChars + 1;
constexpr size_t kLabelsOffset = kPfEntries * kCommandField;
constexpr size_t kCtrlOffset = kLabelsOffset + kPfEntries * kLabelField;
static_assert(kPfKeyTableBytes == 7106);

void Cut(std::string& text, size_t chars) {
  // A stored field ends at its first zero, as the zero-terminated form does.
  const size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  if (text.size() > chars) text.resize(chars);
}

// Needs `out` zeroed beforehand, as Encode's array is, because only the text's own bytes are
// written. Cutting to field - 1 leaves the last byte as the terminator.
void PutField(uint8_t* out, size_t field, const std::string& text) {
  std::string value = text;
  Cut(value, field - 1);
  std::memcpy(out, value.data(), value.size());  // the rest stays zero
}

std::string GetField(const uint8_t* in, size_t field) {
  // Force-terminated: a field without its zero ends at its length.
  const size_t n = strnlen(reinterpret_cast<const char*>(in), field - 1);
  return std::string(reinterpret_cast<const char*>(in), n);
}

// The state-and-key patterns of KD, matched from token 1.
struct KdKeyForm {
  // Order matters to Command: the position in the table is shifted state * kPfKeys, so the state
  // here must agree with PfShiftState. AF stands for state 3, which the keyboard reaches with
  // Shift and Ctrl together.
  const char* pattern;
  int state;
};
constexpr KdKeyForm kKdKeyForms[] = {
    {"F%n %s %s", 0}, {"PF%n %s %s", 0}, {"SF%n %s %s", 1}, {"CF%n %s %s", 2}, {"AF%n %s %s", 3},
};

}  // namespace

// Brings edited text to what a stored field can hold, so that the table in memory equals what
// Encode and Decode would give back.
void PfKeyTable::Clamp() {
  for (std::string& s : commands) Cut(s, kPfCommandChars);
  for (std::string& s : labels) Cut(s, kPfLabelChars);
  for (std::string& s : ctrl_commands) Cut(s, kPfCommandChars);
}

std::array<uint8_t, kPfKeyTableBytes> PfKeyTable::Encode() const {
  std::array<uint8_t, kPfKeyTableBytes> out{};
  for (int i = 0; i < kPfEntries; ++i) {
    PutField(out.data() + i * kCommandField, kCommandField, commands[i]);
    PutField(out.data() + kLabelsOffset + i * kLabelField, kLabelField, labels[i]);
  }
  for (int i = 0; i < kCtrlLetters; ++i) {
    PutField(out.data() + kCtrlOffset + i * kCommandField, kCommandField, ctrl_commands[i]);
  }
  return out;
}

bool PfKeyTable::Decode(std::span<const uint8_t> bytes, PfKeyTable& out) {
  // Checked before anything is read, as the offsets below assume a full record; on false `out` is
  // untouched.
  if (bytes.size() != kPfKeyTableBytes) return false;
  for (int i = 0; i < kPfEntries; ++i) {
    out.commands[i] = GetField(bytes.data() + i * kCommandField, kCommandField);
    out.labels[i] = GetField(bytes.data() + kLabelsOffset + i * kLabelField, kLabelField);
  }
  for (int i = 0; i < kCtrlLetters; ++i) {
    out.ctrl_commands[i] = GetField(bytes.data() + kCtrlOffset + i * kCommandField, kCommandField);
  }
  return true;
}

int PfShiftState(bool shift, bool ctrl) {
  if (shift) return ctrl ? 3 : 1;
  return ctrl ? 2 : 0;
}

// A letter height of 16 gives buttons of 27 in a bar of 33. A parent 1015 wide gives (1015 - 15) /
// 10 = 100 per button, one 200 wide would give 18 and is raised to 24, and a negative width means
// 60.
GuideBarMetrics ComputeGuideBarMetrics(int letterHeight, int parentClientWidth) {
  GuideBarMetrics m;
  m.button_height = letterHeight + 11;
  m.bar_height = letterHeight + 17;
  m.button_width = parentClientWidth < 0 ? 60 : std::max(24, (parentClientWidth - 15) / 10);
  return m;
}

CPfkGuide::CPfkGuide(IGuideBarHost* bar, IMainFrameHost* frame) : m_pBar(bar), m_pFrame(frame) {}

PfKeyTable PfKeyTable::Delivered() {
  PfKeyTable table;
  const struct {
    int key;
    const char* label;
    const char* command;
  } keys[] = {{5, "Go", "+G NOMSG"},     {6, "Stop", "_STOP NOMSG"}, {7, "Reset", "@RESET"},
              {8, "Step", "+T NOMSG"},   {10, "Over", "+P NOMSG"}};
  // Keys count from 1 and entries from 0, so key 5 fills entry 4, in the unshifted state. Keys not
  // listed stay empty.
  for (const auto& k : keys) {
    table.labels[k.key - 1] = k.label;
    table.commands[k.key - 1] = k.command;
  }
  return table;
}

void CPfkGuide::Load(CProfile& profile) {
  std::array<uint8_t, kPfKeyTableBytes> bytes{};
  PfKeyTable table;
  const int stored =
      profile.GetProfile(kPfKeyProfileKey, bytes.data(), static_cast<int>(bytes.size()));
  if (stored >= 0 && PfKeyTable::Decode(bytes, table)) {
    m_table = std::move(table);
  } else if (stored < 0 && profile.FindProfile(kPfKeyProfileKey, -(1 << 30)) == nullptr) {
    // A first start: the delivered keys, kept from here on as the user's.
    m_table = PfKeyTable::Delivered();
  }
  // Another debugger on these settings may save its keys while this one
  // runs: at close every key this session changed is its own, every other
  // key the other's.
  profile.SetMerge(kPfKeyProfileKey, [base = m_table](const ProfileValue& ours_bytes,
                                                      const ProfileValue& theirs_bytes) {
    // A three-way merge: `base` is the table as it stood when Load ended, so a difference from it
    // marks a change made in this session. If either record cannot be decoded, ours is kept whole.
    PfKeyTable ours, theirs;
    if (!PfKeyTable::Decode(ours_bytes, ours) || !PfKeyTable::Decode(theirs_bytes, theirs))
      return ours_bytes;
    for (int i = 0; i < kPfEntries; ++i) {
      // Label and command go together: changing just the label here also keeps our command, so a
      // key never ends up with one debugger's label over the other's command.
      if (ours.commands[i] == base.commands[i] && ours.labels[i] == base.labels[i]) {
        ours.commands[i] = theirs.commands[i];
        ours.labels[i] = theirs.labels[i];
      }
    }
    for (int i = 0; i < kCtrlLetters; ++i) {
      if (ours.ctrl_commands[i] == base.ctrl_commands[i]) ours.ctrl_commands[i] = theirs.ctrl_commands[i];
    }
    const auto merged = ours.Encode();
    return ProfileValue(merged.begin(), merged.end());
  });
  InvalidateLabels();
}

void CPfkGuide::Save(CProfile& profile) const {
  const auto bytes = m_table.Encode();
  profile.SetProfile(kPfKeyProfileKey, bytes.data(), bytes.size());
}

// True means that the id belongs to the table, even if its command is empty; `command` is left
// alone on false. The letter ids are tested first because the second range is bounded above only
// by the first guide button.
bool CPfkGuide::KeyCommand(int id, std::string& command) {
  if (id >= kCtrlLetterIdFirst && id <= kPfKeyIdLast) {
    command = m_table.ctrl_commands[id - kCtrlLetterIdFirst];
    return true;
  }
  if (id >= kPfKeyIdFirst && id < kPfGuideButtonFirst) {
    command = m_table.commands[id - kPfKeyIdFirst];
    return true;
  }
  if (id >= kPfGuideButtonFirst && id < kPfGuideButtonFirst + kPfKeys) {
    // The modifiers are read at the click, not taken from the state last shown, so the command
    // follows the keys held now. Without a bar the unshifted entry is used.
    HeldModifiers held = m_pBar != nullptr ? m_pBar->Modifiers() : HeldModifiers{};
    command =
        m_table.commands[PfShiftState(held.shift, held.ctrl) * kPfKeys + id - kPfGuideButtonFirst];
    return true;
  }
  return false;
}

void CPfkGuide::OnKey(int id) {
  std::string command;
  if (KeyCommand(id, command)) ExecuteCommand(command);
}

void CPfkGuide::ShowLabels(int state) {
  // Recorded even without a bar, so that UpdateLabels does not call again for the same state.
  m_nShownState = state;
  if (m_pBar == nullptr) return;
  std::array<std::string, kPfKeys> labels;
  for (int i = 0; i < kPfKeys; ++i) {
    labels[i] = m_table.labels[state * kPfKeys + i];
    if (labels[i].empty()) labels[i] = "     ";
  }
  m_pBar->SetGuideLabels(labels);
}

void CPfkGuide::UpdateLabels() {
  HeldModifiers held = m_pBar != nullptr ? m_pBar->Modifiers() : HeldModifiers{};
  const int state = PfShiftState(held.shift, held.ctrl);
  // Only a change of state redraws. Code that edits the table therefore calls InvalidateLabels
  // first, or a new label under the same state would not appear.
  if (state != m_nShownState) ShowLabels(state);
}

// Returns 1 when the command was carried out and 0 when no form matched or a parameter was wrong.
// Match gives -1 on success, so any other result moves on to the next form.
int CPfkGuide::Command(CDialogCommand& command) {
  if (command.TokenCount() == 1) {
    // The sheet edits a copy, so a cancelled sheet leaves the table as it was.
    PfKeyTable copy = m_table;
    if (m_pBar != nullptr && m_pBar->ShowPfKeySheet(copy)) {
      copy.Clamp();
      m_table = std::move(copy);
    }
    InvalidateLabels();
    UpdateLabels();
    return 1;
  }
  for (const char* word : {"ON", "OFF", "ONOFF"}) {
    if (command.Match(1, word) != -1) continue;
    if (m_pFrame != nullptr) {
      bool show = std::strcmp(word, "ON") == 0;
      if (std::strcmp(word, "ONOFF") == 0) show = !m_pFrame->BarVisible(FrameBar::kPfGuide);
      m_pFrame->ShowBar(FrameBar::kPfGuide, show);
    }
    InvalidateLabels();
    UpdateLabels();
    return 1;
  }
  for (const KdKeyForm& form : kKdKeyForms) {
    uint32_t key = 0;
    std::string label;
    std::string text;
    if (command.Match(1, form.pattern, &key, &label, &text) != -1) continue;
    if (key < 1 || key > kPfKeys) {
      command.SetParamError(1);  // no such key: the key is wrong, not missing
      return 0;
    }
    // SF3 gives 1 * kPfKeys + 2, the third entry of the shifted block. The range check above keeps
    // the key from running into another state's block.
    const int entry = form.state * kPfKeys + static_cast<int>(key) - 1;
    Cut(label, kPfLabelChars);
    Cut(text, kPfCommandChars);
    m_table.labels[entry] = std::move(label);
    m_table.commands[entry] = std::move(text);
    InvalidateLabels();
    UpdateLabels();
    return 1;
  }
  char letter = 0;
  std::string text;
  if (command.Match(1, "^%C %s", &letter, &text) == -1) {
    // Either case names the same entry: c and C both give index 2. No label is refreshed, as these
    // commands have none.
    letter = platform::AsciiUpper(letter);
    if (letter < 'A' || letter > 'Z') {
      command.SetParamError(1);
      return 0;
    }
    Cut(text, kPfCommandChars);
    m_table.ctrl_commands[letter - 'A'] = std::move(text);
    return 1;
  }
  return 0;
}
