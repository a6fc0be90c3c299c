// Which colouring a file gets, by its extension, and the words each one
// colours. The assembler's instruction and register words come from the
// instruction set's own tables, its directives from what the suite's
// assembler accepts.
#pragma once

#include <string>
#include <string_view>

namespace editor {

enum class SourceLanguage { kPlain, kAssembler, kC };

SourceLanguage LanguageForPath(std::string_view path);

struct LanguageWords {
  std::string primary;    // instructions, or the C keywords
  std::string secondary;  // registers and directives, or the C types
};
// Space-separated, in both cases where the language ignores case.
const LanguageWords& WordsOf(SourceLanguage language);

}  // namespace editor
