/*
 * Turns text from three sources into installer options and language ids: the command line, the
 * locale variables and an XML comment. The command line and the XML share one table of accepted
 * options but treat strangers differently: ParseCommandLine stops at the first, while
 * OptionsFromXml sets it aside and goes on. The locale lookup always yields an id, falling back to
 * 0x0409.
 */
#include "firmware/drivalo/drivalo_options.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "ide/regex/myreg.h"
#include "platform/env.h"
#include "platform/strformat.h"

namespace drivalo {

namespace {

constexpr const char* kPassThrough[] = {"/a", "/d", "/f", "/lm", "/q", "/s",
                                        "/p", "/sa", "/se", "/sh", "/sw"};

// "0x" and hexadecimal digits, or decimal digits; at most 0xFFFF.
std::optional<uint16_t> ParseLcid(const std::string& text) {
  // A bare "0x" is too short to count as hexadecimal, so it is checked as decimal and fails at the
  // x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // Eight digits at most keep strtoul from overflowing even a 32-bit long, so the range test below
  // sees the true value: 0x10000 is 65536 and is refused.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  for (char c : digits) {
    if (hex ? !isxdigit(static_cast<unsigned char>(c)) : !isdigit(static_cast<unsigned char>(c)))
      return std::nullopt;
  }
  const unsigned long value = strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(value);
}

struct LocaleRow {
  const char* prefix;  // language, or language_territory
  uint16_t lcid;
};

// Longer prefixes first: a territory wins over its language.
constexpr LocaleRow kLocales[] = {
    {"en_GB", 0x0809}, {"en_US", 0x0409}, {"zh_TW", 0x0404}, {"zh_CN", 0x0804},
    {"pt_BR", 0x0416}, {"ja", 0x0411},    {"en", 0x0409},    {"de", 0x0407},
    {"fr", 0x040C},    {"it", 0x0410},    {"es", 0x0C0A},    {"ko", 0x0412},
    {"zh", 0x0804},    {"pt", 0x0816},    {"nl", 0x0413},    {"ru", 0x0419},
};

}  // namespace

bool IsPassThroughOption(std::string_view arg) {
  for (const char* option : kPassThrough) {
    // The lengths must agree first: it keeps "/s" from matching "/sa", and a string_view need not
    // end in a null character.
    if (arg.size() == strlen(option) && strncasecmp(arg.data(), option, arg.size()) == 0)
      return true;
  }
  return false;
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out,
                      std::string* message) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (strcasecmp(arg.c_str(), "/L") == 0) {
      if (i + 1 >= args.size()) {
        *message = "ERROR : /L requires LCID\n";
        return false;
      }
      // The next argument is always taken as the id, so "/L /q" fails on "/q". When /L is
      // repeated, the last one counts.
      std::optional<uint16_t> lcid = ParseLcid(args[++i]);
      if (!lcid) {
        *message = platform::StrPrintf("ERROR : %s is invalid LCID.\n", args[i].c_str());
        return false;
      }
      out->lcid = lcid;
    } else if (IsPassThroughOption(arg)) {
      out->passed.push_back(arg);
    } else {
      *message = platform::StrPrintf("ERROR : %s is unknown option.\n", arg.c_str());
      return false;
    }
  }
  return true;
}

uint16_t LcidFromLocale(std::string_view locale) {
  for (const LocaleRow& row : kLocales) {
    const size_t n = strlen(row.prefix);
    // The prefix must end the name or be followed by a separator. "en_AU.UTF-8" misses both en_
    // rows and matches "en", giving 0x0409.
    if (locale.size() >= n && locale.compare(0, n, row.prefix) == 0 &&
        (locale.size() == n || locale[n] == '_' || locale[n] == '.' || locale[n] == '@'))
      return row.lcid;
  }
  return 0x0409;
}

uint16_t LcidFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string value = platform::GetEnvOr(name);
    // The first variable that is set decides, even if the table lacks it: LC_ALL=C with
    // LANG=ja_JP.UTF-8 gives 0x0409.
    if (!value.empty()) return LcidFromLocale(value);
  }
  return 0x0409;
}

std::vector<std::string> OptionsFromXml(std::string_view xml, std::vector<std::string>* refused) {
  std::vector<std::string> options;
  MYREG* pattern = MyRegCompile("<!--\\s*Drivalo_opt\\s*(.*?)\\s*-->", true);
  std::string text;
  // The lazy group ends at the first "-->", without the blanks around it: "<!-- Drivalo_opt /q
  // /evil -->" yields "/q /evil".
  const bool found = pattern && MyRegSearch(1, pattern, xml, &text);
  MyRegFree(pattern);
  if (!found) return options;
  // Blank-separated words; only what the installer takes gets through.
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && isspace(static_cast<unsigned char>(text[at]))) ++at;
    size_t end = at;
    while (end < text.size() && !isspace(static_cast<unsigned char>(text[end]))) ++end;
    // Trailing blanks leave an empty word here, which is skipped.
    if (end > at) {
      std::string word = text.substr(at, end - at);
      if (IsPassThroughOption(word))
        options.push_back(std::move(word));
      else if (refused)
        refused->push_back(std::move(word));
    }
    at = end;
  }
  return options;
}

}  // namespace drivalo
