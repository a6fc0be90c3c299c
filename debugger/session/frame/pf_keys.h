// The function keys: F1 to F10 alone and with Shift, Ctrl or Shift+Ctrl,
// and Ctrl+A to Ctrl+Z, each with a command line; F1 to F10 also with a
// label the guide bar shows. The table is kept whole in the default profile
// under "PfKeyStatus" (7106 bytes).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

class CDialogCommand;
class CProfile;
class IGuideBarHost;
class IMainFrameHost;

inline constexpr int kPfKeys = 10;
inline constexpr int kPfStates = 4;  // plain, Shift, Ctrl, Shift+Ctrl
inline constexpr int kPfEntries = kPfKeys * kPfStates;
inline constexpr int kCtrlLetters = 26;
inline constexpr size_t kPfCommandChars = 100;
inline constexpr size_t kPfLabelChars = 10;
inline constexpr size_t kPfKeyTableBytes = kPfEntries * (kPfCommandChars + 1) +
                                           kPfEntries * (kPfLabelChars + 1) +
                                           kCtrlLetters * (kPfCommandChars + 1);
inline constexpr const char* kPfKeyProfileKey = "PfKeyStatus";

// Command ids of the keys.
inline constexpr int kPfKeyIdFirst = 51200;        // F1-F10, then Shift, Ctrl, Shift+Ctrl
inline constexpr int kPfGuideButtonFirst = 51240;  // the guide's buttons F1-F10
inline constexpr int kCtrlLetterIdFirst = 51250;   // Ctrl+A-Ctrl+Z
inline constexpr int kPfKeyIdLast = 51275;

struct PfKeyTable {
  // entry = state * 10 + key - 1
  std::array<std::string, kPfEntries> commands;
  std::array<std::string, kPfEntries> labels;
  std::array<std::string, kCtrlLetters> ctrl_commands;

  // The table of a first start: Go, Stop, Reset, Step and Over on F5, F6,
  // F7, F8 and F10, with their labels.
  static PfKeyTable Delivered();
  // Cuts every field to its length (labels 10, commands 100).
  void Clamp();
  std::array<uint8_t, kPfKeyTableBytes> Encode() const;
  // False for any size but 7106 bytes. Each field ends at its first zero
  // or at its length.
  static bool Decode(std::span<const uint8_t> bytes, PfKeyTable& out);
};

// 0 plain, 1 Shift, 2 Ctrl, 3 Shift+Ctrl.
int PfShiftState(bool shift, bool ctrl);

struct GuideBarMetrics {
  int button_width = 0;
  int button_height = 0;
  int bar_height = 0;
};
// With `letterHeight` the height of "B" in the bar's font and the client
// width of the bar's parent (negative: no parent).
GuideBarMetrics ComputeGuideBarMetrics(int letterHeight, int parentClientWidth);

// The guide bar's logic: the table, the labels shown, the keys and KD.
class CPfkGuide {
 public:
  // Hosts may be null (no bar): the table still works.
  CPfkGuide(IGuideBarHost* bar, IMainFrameHost* frame);
  // Reads the table from the profile; without the key (a first start) it
  // is the delivered table, and a damaged value leaves it empty.
  void Load(CProfile& profile);
  void Save(CProfile& profile) const;

  // The command of key `id` (51200-51275), run through the executor.
  void OnKey(int id);
  // The command line a key id runs; false for an id outside the keys.
  bool KeyCommand(int id, std::string& command);
  // The KD command; nonzero when taken.
  int Command(CDialogCommand& command);
  // The idle update: shows the labels of the shift state held.
  void UpdateLabels();
  // Forces the next UpdateLabels to set the labels again.
  void InvalidateLabels() { m_nShownState = -1; }

  const PfKeyTable& Table() const { return m_table; }
  PfKeyTable& Table() { return m_table; }

 private:
  void ShowLabels(int state);

  IGuideBarHost* m_pBar;
  IMainFrameHost* m_pFrame;
  int m_nShownState = -1;
  PfKeyTable m_table;
};
