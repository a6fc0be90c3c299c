/*
 * Reads linker-script text in one forward pass and appends regions, sections, assignments and
 * asserts to a LinkerScript, leaving expressions unevaluated. ParseLinkerScript builds a parser
 * for a single text; Run hands each top-level command to TopLevel, which branches to Memory,
 * Sections or Statement. These share a cursor, pos_, and a flag, ok_, which the first error clears
 * so that the loops run out. Where two constructs start alike, the parser remembers the position,
 * tries one reading and goes back for the other. After a false result the script may still hold
 * items read before the error.
 */
#include "toolchain/linker_script.h"

#include <fnmatch.h>

#include <cctype>

#include "platform/strformat.h"

namespace toolchain {

std::string ScriptPlace::Where(const std::string& message) const {
  return platform::StrPrintf("%s:%d: error: %s", file.c_str(), line, message.c_str());
}

// With no flags set, '*' also matches '/' and a leading '.', so "*" covers both "lib/a.o" and
// ".text". The pattern ".text.*" needs the second dot and does not match plain ".text".
bool ScriptGlobMatch(const std::string& pattern, const std::string& name) {
  return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

namespace {

class ScriptParser {
 public:
  ScriptParser(const std::string& text, const std::string& file, LinkerScript& script,
               Diagnostics& diags)
      : text_(StripComments(text)), file_(file), script_(script), diags_(diags) {
    // Script mode lets numbers carry size suffixes, so 32K reads as 32768.
    options_.script = true;
  }

  bool Run() {
    while (Skip(), pos_ < text_.size() && ok_) TopLevel();
    return ok_;
  }

 private:
  // Overwrites each comment with spaces but keeps its newlines, so the text keeps its length and
  // Here still counts the right lines. An unterminated comment blanks everything to the end.
  static std::string StripComments(const std::string& t) {
    std::string out = t;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
      if (out[i] == '/' && out[i + 1] == '*') {
        size_t end = out.find("*/", i + 2);
        size_t stop = end == std::string::npos ? out.size() : end + 2;
        for (size_t j = i; j < stop; ++j)
          if (out[j] != '\n') out[j] = ' ';
        i = stop - 1;
      }
    }
    return out;
  }

  // Counts the newlines before pos_ afresh on every call. It gives the line of the next token only
  // if the space before that token has been skipped, which a failed Accept or Keyword does too.
  ScriptPlace Here() const {
    int line = 1;
    for (size_t i = 0; i < pos_ && i < text_.size(); ++i) line += text_[i] == '\n';
    return {file_, line};
  }
  // Reports only the first error. It does not stop the calling method: Expect returns nothing, so
  // a method reads on until a loop or its caller tests ok_.
  void Fail(const std::string& message) {
    if (ok_) diags_.Error(Here().Where(message));
    ok_ = false;
  }
  void Skip() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  bool Peek(char c) {
    Skip();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  bool Accept(char c) {
    if (!Peek(c)) return false;
    ++pos_;
    return true;
  }
  void Expect(char c) {
    if (!Accept(c)) Fail(std::string("'") + c + "' expected");
  }
  static bool NameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("_.$/\\-+*?[]~!^:").find(c) != std::string_view::npos;
  }
  // A name or a file/section pattern.
  std::string Word() {
    Skip();
    if (pos_ < text_.size() && text_[pos_] == '"') {
      size_t end = text_.find('"', pos_ + 1);
      if (end == std::string::npos) {
        Fail("unterminated string");
        return {};
      }
      std::string w = text_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      return w;
    }
    size_t start = pos_;
    while (pos_ < text_.size() && NameChar(text_[pos_])) {
      // "a:" ends a name in MEMORY and output sections ("ROM :" or ".text:").
      if (text_[pos_] == ':') break;
      ++pos_;
    }
    return text_.substr(start, pos_ - start);
  }
  std::string Identifier() {
    Skip();
    size_t start = pos_;
    while (pos_ < text_.size() && (IsSymbolChar(text_[pos_]))) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  Expr Expression() {
    Skip();
    Expr e;
    std::string error;
    if (!ParseExpression(text_, pos_, options_, e, error)) {
      Fail(error);
      // An empty node rather than a null pointer, so fields filled after a failure still point to
      // something.
      return std::make_shared<ExprNode>();
    }
    return e;
  }
  // Consumes k only as a whole word: the next character must not belong to a symbol. This keeps
  // PROVIDE from taking the start of PROVIDE_HIDDEN, and the one-letter "o" from taking that of
  // "org".
  bool Keyword(const char* k) {
    Skip();
    size_t n = std::string_view(k).size();
    if (text_.compare(pos_, n, k) != 0) return false;
    if (pos_ + n < text_.size() && IsSymbolChar(text_[pos_ + n])) return false;
    pos_ += n;
    return true;
  }

  // Tries the commands by name first, so anything left, such as an assignment, PROVIDE or ASSERT,
  // goes to Statement, which fails on text it cannot read.
  void TopLevel() {
    if (Keyword("MEMORY")) return Memory();
    if (Keyword("SECTIONS")) return Sections();
    if (Keyword("ENTRY")) {
      Expect('(');
      script_.entry_place = Here();
      script_.entry = Identifier();
      Expect(')');
      Accept(';');
      return;
    }
    if (Keyword("INPUT") || Keyword("GROUP") || Keyword("STARTUP"))
      return Fail(
          "inputs named in a linker script are not supported by this stand-in; "
          "name them on the command line");
    if (Keyword("OUTPUT_FORMAT") || Keyword("OUTPUT_ARCH") || Keyword("SEARCH_DIR") ||
        Keyword("TARGET") || Keyword("OUTPUT")) {
      // The stand-in writes one format, to the file -o names.
      Expect('(');
      // Drops the arguments by counting parentheses: for "(a(b))" depth goes 1, 2, 1, 0 and the
      // loop stops after the last one.
      int depth = 1;
      while (pos_ < text_.size() && depth) {
        if (text_[pos_] == '(') ++depth;
        if (text_[pos_] == ')') --depth;
        ++pos_;
      }
      Accept(';');
      return;
    }
    if (Accept(';')) return;
    ScriptItem item;
    if (Statement(item.statement)) script_.items.push_back(std::move(item));
  }

  void Memory() {
    Expect('{');
    while (ok_ && !Accept('}')) {
      MemoryRegion r;
      r.place = Here();
      r.name = Identifier();
      if (r.name.empty()) return Fail("memory region name expected");
      if (Accept('(')) {
        size_t end = text_.find(')', pos_);
        if (end == std::string::npos) return Fail("')' expected");
        r.attributes = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
      }
      Expect(':');
      if (!(Keyword("ORIGIN") || Keyword("org") || Keyword("o"))) return Fail("ORIGIN expected");
      Expect('=');
      r.origin = Expression();
      Expect(',');
      if (!(Keyword("LENGTH") || Keyword("len") || Keyword("l"))) return Fail("LENGTH expected");
      Expect('=');
      r.length = Expression();
      script_.memory.push_back(std::move(r));
    }
  }

  // An assignment, PROVIDE, ASSERT; false when none was read.
  bool Statement(ScriptStatement& st) {
    st.place = Here();
    bool provide = Keyword("PROVIDE") || Keyword("PROVIDE_HIDDEN");
    bool hidden = !provide && Keyword("HIDDEN");
    if (provide || hidden) {
      Expect('(');
      // HIDDEN alone leaves provide false, so it is stored like a plain assignment; the hidden
      // property itself is not recorded, for PROVIDE_HIDDEN either.
      st.provide = provide;
      st.symbol = Identifier();
      Expect('=');
      st.value = Expression();
      Expect(')');
      Accept(';');
      return ok_;
    }
    if (Keyword("ASSERT")) {
      st.kind = ScriptStatement::kAssert;
      Expect('(');
      st.value = Expression();
      Expect(',');
      st.message = Word();
      Expect(')');
      Accept(';');
      return ok_;
    }
    st.symbol = Identifier();
    if (st.symbol.empty()) {
      Fail("unexpected text in linker script");
      return false;
    }
    Skip();
    static const char* kOps[] = {"+=", "-=", "*=", "/=", "&=", "|=", "="};
    st.op.clear();
    for (const char* op : kOps)
      if (text_.compare(pos_, std::string_view(op).size(), op) == 0) {
        st.op = op;
        pos_ += st.op.size();
        break;
      }
    if (st.op.empty()) {
      Fail("'=' expected after `" + st.symbol + "'");
      return false;
    }
    st.value = Expression();
    // The last assignment in a block may omit its ';'. Peek leaves the '}' for the loop that
    // called Statement to consume.
    if (!Accept(';') && !Peek('}')) Fail("';' expected");
    return ok_;
  }

  void Sections() {
    Expect('{');
    while (ok_ && !Accept('}')) {
      size_t mark = pos_;
      if (Keyword("ENTRY")) {
        pos_ = mark;
        TopLevel();
        continue;
      }
      if (Accept(';')) continue;
      // An output section is a name followed (after an optional address and
      // type) by ':'; anything else is a statement.
      std::string name = Word();
      Skip();
      bool is_section =
          !name.empty() &&
          (name[0] == '.' || name[0] == '/' || std::isalpha(static_cast<unsigned char>(name[0]))) &&
          LooksLikeSection();
      if (!is_section || name == ".") {
        pos_ = mark;
        ScriptItem item;
        if (Statement(item.statement)) script_.items.push_back(std::move(item));
        continue;
      }
      ScriptItem item;
      item.is_section = true;
      item.section.name = name;
      item.section.place = Here();
      OutputSectionBody(item.section);
      script_.items.push_back(std::move(item));
    }
  }

  // After a name: "[address] [(TYPE)] :" follows for an output section.
  bool LooksLikeSection() {
    size_t save = pos_;
    int depth = 0;
    bool result = false;
    // For ".data 0x100 (NOLOAD) : {" the scan reaches ':' at depth 0 and answers yes. For "end = a
    // ? b : c;" it stops at '=' first, and inside "PROVIDE(...)" a ':' is passed over because
    // depth is 1.
    for (; pos_ < text_.size(); ++pos_) {
      char c = text_[pos_];
      if (c == '(')
        ++depth;
      else if (c == ')')
        --depth;
      else if (depth == 0 && c == ':') {
        result = true;
        break;
      } else if (depth == 0 && (c == ';' || c == '=' || c == '{' || c == '}')) {
        break;
      }
    }
    pos_ = save;
    return result;
  }

  void OutputSectionBody(OutputSection& s) {
    Skip();
    if (!Peek(':')) {
      if (Accept('(')) {
        // "(NOLOAD)" directly after the name.
        std::string type = Identifier();
        if (type == "NOLOAD")
          s.noload = true;
        else if (type != "COPY" && type != "INFO" && type != "DSECT" && type != "OVERLAY")
          return Fail("unknown section type " + type);
        Expect(')');
      } else {
        s.address = Expression();
        if (Accept('(')) {
          std::string type = Identifier();
          s.noload = type == "NOLOAD";
          Expect(')');
        }
      }
    }
    Expect(':');
    // The attributes may come in any order, and a repeated one replaces the earlier value.
    // SUBALIGN is parsed but its value is dropped.
    for (;;) {
      if (Keyword("AT")) {
        Expect('(');
        s.load_address = Expression();
        Expect(')');
      } else if (Keyword("ALIGN")) {
        Expect('(');
        s.align = Expression();
        Expect(')');
      } else if (Keyword("SUBALIGN")) {
        Expect('(');
        Expression();
        Expect(')');
      } else {
        break;
      }
    }
    Expect('{');
    while (ok_ && !Accept('}')) {
      if (Accept(';')) continue;
      // Patterns are tried first. They fill a separate object because a rejected try leaves kind
      // and place changed, and Statement relies on the default kind for assignments.
      ScriptStatement pattern;
      if (InputSectionPattern(pattern)) {
        s.body.push_back(std::move(pattern));
        continue;
      }
      ScriptStatement st;
      if (Statement(st)) s.body.push_back(std::move(st));
    }
    for (;;) {
      if (Accept('>')) {
        s.region = Identifier();
      } else if (Keyword("AT")) {
        Expect('>');
        s.load_region = Identifier();
      } else if (Peek('=')) {
        ++pos_;
        Expression();  // fill pattern
      } else {
        break;
      }
    }
    Accept(',');
  }

  // "KEEP(*(.text))", "*(.text .text.*)", "file.o(.data)", "*(COMMON)".
  bool InputSectionPattern(ScriptStatement& st) {
    // The mark lets the method return false with the position restored when the text is no
    // pattern: in ". = ALIGN(4);" the word "." is followed by '=' rather than '('.
    size_t mark = pos_;
    st.kind = ScriptStatement::kInput;
    st.place = Here();
    bool keep = Keyword("KEEP");
    if (keep) Expect('(');
    Skip();
    std::vector<std::string> excludes;
    if (Keyword("EXCLUDE_FILE")) {
      Expect('(');
      while (ok_ && !Accept(')')) excludes.push_back(Word());
    }
    std::string file = Word();
    Skip();
    if (file.empty() || !Peek('(') || file.find('=') != std::string::npos) {
      pos_ = mark;
      return false;
    }
    // A symbol name followed by '(' is a function call, not a pattern.
    if (!keep &&
        (file == "PROVIDE" || file == "PROVIDE_HIDDEN" || file == "HIDDEN" || file == "ASSERT")) {
      pos_ = mark;
      return false;
    }
    Expect('(');
    st.input.keep = keep;
    st.input.file_glob = file;
    st.input.exclude_files = excludes;
    while (ok_ && !Accept(')')) {
      // Sort requests are parsed but not stored: SORT(.init.*) adds the same glob as .init.*
      // alone.
      if (Keyword("SORT") || Keyword("SORT_BY_NAME") || Keyword("SORT_BY_ALIGNMENT")) {
        Expect('(');
        while (ok_ && !Accept(')')) st.input.section_globs.push_back(Word());
        continue;
      }
      // These names join the list read before the file name, so the exclusion covers the whole
      // pattern, wherever it stands among the globs.
      if (Keyword("EXCLUDE_FILE")) {
        Expect('(');
        while (ok_ && !Accept(')')) st.input.exclude_files.push_back(Word());
        continue;
      }
      std::string w = Word();
      if (w.empty()) {
        Fail("section pattern expected");
        break;
      }
      st.input.section_globs.push_back(w);
    }
    if (keep) Expect(')');
    Accept(';');
    // After an error the caller still tries Statement; with ok_ already false that adds no message
    // and no item.
    return ok_;
  }

  std::string text_;
  std::string file_;
  LinkerScript& script_;
  Diagnostics& diags_;
  ExprParseOptions options_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

bool ParseLinkerScript(const std::string& text, const std::string& file, LinkerScript& script,
                       Diagnostics& diags) {
  // A parser serves one text. Several scripts can add to the same LinkerScript; a later ENTRY then
  // replaces the earlier one.
  ScriptParser p(text, file, script, diags);
  return p.Run();
}

}  // namespace toolchain
