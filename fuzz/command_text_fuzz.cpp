// Command lines come from batch files, other programs and the clipboard: any
// bytes must parse without a crash, and outside text that the quoting helper
// accepts must come back from the parser as exactly one, unchanged token.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "debugger/command/command_text.h"
#include "debugger/command/dialog_command.h"
#include "debugger/command/tokenizer.h"
#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int code_page = (data[0] & 1) != 0 ? 932 : 1252;
  platform::SetAnsiCodePage(code_page);
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  for (std::string_view part : SplitCommandLine(text, code_page)) {
    CDialogCommand command(part, 0);
    uint32_t value = 0;
    AddressRange range;
    std::vector<uint32_t> values;
    std::string word;
    ValueMask mask;
    command.Match(0, "Dump %Y", &range);
    command.Match(0, "%S %H %X", &word, &value, &values);
    command.Match(1, "ADDRESS%k %N", &mask, &value);
    for (const std::string& token : command.m_astrTokens) {
      CDialogCommand::ScanExpression(token, value);
    }
  }

  std::string token;
  if (QuoteCommandToken(text, code_page, token)) {
    std::string line = "LOAD " + token;
    auto parts = SplitCommandLine(line, code_page);
    auto tokens = TokenizeCommandText(ExpandCommandMacros(parts[0], code_page), code_page);
    if (parts.size() != 1 || tokens.size() != 2 || tokens[1] != text) std::abort();
  }
  return 0;
}
