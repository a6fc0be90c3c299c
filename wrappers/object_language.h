// What the link driver learns from its input files: whether an argument is
// a relocatable ELF object, the chip name of a chip option object (.opt) and
// the source language from the DWARF 2 compile units. Every read is bounded:
// an object whose headers or debugging data point outside the file counts
// as carrying no language.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace wrappers {

enum ObjectLanguage : int {
  kLanguageAssembler = 0,
  kLanguageC = 1,
  kLanguageCxx = 2,
};

// ReadObjectLanguage's results besides the languages.
inline constexpr int kNotAnObject = -1;  // not an ELF relocatable
inline constexpr int kNoSuchFile = -10;

// The biggest file the link driver reads to look at.
inline constexpr uint64_t kMaxObjectSize = uint64_t{256} << 20;

// The DWARF 2 walk over .debug_info/.debug_abbrev: 1 for C (DW_LANG_C89,
// DW_LANG_C), 2 for C++, 0 for any other language, -1 when no compile unit
// carries a language or the data cannot be read (`why` says which).
int ReadDwarfLanguage(std::span<const uint8_t> debug_info, std::span<const uint8_t> debug_abbrev,
                      std::string* why = nullptr);

struct ObjectInfo {
  int result = kNoSuchFile;     // kNoSuchFile, kNotAnObject or an ObjectLanguage
  bool chip_option = false;     // a .opt object with a 256-byte .user_option
  std::string chip_name;        // its chip name
  std::string note;             // why no language was found, for verbose mode
};

// Looks at one argument of the link driver.
ObjectInfo ReadObjectInfo(const std::string& path);
// The same on bytes already read; `path` decides the .opt test.
ObjectInfo ReadObjectBytes(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace wrappers
