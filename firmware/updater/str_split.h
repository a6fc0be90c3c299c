// Splits one line of the update configuration into tokens: bare words are
// turned to upper case (their written form is kept beside), quoted texts
// keep their case and take escapes.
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
  // The tokens as the line writes them: bare words in their own case.
  const std::vector<std::string>& Written() const { return written_; }

 private:
  void Push(const std::string& token, const std::string& written);
  std::vector<std::string> tokens_;
  std::vector<std::string> written_;
};
