// The line parser of the assembler: labels, directives and instruction
// lines, turned into the statements and symbols of a unit.
#include <algorithm>
#include <cctype>

#include "formats/elf32.h"
#include "platform/strformat.h"
#include "platform/text.h"
#include "toolchain/assembly_unit.h"

namespace toolchain {

using platform::StrPrintf;

// A name matches a base when it is equal to it or goes on with a dot: ".data.rel" gets the flags
// of ".data", while ".database" ends up with 0. Both outputs are written on every path, so callers
// may pass uninitialised variables.
void DefaultSectionFlags(const std::string& name, uint32_t& flags, bool& nobits) {
  using namespace formats;
  nobits = false;
  auto is = [&](const char* base) {
    return name == base || name.rfind(std::string(base) + ".", 0) == 0;
  };
  if (is(".text"))
    flags = SHF_ALLOC | SHF_EXECINSTR;
  else if (is(".data"))
    flags = SHF_ALLOC | SHF_WRITE;
  else if (is(".bss")) {
    flags = SHF_ALLOC | SHF_WRITE;
    nobits = true;
  } else if (is(".rodata"))
    flags = SHF_ALLOC;
  else
    flags = 0;
}

namespace {

// Splits directive arguments at commas outside quotes and parentheses.
std::vector<std::string> SplitArguments(std::string_view text) {
  // Quotes stay in the pieces, since ParseStringLiteral and Unquote look for them. Parentheses are
  // counted so that a comma inside an operand such as "(a,b)" does not split it.
  std::vector<std::string> out;
  std::string current;
  int depth = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      current.push_back(c);
      // The character after a backslash is copied along with it, so an escaped quote does not end
      // the string.
      if (c == '\\' && i + 1 < text.size())
        current.push_back(text[++i]);
      else if (c == '"')
        quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(std::string(platform::TrimSpaces(current)));
      current.clear();
      continue;
    }
    current.push_back(c);
  }
  std::string last(platform::TrimSpaces(current));
  // Empty text yields no arguments, but a trailing comma yields an empty last one: "1," becomes
  // "1" and "".
  if (!last.empty() || !out.empty()) out.push_back(last);
  return out;
}

// A string literal with C escapes; false when it is not one.
bool ParseStringLiteral(std::string_view t, std::string& out, std::string& error) {
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') {
    error = "string literal expected";
    return false;
  }
  out.clear();
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    char c = t[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // After the step, i is at the escaped character, which must lie before the closing quote. For
    // quote, backslash, quote, i becomes 2, the index of the last quote, and the text is rejected.
    if (++i + 1 > t.size() - 1) {
      error = "bad escape at the end of a string";
      return false;
    }
    char e = t[i];
    switch (e) {
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'a':
        out.push_back('\a');
        break;
      case 'x': {
        int v = 0, n = 0;
        // At most two hex digits are taken, and the bound keeps the closing quote out: \x414 gives
        // the byte 0x41 and then the character 4.
        while (i + 1 < t.size() - 1 && std::isxdigit(static_cast<unsigned char>(t[i + 1])) &&
               n < 2) {
          char h = static_cast<char>(std::tolower(static_cast<unsigned char>(t[++i])));
          v = v * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : h - 'a' + 10);
          ++n;
        }
        out.push_back(static_cast<char>(v));
        break;
      }
      default:
        // Up to three octal digits: \101 is 1*64 + 0*8 + 1 = 65. The cast keeps only the low 8
        // bits, so \400 becomes 0.
        if (e >= '0' && e <= '7') {
          int v = e - '0', n = 1;
          while (n < 3 && i + 1 < t.size() - 1 && t[i + 1] >= '0' && t[i + 1] <= '7') {
            v = v * 8 + (t[++i] - '0');
            ++n;
          }
          out.push_back(static_cast<char>(v));
        } else {
          out.push_back(e);
        }
    }
  }
  return true;
}

std::string Unquote(std::string_view t) {
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
    return std::string(t.substr(1, t.size() - 2));
  return std::string(t);
}

