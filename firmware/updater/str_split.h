// Splits one line of the update configuration into tokens: bare words are
// turned to upper case, quoted texts keep their case and take escapes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CStrSplit {
 public:
  explicit CStrSplit(std::string_view line);

  size_t Count() const { return tokens_.size(); }
  const std::string& operator[](size_t i) const { return tokens_[i]; }
  const std::vector<std::string>& Tokens() const { return tokens_; }

 private:
  std::vector<std::string> tokens_;
};
