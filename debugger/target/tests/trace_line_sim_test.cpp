// Trace lines of a trace the simulator captured while a small program ran
// to its break: the decoded entries, their branch marks and disassembly.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debugger/target/tests/sim_target_fixture.h"
#include "debugger/target/trace_line.h"

namespace {

class TraceLineSimTest : public SimTargetTest {
 protected:
  void SetUp() override {
    SimTargetTest::SetUp();
    ResetToBreak();
  }
  // False when the start is refused or the program does not stop in time.
  bool RunToStop(uint32_t pc) {
    SetPC(pc);
    return io_->StartExecution(0, 0, 0, 0, 0) == 1 && WaitUntilStopped(*io_);
  }
  std::vector<std::string> Lines() {
    uint32_t count = 0;
    io_->DtIodTrcInfo(0, &count);
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < count; ++i) {
      char text[kTraceLineChars + 1];
      // The line starts as blanks because FormatTraceLine leaves the columns it skips as they
      // were.
      std::memset(text, ' ', kTraceLineChars);
      text[kTraceLineChars] = '\0';
      EXPECT_TRUE(FormatTraceLine(*io_, i, text, sizeof text, nullptr));
      lines.emplace_back(text);
    }
    return lines;
  }

};

TEST_F(TraceLineSimTest, CapturedRunShowsEachInstructionThatRan) {
  // NOP takes 0x8000, MOV the four bytes from 0x8002 and BR 0x8006. The two NOPs at 0x8008 and
  // 0x800A are jumped over, so they must be missing from the lines, and BRK at 0x800C comes last.
  Assemble(0x8000, {"NOP", "MOV R9,#5", "BR 800C", "NOP", "NOP", "BRK"});
  ASSERT_TRUE(RunToStop(0x8000));
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "  008000  0000       NOP",
                         "  008002  3139 0005  MOV     R9,#00005h",
                         "B 008006  1004       BR      000800Ch",
                         "  00800C  0005       BRK",
                     }));
}

}  // namespace
