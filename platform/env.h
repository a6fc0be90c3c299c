// Process environment.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

std::optional<std::string> GetEnv(const std::string& name);
// Empty when unset.
std::string GetEnvOr(const std::string& name, const std::string& fallback = {});
bool SetEnv(const std::string& name, const std::string& value);
bool UnsetEnv(const std::string& name);
// "NAME=value" entries of the current environment.
std::vector<std::string> EnvironmentBlock();
// Sets or replaces NAME in an environment block (empty value keeps "NAME=").
void SetInBlock(std::vector<std::string>& block, const std::string& name, const std::string& value);
void RemoveFromBlock(std::vector<std::string>& block, const std::string& name);

}  // namespace platform
