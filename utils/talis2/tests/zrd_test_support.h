// Runs script lines against a check state and reports how each one ended.
#pragma once

#include <string>

#include "utils/talis2/rom_check.h"
#include "utils/talis2/zrd_interpreter.h"
#include "utils/talis2/zrd_tokenizer.h"

namespace talis2_test {

struct Outcome {
  int result = -1;   // ExecuteZrdLine's result when the run went on
  int code = -1;     // the exit code when the line ended the run
  std::string message;
  bool Exited() const { return code >= 0; }
};

inline Outcome Exec(talis2::RomCheck& rc, const std::string& line) {
  try {
    return {talis2::ExecuteZrdLine(rc, talis2::TokenizeZrdLine(line)), -1, {}};
  } catch (const talis2::TalisExit& e) {
    return {-1, e.code, e.message};
  }
}

// The report text with CR LF turned back into LF, for readable expectations.
inline std::string ReportText(const talis2::RomCheck& rc) {
  std::string out;
  for (char c : rc.report.Bytes()) {
    if (c != '\r') out += c;
  }
  return out;
}

}  // namespace talis2_test
