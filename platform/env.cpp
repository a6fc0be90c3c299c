/*
 * Reads and changes the process environment, and edits separate copies of it kept as lists of
 * entries; an edit to such a copy does not reach the process.
 */
#include "platform/env.h"

#include <cstdlib>

extern char** environ;

namespace platform {

std::optional<std::string> GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string GetEnvOr(const std::string& name, const std::string& fallback) {
  auto v = GetEnv(name);
  return v ? *v : fallback;
}

bool SetEnv(const std::string& name, const std::string& value) {
  if (name.empty() || name.find('=') != std::string::npos) return false;
  return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool UnsetEnv(const std::string& name) {
  if (name.empty() || name.find('=') != std::string::npos) return false;
  return ::unsetenv(name.c_str()) == 0;
}

std::vector<std::string> EnvironmentBlock() {
  std::vector<std::string> block;
  // environ may be null, as after clearenv; otherwise a null pointer ends the array.
  for (char** e = environ; e && *e; ++e) block.emplace_back(*e);
  return block;
}

void RemoveFromBlock(std::vector<std::string>& block, const std::string& name) {
  // With the = in the prefix, removing PATH leaves PATH_X=1 alone.
  std::string prefix = name + "=";
  std::erase_if(block, [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
}

void SetInBlock(std::vector<std::string>& block, const std::string& name, const std::string& value) {
  // Old entries go first, duplicates included, so exactly one remains, at the end.
  RemoveFromBlock(block, name);
  block.push_back(name + "=" + value);
}

}  // namespace platform