bool IsName(std::string_view t) {
  if (t.empty() || !IsSymbolStart(t[0])) return false;
  return std::all_of(t.begin(), t.end(), IsSymbolChar);
}

}  // namespace

// Parses one source line. A new parser is made for each line, so what must last between lines,
// such as the current section, the section stack and the label counts, lives in the unit. The
// lambda in options captures this, so a copied parser would still look through the original.
struct AssemblyUnit::LineParser {
  AssemblyUnit& unit;
  Diagnostics& diags;
  int line_index;
  ExprParseOptions options;

  LineParser(AssemblyUnit& u, Diagnostics& d, int index) : unit(u), diags(d), line_index(index) {
    options.local_label = [this](int number, bool forward) -> std::optional<std::string> {
      // Numeric labels can repeat, so each definition gets a name made of the number and a running
      // count. After two "1:" labels, 1b means number 1 with count 2, and 1f means count 3, which
      // the next "1:" will define. A backward reference with count 0 has no label to find.
      int count = unit.local_label_count_[number] + (forward ? 1 : 0);
      if (count == 0) return std::nullopt;
      return StrPrintf("%d\x02%d", number, count);
    };
  }

  void Error(const std::string& message) {
    diags.Error(FormatDiagnostic(unit.text_, unit.text_.lines[line_index], message));
  }

  void Emit(Statement st) {
    // Contents ahead of any section directive go to .text. The arguments 0 and false let
    // SectionIndex choose the flags by name.
    if (unit.current_ < 0) unit.current_ = unit.SectionIndex(".text", 0, false);
    const InputSection& sec = unit.sections_[unit.current_];
    bool fills =
        st.kind == StmtKind::kSpace || st.kind == StmtKind::kAlign || st.kind == StmtKind::kOrg;
    // A no-bits section takes only statements that fill or move the position: after .bss, ".long
    // 1" is an error and ".space 4" is accepted.
    if (sec.nobits && !fills) return Error("contents in the no-bits section " + sec.name);
    unit.StatementAt(std::move(st));
  }

  // Parses without evaluating, so symbols defined further down are allowed. The error is already
  // reported when this returns false, so callers simply return.
  bool Expression(std::string_view text, Expr& out) {
    std::string error;
    if (text.empty()) {
      Error("expression expected");
      return false;
    }
    if (!ParseWholeExpression(text, options, out, error)) {
      Error(error);
      return false;
    }
    std::vector<std::string> names;
    CollectSymbols(out, names);
    for (const auto& n : names) unit.references_.emplace(n, line_index);
    return true;
  }

  SymbolDef& Symbol(const std::string& name) {
    SymbolDef& s = unit.symbols_[name];
    s.name = name;
    return s;
  }

  void DefineLabel(const std::string& name) {
    SymbolDef& s = Symbol(name);
    if (s.defined) {
      Error("symbol `" + name + "' is already defined");
      return;
    }
    if (unit.current_ < 0) unit.current_ = unit.SectionIndex(".text", 0, false);
    s.defined = true;
    s.section = unit.current_;
    // The label stands before the statement with this index, the next one to be emitted. An index
    // is kept instead of an offset because LayoutPass may still change sizes. A label at the end
    // of the section keeps an index past the last statement.
    s.stmt = unit.sections_[unit.current_].stmts.size();
    s.line = line_index;
  }

  void DefineEquate(const std::string& name, std::string_view text) {
    Expr e;
    if (!Expression(text, e)) return;
    SymbolDef& s = Symbol(name);
    // Only a label blocks the assignment; an equate may be set again, and the later expression
    // replaces the earlier one.
    if (s.defined && s.section >= 0) {
      Error("symbol `" + name + "' is already defined");
      return;
    }
    s.defined = true;
    s.section = -1;
    s.value = e;
    s.line = line_index;
    // The place is kept so that "." in the expression means the position of this line when
    // LocalValue evaluates it later.
    s.value_section = unit.current_;
    s.value_stmt = unit.current_ >= 0 ? unit.sections_[unit.current_].stmts.size() : 0;
  }

