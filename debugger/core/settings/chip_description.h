// The chip description (ZLD) file: the chips the chosen adapter can emulate,
// read once at start-up into a fixed table of chip records and a table of
// SFR names. A file that yields no chip gives the built-in chip.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/core/settings/chip_record.h"

class CIniInfo;

struct ChipTables {
  ChipTables();

  std::array<ChipRecord, kMaxChipRecords> records;
  int count = 0;
  std::vector<SfrNameRow> sfrNames;  // kSfrRows rows, kSfrBanks banks
  int longestSfrName = kMinSfrNameWidth;
  // Why records or keys of the file were not used, one line each.
  std::vector<std::string> problems;

  // The SFR names of a chip: the rows of its bank up to the first empty name.
  std::span<const SfrNameRow> ChipSfrNames(const ChipRecord& chip) const;
  // Empties every table (count 0).
  void Clear();
  // The built-in chip: record 0 and its SFR rows in bank 0, count 1.
  void InstallBuiltIn();
};

// Reads a description from its text. Afterwards the count is at least 1.
void ReadChipDescription(std::string_view text, ChipTables& tables);
// Reads the file; a missing or unreadable file gives the built-in chip.
void LoadChipDescriptionFile(const std::string& path, ChipTables& tables);

// The process-wide tables, filled once at start-up from ZLD_FILE.
ChipTables& TheChipTables();
void LoadChipDescription(const CIniInfo& ini);
