#include "editor/core/source_language.h"

#include <set>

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

void AddBothCases(std::set<std::string>& words, std::string_view word) {
  words.insert(platform::ToUpperAscii(word));
  words.insert(platform::ToLowerAscii(word));
}

LanguageWords AssemblerWords() {
  std::set<std::string> instructions, others;
  for (const isa::OpcodeRow& row : isa::OpcodeTable) {
    const std::string_view m = row.mnemonic;
    if (m.find('?') != std::string_view::npos) continue;
    // "MOV.B" reads as "MOV", '.', "B".
    AddBothCases(instructions, m.substr(0, m.find('.')));
  }
  for (const isa::RegisterName& r : isa::RegisterNameTable) AddBothCases(others, r.name);
  for (const char* d : kDirectives) others.insert(d);
  return {Join(instructions), Join(others)};
}

}  // namespace

SourceLanguage LanguageForPath(std::string_view path) {
  const std::string ext = platform::ToUpperAscii(platform::SplitPath(path).ext);
  if (ext == ".S" || ext == ".ASM" || ext == ".INC") return SourceLanguage::kAssembler;
  if (ext == ".C" || ext == ".H" || ext == ".CPP" || ext == ".CXX" || ext == ".C++" ||
      ext == ".HPP")
    return SourceLanguage::kC;
  return SourceLanguage::kPlain;
}

const LanguageWords& WordsOf(SourceLanguage language) {
  static const LanguageWords assembler = AssemblerWords();
  static const LanguageWords c{kCKeywords, kCTypes};
  static const LanguageWords plain{};
  switch (language) {
    case SourceLanguage::kAssembler: return assembler;
    case SourceLanguage::kC: return c;
    default: return plain;
  }
}

}  // namespace editor
