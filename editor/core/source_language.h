// Which colouring a file gets, by its extension, and the words each one
// colours. The assembler's instruction and register words come from the
// instruction set's own tables, its directives from what the suite's
// assembler accepts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace editor {

enum class SourceLanguage { kPlain, kAssembler, kC };

SourceLanguage LanguageForPath(std::string_view path);

struct LanguageWords {
  std::string primary;    // instructions, or the C keywords
  std::string secondary;  // registers and directives, or the C types
};
// Space-separated, in both cases where the language ignores case.
const LanguageWords& WordsOf(SourceLanguage language);

// The styles of assembler text, one per byte.
enum AssemblerStyle : char {
  kAsmDefault = 0,
  kAsmComment = 1,       // "//" to the end of the line
  kAsmBlockComment = 2,  // "/*" to "*/", over lines
  kAsmNumber = 3,
  kAsmString = 4,
  kAsmCharacter = 5,
  kAsmInstruction = 6,
  kAsmWord = 7,          // a register, or a directive with its dot
  kAsmPreprocessor = 8,  // a line that begins with '#', up to a comment
};
constexpr int kAsmStyleCount = 9;

// Colours assembler sources as the suite's assembler reads them: the words
// of the instruction set, comments ("//" to the end of the line, "/*" to
// "*/"), literals and the preprocessor's lines. A ';' separates two
// statements on a line and is no comment: the words after it are coloured
// as the assembler's. Words are compared without regard to case.
class AssemblerColouring {
 public:
  AssemblerColouring();
  // Styles `text`, which begins at the start of a line, into `styles` (one
  // per byte). `in_block` says a "/*" comment is open at its start; the
  // answer says whether one is open at its end. `line_ends`, when given,
  // gets that same flag for the end of each line the text ends.
  bool Colour(std::string_view text, bool in_block, std::string& styles,
              std::vector<uint8_t>* line_ends = nullptr) const;

 private:
  AssemblerStyle WordStyle(std::string_view word, bool dotted) const;

  std::unordered_set<std::string> instructions_, registers_, directives_;
  size_t longest_ = 0;
};

}  // namespace editor
