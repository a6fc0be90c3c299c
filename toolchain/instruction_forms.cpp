/*
 * Matches source instructions against the opcode table and encodes them through the line
 * assembler. PrepareInstruction comes first: it splits the operands, finds the rows whose shapes
 * fit and parses each value text into an expression tree. EncodeInstruction can then run
 * repeatedly on the same InstructionLine with other addresses and contexts, while SourceEvaluator
 * answers the line assembler's questions from the parsed trees. EncodingBytes lays out the result
 * as bytes.
 */
#include "toolchain/instruction_forms.h"

#include <algorithm>

#include "debugger/core/isa/line_assembler.h"
#include "debugger/core/isa/opcode_table.h"
#include "debugger/core/isa/operand_fields.h"
#include "debugger/core/isa/register_names.h"
#include "platform/strformat.h"
#include "platform/text.h"

namespace toolchain {

namespace {

constexpr uint16_t kNopWord = 0x0000;

bool IsRegisterName(std::string_view text) {
  for (const auto& r : isa::RegisterNameTable)
    if (platform::EqualsNoCase(text, r.name)) return true;
  return false;
}

// The pieces are views into the row's operand text. An empty text gives no pieces, which is how a
// row without operands matches a line without operands.
std::vector<std::string_view> Pieces(const isa::OpcodeRow& row) {
  std::vector<std::string_view> out;
  std::string_view rest = row.operands;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    out.push_back(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return out;
}

// Whether a token has the piece's shape; the value text of a value piece
// goes to `value_text`.
bool ShapeFits(std::string_view piece_text, std::string_view token, std::string& value_text) {
  value_text.clear();
  isa::TemplatePiece piece = isa::SplitTemplatePiece(piece_text);
  // A piece without an operand letter is literal text and must match the whole token, ignoring
  // case.
  if (!piece.letter) return platform::EqualsNoCase(token, piece.prefix);
  // The length test keeps prefix and suffix from overlapping and the subtraction below from
  // wrapping. With prefix "[" and suffix "]", the token "[5]" leaves "5", while "[" alone is
  // refused.
  if (token.size() < piece.prefix.size() + piece.suffix.size() ||
      !platform::StartsWithNoCase(token, piece.prefix) ||
      !platform::EndsWithNoCase(token, piece.suffix))
    return false;
  std::string_view middle =
      token.substr(piece.prefix.size(), token.size() - piece.prefix.size() - piece.suffix.size());
  const isa::OperandLetter* field = isa::FindOperandLetter(piece.letter);
  if (!field || middle.empty()) return false;
  bool is_register = IsRegisterName(middle);
  if (field->operand_class == isa::OperandClass::kRegister) return is_register;
  // A register name never counts as a value, so a symbol spelled like a register cannot match a
  // value piece.
  if (is_register) return false;
  value_text = std::string(middle);
  return true;
}

// Hands the line assembler the values of the source's expressions.
class SourceEvaluator : public isa::IOperandEvaluator {
 public:
  SourceEvaluator(const InstructionLine& line, uint32_t address, ExprContext& context)
      : line_(line), address_(address), context_(context) {}

  bool ConvertOperand(char conversion, std::string_view text, uint32_t& value) override {
    // The lookup is by exact text: the keys are the middles that ShapeFits cut out of the tokens,
    // so both sides must cut them the same way.
    auto it = line_.values.find(std::string(text));
    if (it == line_.values.end()) return false;  // not a value text of any row
    std::string error;
    auto v = Evaluate(it->second, context_, error);
    if (!v) {
      if (context_.Deferred()) {
        // Not known before the link: any value that fits will do here.
        context_.ClearDeferred();
        deferred_ = true;
        value = conversion == 'v' ? address_ : conversion == 'H' ? 0x8000 : 0;
        return true;
      }
      // Several rows may ask for values in turn; the first failure is the one reported.
      if (error_.empty()) error_ = error;
      return false;
    }
    int64_t n = *v;
    switch (conversion) {
      case 'O':
        // A 16-bit value: -1 stands for 0xFFFF.
        if (n < 0 && n >= -32768) n += 65536;
        // -32768 has become 0x8000 by now and passes, while -32769 is still negative and is
        // refused.
        if (n < 0 || n > 0xFFFF) return Reject(text, n);
        break;
      case 'a':
        if (n < 0 || n > 0xFFFF) return Reject(text, n);
        break;
      case 'v':
        if (n < 0 || n > 0xFFFFFF || (n & 1)) return Reject(text, n);
        break;
      default:
        // The range spans signed and unsigned 32-bit values, -2147483648 to 4294967295; the cast
        // below turns -1 into 0xFFFFFFFF.
        if (n < INT32_MIN || n > int64_t{UINT32_MAX}) return Reject(text, n);
        break;
    }
    value = static_cast<uint32_t>(n);
    // The line assembler rejects values its fields cannot hold; remember the
    // value in case no row takes it.
    Reject(text, n);
    return true;
  }

  const std::string& Error() const { return error_; }
  bool UsedDeferredValues() const { return deferred_; }
  const std::string& LastValueText() const { return value_text_; }
  int64_t LastValue() const { return last_value_; }

 private:
  // Records the value for a later message and returns false, so range checks can return it
  // directly. The accepting path calls it for the record alone and ignores the result.
  bool Reject(std::string_view text, int64_t n) {
    value_text_ = std::string(text);
    last_value_ = n;
    return false;
  }

  const InstructionLine& line_;
  uint32_t address_;
  ExprContext& context_;
  std::string error_;
  std::string value_text_;
  int64_t last_value_ = 0;
  bool deferred_ = false;
};

}  // namespace

// Empty operands are kept, so the count stays true to the commas: "a,,b" gives three tokens, the
// middle one empty.
std::vector<std::string> SplitOperandTokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::string current;
  bool any = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      current.push_back(c);
      // A backslash carries the next character along, so an escaped quote does not end the string.
      if (c == '\\' && i + 1 < text.size())
        current.push_back(text[++i]);
      else if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '\'' && i + 1 < text.size()) {
      // A character constant: 'a or 'a' (GNU as accepts both).
      current.push_back(c);
      // The character after the quote is taken unseen, so the comma in ',' does not split the
      // operand and a quoted blank survives.
      current.push_back(text[++i]);
      if (text[i] == '\\' && i + 1 < text.size()) current.push_back(text[++i]);
      if (i + 1 < text.size() && text[i + 1] == '\'') current.push_back(text[++i]);
      any = true;
      continue;
    }
    if (c == '"') quote = c;
    if (c == ',') {
      tokens.push_back(current);
      current.clear();
      continue;
    }
    if (c == ' ' || c == '\t') continue;
    current.push_back(c);
    any = true;
  }
  // "a," yields "a" and an empty token, while blank text yields none at all.
  if (any || !tokens.empty()) tokens.push_back(current);
  return tokens;
}

