// Fixtures of the program-image tests: the test programs the stand-in built,
// synthetic ELF images made with the ELF writer around a hand-written line
// program, a host that records what the program object asks of it, and the
// chip tables the programs name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "debugger/core/settings/chip_description.h"
#include "debugger/program/program_host.h"
#include "formats/elf32.h"

std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);

// A DWARF 2 line-program unit: directories, files and opcodes.
class LineUnit {
 public:
  LineUnit& Dir(const std::string& d);
  LineUnit& File(const std::string& name, int dir = 0);
  LineUnit& SetAddress(uint32_t address);
  LineUnit& AdvanceLine(int64_t delta);
  LineUnit& AdvancePc(uint64_t delta);
  LineUnit& SetFile(uint64_t file);
  LineUnit& Copy();
  LineUnit& Special(int line_delta, int address_delta);  // line_base -3, range 12, base 13
  LineUnit& EndSequence();
  LineUnit& Raw(const std::string& bytes);
  // The unit with its header; `version` 2 or 3.
  std::string Bytes(uint16_t version = 2) const;

 private:
  std::vector<std::string> dirs_;
  std::vector<std::pair<std::string, int>> files_;
  std::string program_;
};

struct SyntheticSymbol {
  std::string name;
  uint32_t value;
  uint8_t info;
};

// An executable: code at 0x8000 (`code_size` bytes of 0x11..), data at 0x100,
// the chip block naming `chip`, the symbols and the line section.
struct SyntheticProgram {
  uint32_t code_size = 0x40;
  uint32_t data_size = 0x20;
  std::string chip = "TQ71F000";
  std::vector<SyntheticSymbol> symbols;
  std::string debug_line;
  std::string line_section_name = ".debug_line";
  bool with_symtab = true;
  // Extra memory of the code segment beyond its file bytes.
  uint32_t code_extra_memsz = 0;
  // More sections without an address (name, bytes), such as the entry tree.
  std::vector<std::pair<std::string, std::string>> extra_sections;
  std::vector<uint8_t> Build() const;
};

// The chip block's 256 bytes naming `chip`.
std::string ChipBlockBytes(const std::string& chip);

// Record 0 is the built-in chip; record 1 is TQ71F000 (32 KB of ROM) with
// `companion` as its companion program.
ChipTables TestChipTables(const std::string& companion = "");

struct HostEvent {
  NotifyCode code;
  intptr_t value;
};

class RecordingProgramHost : public IProgramHost {
 public:
  void Broadcast(NotifyCode event, intptr_t lParam) override { events.push_back({event, lParam}); }
  void AddRecentFile(const std::string& path) override { recent.push_back(path); }
  void QueueAfterLoad() override { calls.push_back("after"); }
  void WaitUntilStopped() override { calls.push_back("wait"); }
  void ResetTarget() override { calls.push_back("reset"); }
  void SetExternalCommand(const std::string& text) override { external = text; }
  void ExecuteCommand(const std::string& text) override { calls.push_back("run " + text); }
  void MessageBox(const std::string& text) override { messages.push_back(text); }

  std::vector<HostEvent> events;
  std::vector<std::string> recent;
  std::vector<std::string> calls;
  std::vector<std::string> messages;
  std::string external;
};
