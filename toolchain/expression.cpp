/*
 * Turns expression text into a tree of shared nodes and computes signed 64-bit values from such
 * trees. ParseExpression runs a recursive-descent parser over a string view, and
 * ParseWholeExpression adds the demand that nothing but blanks follows. Evaluate walks the
 * finished tree and asks an ExprContext for symbols, '.' and function calls, so parsing needs no
 * symbol values and one tree can serve several evaluations. Failure travels as false or nullopt,
 * with the message in `error`.
 */
#include "toolchain/expression.h"

#include <cctype>

#include "platform/strformat.h"

namespace toolchain {

// '.' counts as a start character, so a lone "." is scanned like a name and Primary turns it into
// a kDot node. The cast matters because isalpha is undefined for negative char values.
bool IsSymbolStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$';
}
bool IsSymbolChar(char c) {
  return IsSymbolStart(c) || std::isdigit(static_cast<unsigned char>(c));
}

std::optional<int64_t> ExprContext::DotValue(std::string& error) {
  error = "'.' is not available here";
  return std::nullopt;
}

std::optional<int64_t> ExprContext::CallFunction(const std::string& name,
                                                 const std::vector<int64_t>&,
                                                 const std::vector<Expr>&, std::string& error) {
  error = "unknown function " + name;
  return std::nullopt;
}

