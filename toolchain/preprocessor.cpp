/*
 * Runs cpp as a child process on one source, captures its standard output in the caller's string
 * and turns a failed start or a non-zero exit into an error text.
 */
#include "toolchain/preprocessor.h"

#include "platform/env.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/strformat.h"

namespace toolchain {

bool RunPreprocessor(const std::string& source, bool assembler,
                     const std::vector<std::string>& args, std::string& output,
                     std::string& error) {
  // cpp from PATH; Debian's own when a caller's PATH leaves /usr/bin out.
  std::string cpp = platform::FindProgram("cpp", platform::GetEnvOr("PATH"));
  if (cpp.empty() && platform::FileExists("/usr/bin/cpp")) cpp = "/usr/bin/cpp";
  if (cpp.empty()) cpp = "cpp";
  platform::ProcessOptions p;
  p.argv = {cpp,      "-x",        assembler ? "assembler-with-cpp" : "c",
            "-undef", "-nostdinc", "-D__QENTRA__"};
  // The caller's options follow the fixed ones and cpp applies -D and -U in order, so -U__QENTRA__
  // in args removes the macro again.
  p.argv.insert(p.argv.end(), args.begin(), args.end());
  // A source named like an option stays a file name.
  p.argv.push_back(!source.empty() && source[0] == '-' ? "./" + source : source);
  p.in = platform::StreamMode::kNull;
  p.out = platform::StreamMode::kPipe;
  p.err = platform::StreamMode::kInherit;
  p.new_process_group = false;
  std::string start_error;
  auto code = platform::RunAndCapture(p, output, &start_error);
  // Without an exit code start_error holds the reason; a non-zero code means cpp did run, with its
  // own messages going to standard error.
  if (!code) {
    error = "cannot run the preprocessor cpp: " + start_error;
    return false;
  }
  if (*code != 0) {
    error = platform::StrPrintf("preprocessing %s failed", source.c_str());
    return false;
  }
  return true;
}

}  // namespace toolchain
