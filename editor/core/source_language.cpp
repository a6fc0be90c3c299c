/*
 * Chooses a file's colouring from its extension, supplies the words for it, and colours assembler
 * text byte by byte. The instruction, register and directive tables feed two stores: the
 * space-separated lists of WordsOf, and the lower-case sets an AssemblerColouring fills when
 * constructed. Colour walks the text once, cuts it into tokens and asks WordStyle about the words.
 * The only state carried between pieces of text is whether a block comment is open, so colouring
 * can resume at a line start with the flag recorded for the line before.
 */
#include "editor/core/source_language.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "debugger/core/isa/opcode_table.h"
#include "debugger/core/isa/register_names.h"
#include "platform/path.h"
#include "platform/text.h"

namespace editor {
namespace {

// The directives of the suite's assembler, without their dot (the colouring
// reads the dot apart from the word).
constexpr const char* kDirectives[] = {
    "2byte", "4byte",   "8byte",   "align",      "ascii",   "asciz",   "balign", "bss",
    "byte",  "data",    "equ",     "equiv",      "extern",  "file",    "global", "globl",
    "hword", "ident",   "int",     "loc",        "local",   "long",    "org",    "p2align",
    "popsection", "previous", "pushsection", "quad", "section", "set", "short", "size",
    "skip",  "sleb128", "space",   "string",     "text",    "type",    "uleb128", "weak",
    "word",  "zero"};

// Adjoining literals are joined as they stand, so the space that ends a row is what keeps
// "register" and "restrict" apart.
constexpr const char* kCKeywords =
    "auto break case const continue default do else enum extern for goto if inline register "
    "restrict return sizeof static struct switch typedef union volatile while asm";
constexpr const char* kCTypes =
    "char double float int long short signed unsigned void _Bool bool size_t int8_t int16_t "
    "int32_t uint8_t uint16_t uint32_t";

std::string Join(const std::set<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// The set absorbs repeats: "MOV.B" and "MOV.W" would both give "MOV" and "mov", each listed once.
void AddBothCases(std::set<std::string>& words, std::string_view word) {
  words.insert(platform::ToUpperAscii(word));
  words.insert(platform::ToLowerAscii(word));
}

// Calls `take` with each instruction word of the instruction set.
template <typename Take>
void ForEachInstruction(Take take) {
  for (const isa::OpcodeRow& row : isa::OpcodeTable) {
    const std::string_view m = row.mnemonic;
    // A mnemonic with a '?' in it gives no word to either store.
    if (m.find('?') != std::string_view::npos) continue;
    // "MOV.B" reads as "MOV", '.', "B".
    take(m.substr(0, m.find('.')));
  }
}

LanguageWords AssemblerWords() {
  std::set<std::string> instructions, others;
  ForEachInstruction([&](std::string_view m) { AddBothCases(instructions, m); });
  for (const isa::RegisterName& r : isa::RegisterNameTable) AddBothCases(others, r.name);
  for (const char* d : kDirectives) others.insert(d);
  return {Join(instructions), Join(others)};
}

bool IsWordStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

}  // namespace

// The extension is compared in upper case and with its dot, so ".s" and ".S" are the same; an
// unlisted or empty one gives kPlain.
SourceLanguage LanguageForPath(std::string_view path) {
  const std::string ext = platform::ToUpperAscii(platform::SplitPath(path).ext);
  if (ext == ".S" || ext == ".ASM" || ext == ".INC") return SourceLanguage::kAssembler;
  if (ext == ".C" || ext == ".H" || ext == ".CPP" || ext == ".CXX" || ext == ".C++" ||
      ext == ".HPP")
    return SourceLanguage::kC;
  return SourceLanguage::kPlain;
}

const LanguageWords& WordsOf(SourceLanguage language) {
  // The first call builds all three lists, whichever language is asked for; the references stay
  // valid because the lists are static.
  static const LanguageWords assembler = AssemblerWords();
  static const LanguageWords c{kCKeywords, kCTypes};
  static const LanguageWords plain{};
  switch (language) {
    case SourceLanguage::kAssembler: return assembler;
    case SourceLanguage::kC: return c;
    default: return plain;
  }
}

AssemblerColouring::AssemblerColouring() {
  ForEachInstruction([&](std::string_view m) { instructions_.insert(platform::ToLowerAscii(m)); });
  for (const isa::RegisterName& r : isa::RegisterNameTable) registers_.insert(platform::ToLowerAscii(r.name));
  for (const char* d : kDirectives) directives_.insert(d);
  for (const auto* words : {&instructions_, &registers_, &directives_})
    for (const std::string& w : *words) longest_ = std::max(longest_, w.size());
}

AssemblerStyle AssemblerColouring::WordStyle(std::string_view word, bool dotted) const {
  // Nothing longer than the longest known word can match, so a huge word is turned away before it
  // is copied to lower case.
  if (word.size() > longest_) return kAsmDefault;
  std::string key = platform::ToLowerAscii(word);
  // A dotted word is looked up among the directives alone: ".text" is coloured, "text" is not
  // unless it is also an instruction or register.
  if (dotted) return directives_.count(key) ? kAsmWord : kAsmDefault;
  if (instructions_.count(key)) return kAsmInstruction;
  return registers_.count(key) ? kAsmWord : kAsmDefault;
}

bool AssemblerColouring::Colour(std::string_view t, bool in_block, std::string& styles,
                                std::vector<uint8_t>* line_ends) const {
  const size_t n = t.size();
  styles.assign(n, kAsmDefault);
  auto paint = [&](size_t from, size_t to, AssemblerStyle style) {
    std::fill(styles.begin() + static_cast<std::ptrdiff_t>(from), styles.begin() + static_cast<std::ptrdiff_t>(to),
              style);
  };
  // Gives '\0' past the end, so the two-character tests below need no bounds check of their own.
  auto next = [&](size_t k) { return k + 1 < n ? t[k + 1] : '\0'; };
  auto line_end_from = [&](size_t k) {
    while (k < n && !IsLineEnd(t[k])) ++k;
    return k;
  };
  bool line_start = true;  // nothing but blanks yet on this line
  size_t i = 0;
  while (i < n) {
    const char c = t[i];
    if (IsLineEnd(c)) {
      if (in_block) styles[i] = kAsmBlockComment;
      // CR LF is one line end, at its LF.
      if (!(c == '\r' && next(i) == '\n')) {
        // Text after the last line ending gets no entry; its state is only in the return value. A
        // CR that is the text's last byte counts as a line end.
        if (line_ends) line_ends->push_back(in_block ? 1 : 0);
        line_start = true;
      }
      ++i;
      continue;
    }
    if (in_block) {
      if (c == '*' && next(i) == '/') {
        paint(i, i + 2, kAsmBlockComment);
        i += 2;
        in_block = false;
      } else {
        styles[i++] = kAsmBlockComment;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    // Taken before the flag is cleared: a '#' after blanks starts a preprocessor line, while the
    // one in "mov #5" stays plain.
    const bool first = line_start;
    line_start = false;
    const size_t start = i;
    if (c == '/' && next(i) == '/') {
      i = line_end_from(i);
      paint(start, i, kAsmComment);
    } else if (c == '/' && next(i) == '*') {
      paint(i, i + 2, kAsmBlockComment);
      i += 2;
      in_block = true;
    } else if (c == '#' && first) {
      // Up to the end of the line or a comment on it (a ';' is the
      // preprocessor's text).
      while (i < n && !IsLineEnd(t[i]) && !(t[i] == '/' && (next(i) == '/' || next(i) == '*'))) {
        // Quoted text is skipped whole, so the "//" in #include "a//b.h" does not end the
        // preprocessor style.
        if (t[i] == '"') {
          for (++i; i < n && !IsLineEnd(t[i]) && t[i] != '"'; ++i) {
          }
          if (i < n && t[i] == '"') ++i;
          continue;
        }
        ++i;
      }
      paint(start, i, kAsmPreprocessor);
    } else if (c == '"') {
      // A backslash takes the next byte with it, so \" does not close the string; an unclosed
      // string stops before the line ending.
      for (++i; i < n && !IsLineEnd(t[i]) && t[i] != '"'; ++i)
        if (t[i] == '\\' && i + 1 < n && !IsLineEnd(t[i + 1])) ++i;
      if (i < n && t[i] == '"') ++i;
      paint(start, i, kAsmString);
    } else if (c == '\'') {
      // 'a', '\n', or the assembler's 'a without the closing quote.
      ++i;
      if (i < n && t[i] == '\\' && i + 1 < n && !IsLineEnd(t[i + 1])) i += 2;
      else if (i < n && !IsLineEnd(t[i])) ++i;
      if (i < n && t[i] == '\'') ++i;
      paint(start, i, kAsmCharacter);
    } else if (IsDigit(c)) {
      // 0x1F, 12, 0a5h, and the local labels' 1b and 1f.
      while (i < n && IsWordChar(t[i])) ++i;
      paint(start, i, kAsmNumber);
    } else if (IsWordStart(c) || (c == '.' && (IsWordStart(next(i)) || IsDigit(next(i))))) {
      const bool dotted = c == '.';
      // The word starts after the dot; the branch's condition ensures that a byte is there, so
      // t[w] below is in range.
      size_t w = dotted ? i + 1 : i;
      size_t e = w;
      while (e < n && IsWordChar(t[e])) ++e;
      const AssemblerStyle style = WordStyle(t.substr(w, e - w), dotted);
      if (IsDigit(t[w]) && style == kAsmDefault) {
        // A dot before a number that is no directive (.2byte is one): the
        // number is read by itself.
        ++i;
        continue;
      }
      paint(start, e, style);
      // Unknown words are passed whole too, so the digit in "label1" is not coloured as a number.
      i = e;
    } else {
      ++i;
    }
  }
  return in_block;
}

}  // namespace editor
