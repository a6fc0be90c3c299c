// Expressions of the assembler and of linker scripts: numbers, symbols, '.',
// character constants, the C operators and a few script functions. Parsed
// once into a tree and evaluated as often as layout needs, with the symbol
// values of the moment.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolchain {

struct ExprNode;
using Expr = std::shared_ptr<const ExprNode>;

struct ExprNode {
  enum Kind { kNumber, kSymbol, kDot, kUnary, kBinary, kCall } kind = kNumber;
  int64_t number = 0;
  std::string name;  // symbol, function, or operator text
  std::vector<Expr> args;
};

// What evaluation needs from its surroundings.
class ExprContext {
 public:
  virtual ~ExprContext() = default;
  // The symbol's value, or nullopt with `error` set.
  virtual std::optional<int64_t> SymbolValue(const std::string& name, std::string& error) = 0;
  virtual std::optional<int64_t> DotValue(std::string& error);
  // A function call of a linker script (ALIGN, ADDR, ...); nullopt with
  // `error` when unknown.
  virtual std::optional<int64_t> CallFunction(const std::string& name,
                                              const std::vector<int64_t>& args,
                                              const std::vector<Expr>& raw, std::string& error);
  // True when the last failure only means "not known yet" (a label before
  // link time, a symbol of another source): the check waits for the link.
  virtual bool Deferred() const { return false; }
  // True while addresses are provisional (before the link): '.' then waits
  // like a label does.
  virtual bool DotIsProvisional() const { return false; }
  virtual void ClearDeferred() {}
};

struct ExprParseOptions {
  // Maps a numeric local-label reference ("1b", "12f") to a symbol name;
  // unset: such text is a syntax error.
  std::function<std::optional<std::string>(int number, bool forward)> local_label;
  // Script syntax: K/M suffixes on numbers and function calls NAME(...).
  bool script = false;
};

// Parses an expression starting at `pos`, which ends behind it. Stops at the
// first character that cannot continue the expression.
bool ParseExpression(std::string_view text, size_t& pos, const ExprParseOptions& options, Expr& out,
                     std::string& error);
// The whole text must be one expression.
bool ParseWholeExpression(std::string_view text, const ExprParseOptions& options, Expr& out,
                          std::string& error);

std::optional<int64_t> Evaluate(const Expr& expr, ExprContext& context, std::string& error);

// Symbols an expression names, for cross references.
void CollectSymbols(const Expr& expr, std::vector<std::string>& out);

bool IsSymbolStart(char c);
bool IsSymbolChar(char c);

}  // namespace toolchain
