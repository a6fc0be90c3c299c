// The reason in the "cannot ... <path>: <reason>" texts that the file
// writers give, for messages that name the file their own way. The reason
// is the system's error text, which holds no ": ".
#pragma once

#include <string>

namespace platform {

inline std::string WriteFailureReason(const std::string& error) {
  const size_t colon = error.rfind(": ");
  return colon == std::string::npos ? error : error.substr(colon + 2);
}

}  // namespace platform