FormMatch PrepareInstruction(std::string_view mnemonic, std::string_view operands,
                             const ExprParseOptions& options, InstructionLine& line,
                             std::string& detail) {
  line = {};
  line.tokens.push_back(std::string(mnemonic));
  for (auto& t : SplitOperandTokens(operands)) line.tokens.push_back(std::move(t));
  size_t operand_count = line.tokens.size() - 1;
  bool known = false, any_shape = false;
  // The search goes on after a fit, because the row is chosen only at encoding time and the values
  // of every fitting row must be parsed by then.
  for (size_t r = 0; r < isa::kUnknownOpcodeRow; ++r) {
    const isa::OpcodeRow& row = isa::OpcodeTable[r];
    if (!platform::EqualsNoCase(mnemonic, row.mnemonic)) continue;
    known = true;
    auto pieces = Pieces(row);
    if (pieces.size() != operand_count) continue;
    bool fits = true;
    std::vector<std::string> texts;
    for (size_t i = 0; i < pieces.size() && fits; ++i) {
      std::string value_text;
      fits = ShapeFits(pieces[i], line.tokens[i + 1], value_text);
      if (fits && !value_text.empty()) texts.push_back(value_text);
    }
    if (!fits) continue;
    bool parsed = true;
    for (const auto& t : texts) {
      // Rows often share a value text; one parse is enough for them all.
      if (line.values.count(t)) continue;
      Expr e;
      std::string error;
      if (!ParseWholeExpression(t, options, e, error)) {
        // Keeps the first syntax error. It can be set even when the result is kOk, if another row
        // fits.
        if (detail.empty()) detail = error;
        parsed = false;
        break;
      }
      line.values.emplace(t, e);
    }
    if (!parsed) continue;
    // any_shape tells whether `shortest` already holds a row's length or still its default.
    // Fitting rows of 4 and then 2 bytes leave 2.
    line.shortest = any_shape ? std::min(line.shortest, row.length) : row.length;
    any_shape = true;
  }
  if (!known) return FormMatch::kUnknownMnemonic;
  return any_shape ? FormMatch::kOk : FormMatch::kNoForm;
}

