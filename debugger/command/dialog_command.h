// CDialogCommand: one parsed line of the command language, the record every
// command family and window hook receives. The constructor expands the `$`
// macros, echoes the line, strips its run-state prefix and cuts it into
// tokens; Match recognises a family's words in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Outputs of the pattern conversions (Match writes them in pattern order).
struct AddressRange {
  uint32_t start = 0;  // never above end
  uint32_t end = 0;
};
struct ValueMask {
  uint32_t value = 0;
  uint32_t mask = 0;
};
using MatchOutput = std::variant<uint32_t*, int32_t*, char*, std::string*, AddressRange*,
                                 ValueMask*, std::vector<uint32_t>*, std::vector<uint16_t>*>;

// The longest command line any source gives, without its line end: the
// external program interface's command area holds 65,535 characters. A
// longer line from a batch file or a pipe is refused, not read whole.
inline constexpr size_t kLongestCommandLine = 65535;

class CDialogCommand {
 public:
  static constexpr const char* kDefaultFilter = "All files (*.*)|*.*||";

  // echo nonzero (the executor's parse): the line is echoed to the console
  // and a leading "@", "+" or "_" removed, except in capture mode.
  CDialogCommand(std::string_view text, int echo);
  virtual ~CDialogCommand();

  // Error 21052 with "<EOL>" when index is past the last token, else 21051
  // with that token.
  void SetParamError(int index);

  // Matches the tokens from startToken against a pattern: -1 when every
  // token was used, the next unused token when some remain, 0 on failure.
  // Conversions ("%H", "%a", ...) write through the outputs in order.
  template <typename... Out>
  int Match(int startToken, std::string_view pattern, Out*... outputs) {
    MatchOutput list[sizeof...(Out) + 1] = {outputs..., static_cast<uint32_t*>(nullptr)};
    return MatchWith(startToken, pattern, std::span<const MatchOutput>(list, sizeof...(Out)));
  }
  int MatchWith(int startToken, std::string_view pattern, std::span<const MatchOutput> outputs);

  // A whole text as one expression; false on any error (out is written in
  // every case).
  static bool ScanExpression(std::string_view text, uint32_t& out);
  // The recursive evaluator: position and depth are in-out; ok is cleared on
  // error. Operators above minPrecedence are applied.
  static uint32_t EvalExpression(std::string_view text, size_t& position, int& depth, bool& ok,
                                 int minPrecedence);

  int TokenCount() const { return static_cast<int>(m_astrTokens.size()); }

  std::string m_strRawText;  // the line as given
  std::string m_strText;     // after `$` expansion and prefix removal
  std::vector<std::string> m_astrTokens;
  std::string m_strDefaultExt;  // e.g. "cmd"; set before matching a file
  std::string m_strFilter = kDefaultFilter;
  int m_nFurthestToken = 0;      // highest token any match reached
  int m_nErrorCode = 0;          // 0 none, 1 handled, else a string number
  std::string m_strCommandWord;  // token 0 in upper case (set by the executor)
  std::string m_strErrorParam;   // reported with the error code
};
