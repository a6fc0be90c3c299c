// Debian's C preprocessor, run on a source for the stand-in driver.
#pragma once

#include <string>
#include <vector>

namespace toolchain {

// Runs `cpp -x <language> -undef -nostdinc -D__QENTRA__ <args> <source>` and
// returns its output; cpp's own messages go to standard error. False with
// `error` set when cpp cannot run or fails.
bool RunPreprocessor(const std::string& source, bool assembler,
                     const std::vector<std::string>& args, std::string& output, std::string& error);

}  // namespace toolchain
