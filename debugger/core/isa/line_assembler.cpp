/*
 * Finds an encoding by trial. The line is cut into tokens, and for each opcode row with the same
 * mnemonic the template pieces are matched against the operand tokens one for one. A matching
 * piece yields its field's bits, which join the row's match value; a failing piece drops the row
 * and the search moves on. The evaluator may therefore see the same operand several times under
 * different conversions before a row wins, so its answers should not depend on earlier calls.
 */
#include "debugger/core/isa/line_assembler.h"

#include "debugger/core/isa/opcode_table.h"
#include "debugger/core/isa/operand_fields.h"
#include "debugger/core/isa/register_names.h"
#include "platform/text.h"

namespace isa {
namespace {

char ConversionOf(OperandClass operand_class) {
  switch (operand_class) {
    case OperandClass::kImmediate:
      return 'O';
    case OperandClass::kDataAddress:
      return 'a';
    case OperandClass::kRelative:
      return 'v';
    // Code addresses and displacements end up here; registers do not, since MatchPiece looks them
    // up by name.
    default:
      return 'H';
  }
}

// True when every parenthesis in `text` is matched.
bool IsBalanced(std::string_view text) {
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    // A ')' that closes nothing fails at once, so ")(" is rejected although its counts agree.
    if (c == ')' && --depth < 0) return false;
  }
  return depth == 0;
}

// The first register name, in table order, that is the operand's text.
bool MatchRegister(std::string_view text, uint32_t& number) {
  for (const RegisterName& reg : RegisterNameTable) {
    if (platform::EqualsNoCase(text, reg.name)) {
      number = reg.number;
      return true;
    }
  }
  return false;
}

// Matches one template piece against one token and packs its field. The
// piece takes the whole token: "R1" is not a prefix match of "R13".
bool MatchPiece(const TemplatePiece& piece, std::string_view token, uint32_t address,
                IOperandEvaluator& evaluator, uint32_t& bits) {
  bits = 0;
  if (piece.letter == 0) return platform::EqualsNoCase(token, piece.prefix);
  // With the length tested first, the subtraction that sizes `inner` cannot wrap on a short token.
  if (token.size() < piece.prefix.size() + piece.suffix.size() ||
      !platform::StartsWithNoCase(token, piece.prefix) ||
      !platform::EndsWithNoCase(token, piece.suffix)) {
    return false;
  }
  std::string_view inner =
      token.substr(piece.prefix.size(), token.size() - piece.prefix.size() - piece.suffix.size());
  const OperandLetter* field = FindOperandLetter(piece.letter);
  if (field == nullptr) return false;
  uint32_t value = 0;
  if (field->operand_class == OperandClass::kRegister) {
    // The name alone is matched here. PackOperand applies the field's range, so R9 fails for u
    // (0-7) and the row is dropped.
    if (!MatchRegister(inner, value)) return false;
  } else {
    // A displacement is the value before the piece's closing parenthesis,
    // which must be the token's one unmatched ')'.
    if (field->operand_class == OperandClass::kDisplacement && !IsBalanced(inner)) {
      return false;
    }
    if (inner.empty() || !evaluator.ConvertOperand(ConversionOf(field->operand_class), inner, value)) {
      return false;
    }
  }
  return PackOperand(*field, value, address, bits);
}

}  // namespace

std::vector<uint16_t> AssembledInstruction::Words() const {
  // For "MOV R9,#5" the word is 0x31390005, which gives 0x3139 and 0x0005, and 39 31 05 00 from
  // Bytes(). Meaningful only when `ok` is set, as a failed result keeps word 0.
  std::vector<uint16_t> words{static_cast<uint16_t>(word >> 16)};
  if (length == 4) words.push_back(static_cast<uint16_t>(word));
  return words;
}

std::vector<uint8_t> AssembledInstruction::Bytes() const {
  std::vector<uint8_t> bytes;
  for (uint16_t w : Words()) {
    bytes.push_back(static_cast<uint8_t>(w));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return bytes;
}

AssembledInstruction AssembleInstruction(std::span<const std::string> tokens, uint32_t address,
                                         IOperandEvaluator& evaluator) {
  AssembledInstruction result;
  if (tokens.empty()) return result;
  for (uint32_t r = 0; r < kOpcodeRowCount; ++r) {
    if (r == kUnknownOpcodeRow) continue;
    const OpcodeRow& row = OpcodeTable[r];
    if (!platform::EqualsNoCase(tokens[0], row.mnemonic)) continue;
    if (result.furthest_token < 1) result.furthest_token = 1;
    uint32_t word = row.match;
    size_t token = 1;
    bool matched = true;
    std::string_view rest = row.operands;
    while (!rest.empty()) {
      size_t comma = rest.find(',');
      std::string_view piece = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      uint32_t bits = 0;
      if (token >= tokens.size() ||
          !MatchPiece(SplitTemplatePiece(piece), tokens[token], address, evaluator, bits)) {
        matched = false;
        break;
      }
      word |= bits;
      ++token;
      // Carried across rows rather than restarted, so a failure is reported where the best
      // candidate stopped.
      if (result.furthest_token < token) result.furthest_token = token;
    }
    if (matched) {
      result.ok = true;
      result.row = r;
      result.word = word;
      result.length = row.length;
      return result;
    }
  }
  return result;
}

std::vector<std::string> SplitInstructionText(std::string_view text) {
  std::vector<std::string> tokens;
  std::string current;
  bool in_token = false;
  for (char c : text) {
    if (c == ';' || c == '\n') break;
    // The cast keeps bytes from 0x80 up from comparing as negative where char is signed. Runs of
    // separators add no empty tokens: "R1,,#5" splits like "R1,#5".
    if (static_cast<unsigned char>(c) <= 0x20 || c == ',') {
      if (in_token) tokens.push_back(current);
      current.clear();
      in_token = false;
    } else {
      current += c;
      in_token = true;
    }
  }
  if (in_token) tokens.push_back(current);
  return tokens;
}

AssembledInstruction AssembleText(std::string_view text, uint32_t address,
                                  IOperandEvaluator& evaluator) {
  std::vector<std::string> tokens = SplitInstructionText(text);
  return AssembleInstruction(tokens, address, evaluator);
}

}  // namespace isa
