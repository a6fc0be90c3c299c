// The chip description (ZLD) file: the chips the chosen adapter can emulate,
// read once at start-up into a fixed table of chip records and a table of
// SFR names. A file that yields no chip gives the built-in chip.
#pragma once

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/core/settings/chip_record.h"

class CIniInfo;

// The SFR name rows, kSfrRows of them, zero until written. The rows come
// from calloc, whose large blocks are fresh pages, so a table that names few
// registers touches few pages however large it is.
class SfrNameTable {
 public:
  SfrNameTable() { Reset(); }
  SfrNameTable(const SfrNameTable& other) : SfrNameTable() { *this = other; }
  SfrNameTable& operator=(const SfrNameTable& other) {
    if (this != &other) std::memcpy(data(), other.rows_.get(), kSfrRows * sizeof(SfrNameRow));
    return *this;
  }

  size_t size() const { return kSfrRows; }
  SfrNameRow* data() {
    zero_ = false;
    return rows_.get();
  }
  const SfrNameRow* data() const { return rows_.get(); }
  SfrNameRow& operator[](size_t i) { return data()[i]; }
  const SfrNameRow& operator[](size_t i) const { return rows_[i]; }
  // The first `n` rows set to `row`, the others zero.
  void assign(size_t n, const SfrNameRow& row);
  // Every row zero (a table nothing could have written since is kept).
  void Reset();

 private:
  struct Free {
    void operator()(SfrNameRow* p) const { std::free(p); }
  };
  std::unique_ptr<SfrNameRow[], Free> rows_;
  bool zero_ = false;  // no row handed out for writing since the last reset
};

struct ChipTables {
  ChipTables();

  std::array<ChipRecord, kMaxChipRecords> records;
  int count = 0;
  SfrNameTable sfrNames;  // kSfrRows rows, kSfrBanks banks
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