// `out` is written only on success, and `error` only on failure.
EncodeStatus EncodeInstruction(const InstructionLine& line, uint32_t address, uint32_t min_length,
                               ExprContext& context, Encoding& out, std::string& error) {
  SourceEvaluator evaluator(line, address, context);
  isa::AssembledInstruction a = isa::AssembleInstruction(line.tokens, address, evaluator);
  // The accepted row must also have exactly as many pieces as the line has operands.
  if (a.ok && Pieces(isa::OpcodeTable[a.row]).size() != line.tokens.size() - 1) {
    error = "too many operands for " + platform::ToUpperAscii(line.tokens[0]);
    return EncodeStatus::kOutOfRange;
  }
  if (!a.ok) {
    // Tested before the other failures, but only while no value failed for real: a genuine
    // evaluation error outranks a deferred one.
    if (evaluator.UsedDeferredValues() && evaluator.Error().empty()) {
      // The stand-in value did not fit; the link checks the real one.
      error = "operand values are not known before the link";
      return EncodeStatus::kDeferred;
    }
    if (!evaluator.Error().empty()) {
      error = evaluator.Error();
      return EncodeStatus::kEvaluationFailed;
    }
    if (!evaluator.LastValueText().empty())
      error = platform::StrPrintf(
          "value %lld (`%s') out of range for %s", static_cast<long long>(evaluator.LastValue()),
          evaluator.LastValueText().c_str(), platform::ToUpperAscii(line.tokens[0]).c_str());
    else
      error = "operands fit no form of " + platform::ToUpperAscii(line.tokens[0]);
    return EncodeStatus::kOutOfRange;
  }
  out.word = a.word;
  out.length = a.length;
  if (a.length < min_length) {
    // The first word sits in the upper half and stays; the lower half becomes the NOP. 0x12345678
    // would turn into 0x12340000.
    out.word = (a.word & 0xFFFF0000) | kNopWord;
    out.length = min_length;
  }
  return EncodeStatus::kOk;
}

// The upper half goes first, each half low byte first: 0x12345678 with length 4 gives 34 12 78 56,
// and with length 2 just 34 12.
std::string EncodingBytes(const Encoding& e) {
  std::string b;
  uint16_t first = static_cast<uint16_t>(e.word >> 16);
  b.push_back(static_cast<char>(first & 0xFF));
  b.push_back(static_cast<char>(first >> 8));
  if (e.length == 4) {
    uint16_t second = static_cast<uint16_t>(e.word);
    b.push_back(static_cast<char>(second & 0xFF));
    b.push_back(static_cast<char>(second >> 8));
  }
  return b;
}

}  // namespace toolchain
