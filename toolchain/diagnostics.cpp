/*
 * Messages are passed through a fixed format, so a percent sign in one prints as it stands.
 */
#include "toolchain/diagnostics.h"

#include <cstdio>

namespace toolchain {

void Diagnostics::Print() const {
  for (const auto& m : messages_) std::fprintf(stderr, "%s\n", m.c_str());
}

}  // namespace toolchain
