// CSplitStr: the IDE's line tokenizer, shared by the project file, the chip
// database scripts and the include scanner. Blanks (bytes up to 0x20)
// separate; "..." and <...> keep their text and case; bare words are
// upper-cased (single-byte letters only). There is no escape character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ide {

class CSplitStr {
 public:
  // Empties the token list and fills it from `text`.
  void Split(std::string_view text);

  size_t GetSize() const { return tokens_.size(); }
  const std::string& operator[](size_t i) const { return tokens_[i]; }
  const std::vector<std::string>& Tokens() const { return tokens_; }

 private:
  std::vector<std::string> tokens_;
};

}  // namespace ide
