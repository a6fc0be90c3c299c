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

// The line that follows a tool's own fixed message for a file it could not
// write, giving the writer's reason: "        (Permission denied)\n"; empty
// without one. The fixed message stays as it is, for whoever reads it.
inline std::string WriteFailureLine(const std::string& error) {
  if (error.empty()) return {};
  return "        (" + WriteFailureReason(error) + ")\n";
}

}  // namespace platform
