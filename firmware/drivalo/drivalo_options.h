// The driver installer's command line, language and extra options: /L with
// a language id, the installer options it passes on, the language of the
// user's locale, and the options an XML comment beside the program adds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drivalo {

// Exit codes as Linux keeps them (the low 8 bits): -2, -3 and -4 become
// 254, 253 and 252; 0x80000000 would read as 0, a failure taken for
// success, so it becomes 128 (the installer's own failure code too).
inline constexpr int kExitInternal = 254;
inline constexpr int kExitRunning = 253;
inline constexpr int kExitSystem = 252;
inline constexpr int kExitFailure = 128;

struct CommandLine {
  std::vector<std::string> passed;  // installer options, as written
  std::optional<uint16_t> lcid;     // given with /L
};

// True for the options the installer takes as they stand (any case).
bool IsPassThroughOption(std::string_view arg);

// Reads the arguments after the program name. False with the message
// ("ERROR : ...\n") for the first bad argument.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out,
                      std::string* message);

// The language id of a locale name ("ja_JP.UTF-8" gives 0x0411); English
// (United States) for names the table lacks.
uint16_t LcidFromLocale(std::string_view locale);
// From LC_ALL, LC_MESSAGES, then LANG.
uint16_t LcidFromEnvironment();

// The options of the first "<!-- Drivalo_opt ... -->" comment, split at
// blanks; only installer options are kept, the others go to `refused`.
std::vector<std::string> OptionsFromXml(std::string_view xml, std::vector<std::string>* refused);

}  // namespace drivalo
