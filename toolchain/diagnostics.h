// Error messages of the tool chain, collected in order and printed to
// standard error in gcc form ("file.S:12: error: ...").
#pragma once

#include <string>
#include <vector>

namespace toolchain {

class Diagnostics {
 public:
  void Error(std::string message) { messages_.push_back(std::move(message)); }
  bool HasErrors() const { return !messages_.empty(); }
  const std::vector<std::string>& Messages() const { return messages_; }
  // Prints every message with a line end to standard error.
  void Print() const;

 private:
  std::vector<std::string> messages_;
};

}  // namespace toolchain
