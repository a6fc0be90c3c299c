// The expression evaluator of the numeric conversions: 32-bit unsigned
// values with wrap-around, hexadecimal unless a suffix says otherwise,
// ".symbol", "." for the PC and "line<file>" for a source line's address.
#include <string_view>

#include "debugger/command/command_environment.h"
#include "debugger/command/dialog_command.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kNameStart = "_@'.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kNameChars =
    "_@'.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads digits in `base`, stopping silently at the first that does not
// belong to it; false for a number wider than 32 bits, which would
// otherwise be cut without a word.
bool DigitsValue(std::string_view digits, uint32_t base, uint32_t& value) {
  uint64_t wide = 0;
  for (char c : digits) {
    int d = DigitValue(c);
    if (d < 0 || static_cast<uint32_t>(d) >= base) break;
    wide = wide * base + static_cast<uint32_t>(d);
    if (wide > 0xFFFFFFFFu) return false;
  }
  value = static_cast<uint32_t>(wide);
  return true;
}

bool SymbolValue(const std::string& name, uint32_t& value) {
  IProgramInfo* program = CommandEnv().program;
  return program != nullptr && program->IsLoaded() && program->FindSymbol(name, value);
}

bool ProgramCounter(uint32_t& pc) {
  ITargetState* target = CommandEnv().target;
  return target != nullptr && ReadTargetRunState().run_state == kRunBreak && target->ReadPc(pc);
}

// "12<main.S>": the code address of line 12 of the first source file whose
// name (after the last '/') equals the given one, ignoring case.
bool SourceLineAddress(std::string_view digits, std::string_view name, uint32_t& address) {
  IProgramInfo* program = CommandEnv().program;
  uint32_t line = 0;
  if (!DigitsValue(digits, 10, line)) return false;
  if (program == nullptr || !program->IsLoaded() || line == 0) return false;
  std::vector<std::string> files = program->SourceFiles();
  for (size_t i = 0; i < files.size(); ++i) {
    if (platform::EqualsNoCase(platform::FileNameOf(files[i]), name)) {
      return program->LineAddress(i, line, address);
    }
  }
  return false;
}

// Parentheses and prefix operators recurse once per level; a typed or
// batch line can nest them arbitrarily deep, so the nesting is bounded far
// above any real expression and well inside the smallest thread stack.
constexpr int kMaxNesting = 256;
thread_local int t_nNesting = 0;

class NestingGuard {
 public:
  NestingGuard() { ++t_nNesting; }
  ~NestingGuard() { --t_nNesting; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  bool TooDeep() const { return t_nNesting > kMaxNesting; }
};

uint32_t EvalOperand(std::string_view text, size_t& pos, int& depth, bool& ok) {
  NestingGuard nesting;
  if (pos >= text.size() || nesting.TooDeep()) {
    ok = false;
    pos = text.size();
    return 0;
  }
  char c = text[pos];
  if (c == '-' || c == '+' || c == '~') {
    ++pos;
    uint32_t v = CDialogCommand::EvalExpression(text, pos, depth, ok, 8);
    return c == '-' ? 0u - v : c == '~' ? ~v : v;
  }
  if (c == '(') {
    ++pos;
    ++depth;
    int inner = depth;
    uint32_t v = CDialogCommand::EvalExpression(text, pos, depth, ok, 0);
    if (pos < text.size() && text[pos] == ')' && depth == inner) {
      ++pos;
      --depth;
    }
    return v;
  }
  if (c == '.') {
    ++pos;
    if (pos >= text.size() || kNameStart.find(text[pos]) == std::string_view::npos) {
      uint32_t pc = 0;
      if (!ProgramCounter(pc)) ok = false;
      return pc;
    }
    size_t end = text.find_first_not_of(kNameChars, pos);
    if (end == std::string_view::npos) end = text.size();
    std::string name(text.substr(pos, end - pos));
    pos = end;
    uint32_t value = 0;
    if (!SymbolValue(name, value)) ok = false;
    return value;
  }
  size_t start = pos;
  while (pos < text.size() && DigitValue(text[pos]) >= 0) ++pos;
  if (pos == start) {
    ok = false;
    return 0;
  }
  std::string_view digits = text.substr(start, pos - start);
  uint32_t base = 16;
  if (pos < text.size()) {
    switch (platform::AsciiUpper(text[pos])) {
      case 'H':
        base = 16;
        ++pos;
        break;
      case 'O':
      case 'Q':
        base = 8;
        ++pos;
        break;
      case 'T':
        base = 10;
        ++pos;
        break;
      case 'Y':
        base = 2;
        ++pos;
        break;
      case '<': {
        size_t close = text.find('>', pos + 1);
        if (close == std::string_view::npos) {
          ok = false;
          pos = text.size();
          return 0;
        }
        std::string_view name = text.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        uint32_t address = 0;
        if (!SourceLineAddress(digits, name, address)) ok = false;
        return address;
      }
      default:
        break;
    }
  }
  uint32_t value = 0;
  if (!DigitsValue(digits, base, value)) ok = false;
  return value;
}

int BinaryPrecedence(char c) {
  switch (c) {
    case '|':
    case '&':
    case '^':
      return 2;
    case '+':
    case '-':
      return 4;
    case '*':
    case '/':
    case '%':
      return 6;
    case ':':
      return 10;
    default:
      return -1;
  }
}

}  // namespace

uint32_t CDialogCommand::EvalExpression(std::string_view text, size_t& position, int& depth,
                                        bool& ok, int minPrecedence) {
  uint32_t left = EvalOperand(text, position, depth, ok);
  while (ok && position < text.size()) {
    char op = text[position];
    if (op == ')') {
      // Inside parentheses the opening operand takes the ")"; a stray one at
      // the outer level unbalances the depth.
      if (depth == 0) {
        ++position;
        --depth;
      }
      return left;
    }
    int precedence = BinaryPrecedence(op);
    if (precedence < 0) {
      ok = false;
      return left;
    }
    if (precedence <= minPrecedence) return left;
    ++position;
    uint32_t right = EvalExpression(text, position, depth, ok, precedence);
    switch (op) {
      case '|':
        left |= right;
        break;
      case '&':
        left &= right;
        break;
      case '^':
        left ^= right;
        break;
      case '+':
        left += right;
        break;
      case '-':
        left -= right;
        break;
      case '*':
        left *= right;
        break;
      case '/':
      case '%':
        if (right == 0) {
          ok = false;
          return left;
        }
        left = op == '/' ? left / right : left % right;
        break;
      case ':':
        left = (left << 16) + right;
        break;
    }
  }
  return left;
}

bool CDialogCommand::ScanExpression(std::string_view text, uint32_t& out) {
  size_t position = 0;
  int depth = 0;
  bool ok = true;
  out = EvalExpression(text, position, depth, ok, 0);
  return ok && depth == 0 && position == text.size();
}