  void Parse(std::string_view text) {
    text = platform::TrimSpaces(text);
    // Labels: "name:" or "12:", several per line.
    for (;;) {
      size_t n = 0;
      while (n < text.size() && IsSymbolChar(text[n])) ++n;
      if (n == 0 || n >= text.size() || text[n] != ':') break;
      std::string name(text.substr(0, n));
      if (std::all_of(name.begin(), name.end(),
                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        int number = std::atoi(name.c_str());
        // Counted before the rest of the line is parsed, so 1b on the same line as its "1:" finds
        // that label.
        int count = ++unit.local_label_count_[number];
        DefineLabel(StrPrintf("%d\x02%d", number, count));
      } else if (IsSymbolStart(name[0])) {
        DefineLabel(name);
      } else {
        break;
      }
      text = platform::TrimSpaces(text.substr(n + 1));
    }
    if (text.empty()) return;
    size_t n = 0;
    while (n < text.size() && (IsSymbolChar(text[n]))) ++n;
    std::string word(text.substr(0, n));
    std::string_view rest = platform::TrimSpaces(text.substr(n));
    if (n == 0) {
      Error(StrPrintf("junk at the start of the line: '%s'", std::string(text).c_str()));
      return;
    }
    // A single "=" makes an equate; "==" must not be taken for one.
    if (!rest.empty() && rest[0] == '=' && (rest.size() < 2 || rest[1] != '=')) {
      DefineEquate(word, platform::TrimSpaces(rest.substr(1)));
      return;
    }
    if (word[0] == '.') {
      Directive(platform::ToLowerAscii(word), rest);
      return;
    }
    Instruction(word, rest);
  }

  void Instruction(const std::string& mnemonic, std::string_view operands) {
    if (unit.current_ < 0) unit.current_ = unit.SectionIndex(".text", 0, false);
    Statement st;
    st.kind = StmtKind::kInstruction;
    st.line = line_index;
    std::string detail;
    switch (PrepareInstruction(mnemonic, operands, options, st.insn, detail)) {
      case FormMatch::kUnknownMnemonic:
        Error("unknown mnemonic `" + mnemonic + "'");
        return;
      case FormMatch::kNoForm:
        Error(StrPrintf("operands `%s' fit no form of %s%s%s", std::string(operands).c_str(),
                        platform::ToUpperAscii(mnemonic).c_str(), detail.empty() ? "" : ": ",
                        detail.c_str()));
        return;
      case FormMatch::kOk:
        break;
    }
    // These expressions do not pass through Expression, so their symbols are entered as references
    // here.
    for (const auto& [text, value] : st.insn.values) {
      std::vector<std::string> names;
      CollectSymbols(value, names);
      for (const auto& name : names) unit.references_.emplace(name, line_index);
    }
    // A starting size only; LayoutPass replaces it with the length it gets from EncodeInstruction.
    st.size = st.insn.shortest;
    Emit(std::move(st));
  }

  // The size is final here, width times the number of values: ".word 1, 2" is 4 bytes. One bad
  // argument drops the whole statement, and an empty list emits nothing.
  void Data(std::string_view args, int width) {
    Statement st;
    st.kind = StmtKind::kData;
    st.line = line_index;
    st.width = width;
    for (const auto& a : SplitArguments(args)) {
      Expr e;
      if (!Expression(a, e)) return;
      st.values.push_back(e);
    }
    if (st.values.empty()) return;
    st.size = static_cast<uint32_t>(width * st.values.size());
    Emit(std::move(st));
  }

  void Strings(std::string_view args, bool terminate) {
    Statement st;
    st.kind = StmtKind::kBytes;
    st.line = line_index;
    for (const auto& a : SplitArguments(args)) {
      std::string s, error;
      if (!ParseStringLiteral(a, s, error)) {
        Error(error);
        return;
      }
      st.bytes += s;
      // Each literal gets its own terminator: .asciz "a", "b" makes 4 bytes.
      if (terminate) st.bytes.push_back('\0');
    }
    st.size = static_cast<uint32_t>(st.bytes.size());
    Emit(std::move(st));
  }

  void Leb(std::string_view args, bool is_signed) {
    Statement st;
    st.kind = StmtKind::kLeb;
    st.line = line_index;
    st.is_signed = is_signed;
    for (const auto& a : SplitArguments(args)) {
      Expr e;
      if (!Expression(a, e)) return;
      st.values.push_back(e);
    }
    // One byte per value is the least LEB128 can take; LayoutPass starts from this and only lets
    // the size grow.
    st.size = static_cast<uint32_t>(st.values.size());
    Emit(std::move(st));
  }

  // A constant argument (no symbols), as alignment and counts need.
  bool Constant(std::string_view text, int64_t& value) {
    Expr e;
    if (!Expression(text, e)) return false;
    // This context refuses symbols, even an equate with a constant value, because the number is
    // needed now, while symbol values are worked out at layout.
    class NoSymbols : public ExprContext {
     public:
      std::optional<int64_t> SymbolValue(const std::string& n, std::string& err) override {
        err = "`" + n + "' is not a constant here";
        return std::nullopt;
      }
    } none;
    std::string error;
    auto v = Evaluate(e, none, error);
    if (!v) {
      Error(error);
      return false;
    }
    value = *v;
    return true;
  }

  void Align(std::string_view args, bool power_of_two) {
    auto a = SplitArguments(args);
    int64_t n = 0, fill = 0, max = 0;
    if (a.empty() || !Constant(a[0], n)) {
      if (a.empty()) Error("alignment expected");
      return;
    }
    // The fill may be left empty, as in ".p2align 4,,15", and then stays 0.
    if (a.size() > 1 && !a[1].empty() && !Constant(a[1], fill)) return;
    if (a.size() > 2 && !Constant(a[2], max)) return;
    if (power_of_two) {
      // The exponent is checked before the shift, which would be undefined for a negative or huge
      // count. An exponent of 4 gives 16, and 15 gives 0x8000, the upper limit tested below.
      if (n < 0 || n > 15) {
        Error(StrPrintf("alignment 2**%lld too large", static_cast<long long>(n)));
        return;
      }
      n = int64_t{1} << n;
    }
    // A power of 2 has a single bit set: 8 & 7 is 0, but 12 & 11 is 8. Zero would pass the bit
    // test, so it needs the test of its own: LayoutPass takes remainders by the alignment.
    if (n <= 0 || (n & (n - 1)) != 0 || n > 0x8000) {
      Error(StrPrintf("alignment %lld is not a power of 2", static_cast<long long>(n)));
      return;
    }
    Statement st;
    st.kind = StmtKind::kAlign;
    st.line = line_index;
    st.align = static_cast<uint32_t>(n);
    st.fill = fill;
    st.max_skip = static_cast<uint32_t>(max);
    Emit(std::move(st));
  }

  void Space(std::string_view args, bool org) {
    auto a = SplitArguments(args);
    if (a.empty()) {
      Error("size expected");
      return;
    }
    Statement st;
    st.kind = org ? StmtKind::kOrg : StmtKind::kSpace;
    st.line = line_index;
    // The count stays an expression and may use symbols, since LayoutPass evaluates it; the fill
    // must be constant already.
    if (!Expression(a[0], st.count)) return;
    if (a.size() > 1 && !Constant(a[1], st.fill)) return;
    Emit(std::move(st));
  }

  void Section(std::string_view args) {
    auto a = SplitArguments(args);
    if (a.empty() || a[0].empty()) {
      Error("section name expected");
      return;
    }
    std::string name = Unquote(a[0]);
    uint32_t flags = 0;
    bool nobits = false;
    DefaultSectionFlags(name, flags, nobits);
    if (a.size() > 1) {
      // A flag string replaces the defaults of the name, but nobits still comes from the name
      // unless a type follows.
      flags = 0;
      for (char c : Unquote(a[1])) {
        if (c == 'a')
          flags |= formats::SHF_ALLOC;
        else if (c == 'w')
          flags |= formats::SHF_WRITE;
        else if (c == 'x')
          flags |= formats::SHF_EXECINSTR;
        else if (c == 'M' || c == 'S' || c == 'G' || c == 'T' || c == 'o' || c == 'R') {
        } else {
          Error(StrPrintf("unknown section flag '%c'", c));
          return;
        }
      }
    }
    if (a.size() > 2) {
      std::string type = platform::ToLowerAscii(a[2]);
      if (type == "@nobits" || type == "%nobits")
        nobits = true;
      else if (type == "@progbits" || type == "%progbits")
        nobits = false;
      else if (type != "@note" && type != "%note") {
        Error("unknown section type " + a[2]);
        return;
      }
    }
    // If the section exists already, SectionIndex returns it with its first flags, and the ones
    // given here have no effect.
    Switch(unit.SectionIndex(name, flags, nobits));
  }

  void Switch(int index) {
    // Choosing the current section again must leave previous_ alone, or .previous would lead back
    // to the same section.
    if (index == unit.current_) return;
    unit.previous_ = unit.current_;
    unit.current_ = index;
  }

  void NamedSection(const char* name) {
    uint32_t flags;
    bool nobits;
    DefaultSectionFlags(name, flags, nobits);
    Switch(unit.SectionIndex(name, flags, nobits));
  }

  void Names(std::string_view args, void (*apply)(SymbolDef&)) {
    for (const auto& n : SplitArguments(args)) {
      if (!IsName(n)) {
        Error("symbol name expected, not `" + n + "'");
        return;
      }
      apply(Symbol(n));
    }
  }

  void Type(std::string_view args) {
    auto a = SplitArguments(args);
    if (a.size() != 2 || !IsName(a[0])) {
      Error(".type needs a symbol and a type");
      return;
    }
    std::string t = platform::ToLowerAscii(a[1]);
    if (!t.empty() && (t[0] == '@' || t[0] == '%' || t[0] == '#')) t.erase(0, 1);
    uint8_t type;
    if (t == "function" || t == "stt_func")
      type = formats::STT_FUNC;
    else if (t == "object" || t == "stt_object")
      type = formats::STT_OBJECT;
    else if (t == "notype" || t == "stt_notype")
      type = formats::STT_NOTYPE;
    else {
      Error("unknown symbol type " + a[1]);
      return;
    }
    Symbol(a[0]).type = type;
  }

  // The name arrives in lower case, and each match returns, so the error at the bottom is reached
  // only by names that matched nothing. Here .align counts bytes as .balign does: ".align 4" means
  // 4 bytes, ".p2align 4" means 16.
  void Directive(const std::string& d, std::string_view args) {
    if (d == ".byte") return Data(args, 1);
    if (d == ".2byte" || d == ".short" || d == ".hword" || d == ".word") return Data(args, 2);
    if (d == ".4byte" || d == ".long" || d == ".int") return Data(args, 4);
    if (d == ".8byte" || d == ".quad") return Data(args, 8);
    if (d == ".ascii") return Strings(args, false);
    if (d == ".string" || d == ".asciz") return Strings(args, true);
    if (d == ".uleb128") return Leb(args, false);
    if (d == ".sleb128") return Leb(args, true);
    if (d == ".p2align") return Align(args, true);
    if (d == ".align" || d == ".balign") return Align(args, false);
    if (d == ".zero" || d == ".space" || d == ".skip") return Space(args, false);
    if (d == ".org") return Space(args, true);
    if (d == ".text") return NamedSection(".text");
    if (d == ".data") return NamedSection(".data");
    if (d == ".bss") return NamedSection(".bss");
    if (d == ".section") return Section(args);
    if (d == ".pushsection") {
      // Saved before Section runs, so .popsection can bring back both the current and the previous
      // section. The pair is pushed even if Section then reports an error, which keeps push and
      // pop balanced.
      unit.section_stack_.push_back({unit.current_, unit.previous_});
      return Section(args);
    }
    if (d == ".popsection") {
      if (unit.section_stack_.empty()) return Error(".popsection without .pushsection");
      unit.current_ = unit.section_stack_.back().first;
      unit.previous_ = unit.section_stack_.back().second;
      unit.section_stack_.pop_back();
      return;
    }
    if (d == ".previous") {
      if (unit.previous_ < 0) return Error(".previous without an earlier section");
      // The swap lets a second .previous return to the section where the first was given.
      std::swap(unit.current_, unit.previous_);
      return;
    }
    if (d == ".global" || d == ".globl") return Names(args, [](SymbolDef& s) { s.global = true; });
    if (d == ".weak") return Names(args, [](SymbolDef& s) { s.global = s.weak = true; });
    if (d == ".local") return Names(args, [](SymbolDef& s) { s.global = false; });
    if (d == ".extern") return;
    if (d == ".type") return Type(args);
    if (d == ".size") {
      auto a = SplitArguments(args);
      if (a.size() != 2 || !IsName(a[0])) return Error(".size needs a symbol and a size");
      Expr e;
      if (!Expression(a[1], e)) return;
      SymbolDef& sym = Symbol(a[0]);
      sym.size = e;
      // The place is kept for a "." in the size: with f at 0x10 and this line at 0x30, ". - f"
      // gives 0x20 when SizeOf evaluates it.
      sym.size_section = unit.current_;
      sym.size_stmt = unit.current_ >= 0 ? unit.sections_[unit.current_].stmts.size() : 0;
      return;
    }
    if (d == ".set" || d == ".equ" || d == ".equiv") {
      auto a = SplitArguments(args);
      if (a.size() != 2 || !IsName(a[0])) return Error(d + " needs a symbol and a value");
      return DefineEquate(a[0], a[1]);
    }
    // Debug-line hints and identification: the line table comes from the
    // source lines themselves.
    if (d == ".file" || d == ".loc" || d == ".ident") return;
    Error("unknown directive `" + d + "'");
  }
};

std::string AssemblyUnit::Where(int line, const std::string& message) const {
  // Statements made by AddRawSection carry line -1, so a message about them can name only the
  // object.
  if (line < 0 || static_cast<size_t>(line) >= text_.lines.size())
    return object_ + ": error: " + message;
  return FormatDiagnostic(text_, text_.lines[line], message);
}

// The first request for a name decides its flags and nobits; later requests get the same index and
// their flags are ignored.
int AssemblyUnit::SectionIndex(const std::string& name, uint32_t flags, bool nobits) {
  for (size_t i = 0; i < sections_.size(); ++i)
    if (sections_[i].name == name) return static_cast<int>(i);
  // Zero flags without nobits mean that the name decides, which is how .text is requested when no
  // section is current.
  if (flags == 0 && !nobits) DefaultSectionFlags(name, flags, nobits);
  InputSection s;
  s.name = name;
  s.flags = flags;
  s.nobits = nobits;
  sections_.push_back(std::move(s));
  return static_cast<int>(sections_.size() - 1);
}

void AssemblyUnit::StatementAt(Statement st) {
  if (current_ < 0) current_ = SectionIndex(".text", 0, false);
  InputSection& sec = sections_[current_];
  // The section takes the largest alignment its contents ask for: after .balign 4 and .balign 16
  // it is 16. Any instruction raises it to at least 2.
  if (st.kind == StmtKind::kAlign) sec.align = std::max(sec.align, st.align);
  if (st.kind == StmtKind::kInstruction) sec.align = std::max<uint32_t>(sec.align, 2);
  sec.stmts.push_back(std::move(st));
}

bool AssemblyUnit::Parse(SourceText text, const std::string& object, Diagnostics& diags) {
  // Must be in place before the first line is parsed, because error messages quote from it.
  text_ = std::move(text);
  object_ = object;
  size_t before = diags.Messages().size();
  for (size_t i = 0; i < text_.lines.size(); ++i) {
    std::string_view t = platform::TrimSpaces(text_.lines[i].text);
    if (platform::ToLowerAscii(t) == ".end") break;
    LineParser p(*this, diags, static_cast<int>(i));
    p.Parse(t);
  }
  for (const auto& [name, s] : symbols_) {
    // A symbol declared global but not defined here counts as a reference even if no line uses it.
    if (s.global && !s.defined) references_.emplace(name, s.line);
  }
  // The collector may hold earlier messages, so success means that this call added none.
  return diags.Messages().size() == before;
}

}  // namespace toolchain