namespace {

// Binary operators by precedence, loosest first (C's order).
const std::vector<std::vector<std::string_view>> kLevels = {
    {"||"},       {"&&"},     {"|"},           {"^"}, {"&"}, {"==", "!="}, {"<=", ">=", "<", ">"},
    {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"},
};

// One object serves one parse. The first error stays in error_ while the recursion unwinds through
// placeholder nodes, so the methods need no null checks, and Parse decides the outcome from error_
// alone.
class Parser {
 public:
  Parser(std::string_view text, size_t pos, const ExprParseOptions& options)
      : text_(text), pos_(pos), options_(options) {}

  bool Parse(Expr& out, std::string& error) {
    out = Binary(0);
    if (!error_.empty()) {
      error = error_;
      return false;
    }
    return true;
  }
  size_t Pos() const { return pos_; }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  // Skips blanks for good, even when the operator is not there. pos_ may equal the text size,
  // where substr gives an empty view; beyond the size it would throw.
  bool Peek(std::string_view op) {
    SkipBlanks();
    return text_.substr(pos_, op.size()) == op;
  }
  Expr Fail(const std::string& why) {
    // Outer levels may fail again while unwinding, for instance with "')' expected", so the first
    // and innermost message is kept. The node returned is a plain number 0, never null.
    if (error_.empty()) error_ = why;
    return std::make_shared<ExprNode>();
  }
  Expr Make(ExprNode::Kind kind, std::string name, std::vector<Expr> args, int64_t number = 0) {
    // Trees are evaluated and freed recursively: their size is bounded too.
    if (++nodes_ > kMaxNodes) return Fail("expression too long");
    auto n = std::make_shared<ExprNode>();
    n->kind = kind;
    n->name = std::move(name);
    n->args = std::move(args);
    n->number = number;
    return n;
  }

  // Precedence climbing: operands come from the next tighter level, and the loop folds them to the
  // left. "8-2-1" becomes (8-2)-1, which is 5; taking the right side at the same level would give
  // 8-(2-1), which is 7.
  Expr Binary(size_t level) {
    if (level == kLevels.size()) return Unary();
    Expr left = Binary(level + 1);
    for (;;) {
      if (!error_.empty()) return left;
      SkipBlanks();
      std::string_view found;
      for (auto op : kLevels[level]) {
        if (text_.substr(pos_, op.size()) != op) continue;
        // "<" must not take the first half of "<<", nor "|" of "||".
        if (op.size() == 1 && pos_ + 1 < text_.size() &&
            (text_[pos_ + 1] == op[0] || ((op == "<" || op == ">") && text_[pos_ + 1] == '=')))
          continue;
        found = op;
        break;
      }
      if (found.empty()) return left;
      pos_ += found.size();
      Expr right = Binary(level + 1);
      // `found` is only a view, so the node gets its own copy of the operator text.
      left = Make(ExprNode::kBinary, std::string(found), {left, right});
    }
  }

  // Parentheses, unary operators and call arguments all recurse through here, so this one counter
  // covers them. "-(-1)" reaches depth 4. The early return leaves depth_ raised, which has no
  // effect because the parse has already failed.
  Expr Unary() {
    // Nesting is bounded so that no input can exhaust the stack.
    if (++depth_ > kMaxDepth) return Fail("expression nested too deeply");
    Expr e = UnaryInner();
    --depth_;
    return e;
  }

  Expr UnaryInner() {
    SkipBlanks();
    if (pos_ < text_.size() &&
        (text_[pos_] == '-' || text_[pos_] == '~' || text_[pos_] == '!' || text_[pos_] == '+')) {
      std::string op(1, text_[pos_++]);
      // The operand is another Unary, not a Binary, so a sign binds tighter than any binary
      // operator: "-a*b" is (-a)*b.
      return Make(ExprNode::kUnary, op, {Unary()});
    }
    return Primary();
  }

  Expr Number() {
    size_t start = pos_;
    int base = 10;
    if (text_.substr(pos_, 2) == "0x" || text_.substr(pos_, 2) == "0X") {
      base = 16;
      pos_ += 2;
    } else if (text_.substr(pos_, 2) == "0b" || text_.substr(pos_, 2) == "0B") {
      // "0b" alone is a backward reference to local label 0.
      if (pos_ + 2 < text_.size() && (text_[pos_ + 2] == '0' || text_[pos_ + 2] == '1')) {
        base = 2;
        pos_ += 2;
      }
    } else if (text_[pos_] == '0' && pos_ + 1 < text_.size() &&
               std::isdigit(static_cast<unsigned char>(text_[pos_ + 1]))) {
      // "010" is 8. In "09" the loop below stops at the 9, and the check for trailing symbol
      // characters then rejects the number.
      base = 8;
    }
    size_t digits = pos_;
    uint64_t value = 0;
    while (pos_ < text_.size()) {
      int c = std::tolower(static_cast<unsigned char>(text_[pos_]));
      int d = std::isdigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
      if (d >= base) break;
      // The arithmetic is unsigned and wraps modulo 2^64, so 0xFFFFFFFFFFFFFFFF ends up as -1 in
      // the node.
      value = value * base + d;
      ++pos_;
    }
    if (pos_ == digits) return Fail("bad number '" + std::string(text_.substr(start, 3)) + "'");
    // "1f" and "1b" are label references, but "1foo" is not, because another symbol character
    // follows; it ends as a bad number. In "0x1f" the f has already been consumed as a digit.
    if (base == 10 && pos_ < text_.size() && (text_[pos_] == 'b' || text_[pos_] == 'f') &&
        (pos_ + 1 >= text_.size() || !IsSymbolChar(text_[pos_ + 1]))) {
      bool forward = text_[pos_] == 'f';
      ++pos_;
      if (!options_.local_label) return Fail("local label reference not allowed here");
      auto name = options_.local_label(static_cast<int>(value), forward);
      if (!name)
        return Fail(platform::StrPrintf("undefined local label %d%c", static_cast<int>(value),
                                        forward ? 'f' : 'b'));
      return Make(ExprNode::kSymbol, *name, {});
    }
    if (options_.script && pos_ < text_.size() && (text_[pos_] == 'K' || text_[pos_] == 'M')) {
      // "4K" gives 4 << 10 = 4096, and "1M" gives 1048576.
      value <<= text_[pos_] == 'K' ? 10 : 20;
      ++pos_;
    }
    if (pos_ < text_.size() && IsSymbolChar(text_[pos_]))
      return Fail("bad number '" + std::string(text_.substr(start, pos_ - start + 1)) + "'");
    return Make(ExprNode::kNumber, {}, {}, static_cast<int64_t>(value));
  }

  Expr CharConstant() {
    ++pos_;  // the opening quote
    if (pos_ >= text_.size()) return Fail("unterminated character constant");
    // The cast keeps high bytes positive: 0xE9 yields 233 rather than -23.
    int64_t value = static_cast<unsigned char>(text_[pos_++]);
    if (value == '\\' && pos_ < text_.size()) {
      char e = text_[pos_++];
      static const std::string_view kFrom = "ntr0\\'\"ab", kTo = "\n\t\r\0\\'\"\a\b";
      auto at = kFrom.find(e);
      value = at == std::string_view::npos ? e : kTo[at];
    }
    if (pos_ < text_.size() && text_[pos_] == '\'') ++pos_;  // GNU as allows 'a alone
    return Make(ExprNode::kNumber, {}, {}, value);
  }

  Expr Primary() {
    SkipBlanks();
    if (pos_ >= text_.size()) return Fail("expression expected");
    char c = text_[pos_];
    if (c == '(') {
      ++pos_;
      Expr inner = Binary(0);
      if (!Peek(")")) return Fail("')' expected");
      ++pos_;
      // Parentheses leave no node of their own; the shape of the tree already records the
      // grouping.
      return inner;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) return Number();
    if (c == '\'') return CharConstant();
    if (IsSymbolStart(c)) {
      size_t start = pos_;
      while (pos_ < text_.size() && IsSymbolChar(text_[pos_])) ++pos_;
      std::string name(text_.substr(start, pos_ - start));
      if (name == ".") return Make(ExprNode::kDot, {}, {});
      if (options_.script && Peek("(")) {
        ++pos_;
        std::vector<Expr> args;
        // Testing for ")" first lets "F()" through with no arguments; otherwise Binary would
        // report a missing expression.
        if (!Peek(")")) {
          for (;;) {
            args.push_back(Binary(0));
            if (!error_.empty()) return args.back();
            if (Peek(",")) {
              ++pos_;
              continue;
            }
            break;
          }
        }
        if (!Peek(")")) return Fail("')' expected after arguments of " + name);
        ++pos_;
        return Make(ExprNode::kCall, name, std::move(args));
      }
      return Make(ExprNode::kSymbol, name, {});
    }
    return Fail(std::string("unexpected '") + c + "' in expression");
  }

  std::string_view text_;
  size_t pos_;
  const ExprParseOptions& options_;
  std::string error_;
  int depth_ = 0;
  int nodes_ = 0;
  static constexpr int kMaxDepth = 200;
  // A chain such as 1+1+1 nests to the left without raising depth_, so the depth limit alone would
  // not bound the recursion in Evaluate.
  static constexpr int kMaxNodes = 10000;
};

}  // namespace

// `pos` moves only on success and then stands behind trailing blanks as well. `out` is assigned
// even on failure, so callers must go by the result.
bool ParseExpression(std::string_view text, size_t& pos, const ExprParseOptions& options, Expr& out,
                     std::string& error) {
  Parser p(text, pos, options);
  if (!p.Parse(out, error)) return false;
  pos = p.Pos();
  return true;
}

bool ParseWholeExpression(std::string_view text, const ExprParseOptions& options, Expr& out,
                          std::string& error) {
  size_t pos = 0;
  if (!ParseExpression(text, pos, options, out, error)) return false;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  // "1 2" parses as 1 and is then refused here with "junk '2' after expression".
  if (pos != text.size()) {
    error = "junk '" + std::string(text.substr(pos)) + "' after expression";
    return false;
  }
  return true;
}

// Works bottom-up and stops at the first operand without a value, passing on its nullopt and
// message. `e` must not be null.
std::optional<int64_t> Evaluate(const Expr& e, ExprContext& ctx, std::string& error) {
  switch (e->kind) {
    case ExprNode::kNumber:
      return e->number;
    case ExprNode::kSymbol:
      return ctx.SymbolValue(e->name, error);
    case ExprNode::kDot:
      return ctx.DotValue(error);
    case ExprNode::kUnary: {
      auto v = Evaluate(e->args[0], ctx, error);
      if (!v) return v;
      switch (e->name[0]) {
        case '-':
          return -*v;
        case '~':
          return ~*v;
        case '!':
          return int64_t{!*v};
        default:
          return *v;
      }
    }
    case ExprNode::kCall: {
      std::vector<int64_t> values;
      // DEFINED(), ADDR() and friends take names, not values: leave their
      // arguments to the context.
      bool by_name = e->name == "DEFINED" || e->name == "ADDR" || e->name == "LOADADDR" ||
                     e->name == "SIZEOF" || e->name == "ORIGIN" || e->name == "LENGTH";
      // Evaluating the x of DEFINED(x) would ask for its value, and a nullopt would end the call
      // before the context saw the name. For these functions `values` stays empty and the raw
      // trees carry the arguments.
      if (!by_name)
        for (const auto& a : e->args) {
          auto v = Evaluate(a, ctx, error);
          if (!v) return v;
          values.push_back(*v);
        }
      return ctx.CallFunction(e->name, values, e->args, error);
    }
    case ExprNode::kBinary: {
      auto l = Evaluate(e->args[0], ctx, error);
      if (!l) return l;
      // Both sides are evaluated for every operator, && and || included, so "0 && x" has no value
      // when x has none.
      auto r = Evaluate(e->args[1], ctx, error);
      if (!r) return r;
      const std::string& op = e->name;
      if ((op == "/" || op == "%") && *r == 0) {
        error = "division by zero";
        return std::nullopt;
      }
      if (op == "+") return *l + *r;
      if (op == "-") return *l - *r;
      if (op == "*") return *l * *r;
      if (op == "/") return *l / *r;
      if (op == "%") return *l % *r;
      // C++ leaves shift counts below 0 or above 63 undefined, so they get fixed results: 1 << 64
      // is 0, and -8 >> 70 is -1, as if the sign had filled every bit.
      if (op == "<<") return *r >= 64 || *r < 0 ? 0 : static_cast<int64_t>(uint64_t(*l) << *r);
      if (op == ">>") return *r >= 64 || *r < 0 ? (*l < 0 ? -1 : 0) : *l >> *r;
      if (op == "&") return *l & *r;
      if (op == "|") return *l | *r;
      if (op == "^") return *l ^ *r;
      if (op == "&&") return int64_t{*l && *r};
      if (op == "||") return int64_t{*l || *r};
      if (op == "==") return int64_t{*l == *r};
      if (op == "!=") return int64_t{*l != *r};
      if (op == "<") return int64_t{*l < *r};
      if (op == ">") return int64_t{*l > *r};
      if (op == "<=") return int64_t{*l <= *r};
      if (op == ">=") return int64_t{*l >= *r};
      error = "bad operator " + op;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Visits the tree from left to right and keeps repeats: "a+b*a" appends a, b, a. Function names
// and '.' are left out, but symbols inside call arguments are included.
void CollectSymbols(const Expr& e, std::vector<std::string>& out) {
  if (e->kind == ExprNode::kSymbol) out.push_back(e->name);
  for (const auto& a : e->args) CollectSymbols(a, out);
}

}  // namespace toolchain
