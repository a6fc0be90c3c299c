// CDebug2Command: the family of the run-control and memory words. It keeps
// what the memory words remember between lines: the last dump format and
// the next dump address, and the address the entry prompt shows next.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "debugger/command/command_environment.h"
#include "debugger/command/command_words.h"
#include "debugger/families/family_context.h"

class CDialogCommand;

enum DumpFormat : int {
  kDumpAscii = 0,
  kDumpBytes = 1,
  kDumpWords = 2,
  kDumpDoubleWords = 3,
  kDumpAttributes = 4,
};

class CDebug2Command : public ICommandFamily {
 public:
  // Abort message of the long words.
  static constexpr const char* kAbortText = "\n\n* Command Aborted\n";
  // The image SAVEROM and RESTOREROM build: one byte per program address.
  static constexpr uint32_t kRomImageBytes = 0x100000;
  // The previous software breakpoints under the current program's slot of
  // the default profile: one "SBP REStore" line per breakpoint.
  static constexpr const char* kPreviousSbpsKey = "=PreviousSBPs";

  explicit CDebug2Command(FamilyContext& context) : m_ctx(context) {}
  // The words RunCommand and MemoryCommand try, in their order.
  static std::span<const CommandWord> RunWords();
  static std::span<const CommandWord> MemoryWords();
  int OnCommand(CDialogCommand& command) override;
  // The check mark of a menu item by its state index.
  bool MenuState(int index);

  // The memory words (memory_words.cpp, rom_image.cpp); each returns the
  // family result (0 not taken).
  int MemoryCommand(CDialogCommand& command);
  int Dump(CDialogCommand& command, int format);
  int Entry(CDialogCommand& command);
  int EntryPrompt(CDialogCommand& command);
  int Fill(CDialogCommand& command);
  int Move(CDialogCommand& command);
  int Search(CDialogCommand& command);
  int Output(CDialogCommand& command);
  int SaveRom(CDialogCommand& command);
  int RestoreRom(CDialogCommand& command);
  int EmulatorWrite(CDialogCommand& command);
  int VariableValue(CDialogCommand& command);

  // The run-control words (run_words.cpp).
  int RunCommand(CDialogCommand& command);
  int Reset(CDialogCommand& command);
  int Go(CDialogCommand& command);
  int Step(CDialogCommand& command, uint32_t mode, uint32_t report);
  int Compare(CDialogCommand& command);
  int Cpu(CDialogCommand& command);
  int SoftwareBreak(CDialogCommand& command);  // sbp_words.cpp
  void PrintSbpList();
  // SBP REStore: a breakpoint by source file, function and line distance.
  int RestoreBreak(CDialogCommand& command);

  // Records the breakpoints that sit at the first address of a source line
  // as "SBP REStore" lines, each by the nearest function at or above it, so
  // that they find their place again when the program is rebuilt.
  void SaveSbpSet();
  // After a program load, with its comparison code: 0 nothing; 1 and 2
  // (another program) forget the set; 3 and 4 (the same program, rebuilt or
  // not) put its breakpoints back. A line that no longer fits is skipped.
  void RestoreSbpSet(int comparison);

  int m_nDumpFormat = kDumpBytes;
  uint32_t m_dwDumpAddress = 0;
  uint32_t m_dwEditAddress = 0;

 private:
  // The rows RunCommand and MemoryCommand try, in their order.
  static std::span<const CommandRow<CDebug2Command>> RunRows();
  static std::span<const CommandRow<CDebug2Command>> MemoryRows();
  // The restore line of one breakpoint; false when it gives none.
  bool SbpRestoreLine(uint32_t address, bool enabled, std::string& line);
  // Writes bytes from `address` on, one at a time, leaving out (and then
  // reporting) those that reach no memory; broadcasts the memory events.
  // The address after the last byte.
  uint32_t WriteBytes(CDialogCommand& command, uint32_t address, const std::vector<uint32_t>& bytes);
  // The end of E, F and M: the memory events, then the report of the first
  // byte left out (its address as `leftOut`; none when empty).
  void EndWrite(CDialogCommand& command, bool rom, const std::string& leftOut);
  void PromptAt(uint32_t address);
  // A wait of the running batch file before its next line (kinds of the
  // batch stack); nothing outside batch files.
  void BatchWait(int kind, uint32_t ms);
  void Broadcast(int code);
  bool TouchesRom(uint32_t low, uint32_t high);
  // The ROM image of SAVEROM and RESTOREROM ".": option bytes, then the ROM
  // as found in the target, checked against the debugger's own image.
  bool ReadRomImage(CDialogCommand& command, std::vector<uint8_t>& image, uint32_t& romEnd);
  void Report(CDialogCommand& command, int code, const std::string& param);

  FamilyContext& m_ctx;
};
