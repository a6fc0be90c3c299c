// Runs of the built Pipora: usage, a program that is not there, the merged
// output in the order it was written, carriage returns dropped, nothing lost
// at the end, and the exit code passed back.
#include <gtest/gtest.h>

#include "wrappers/tests/tool_folder.h"

namespace {

using wrappers_test::RunResult;
using wrappers_test::ToolFolder;

class PiporaProgram : public ::testing::Test {
 protected:
  void SetUp() override { tools.Install("Pipora"); }
  ToolFolder tools;
};

TEST_F(PiporaProgram, UsageAndMissingProgram) {
  RunResult r = tools.Run("Pipora", {});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out,
            "PIPORA.EXE : Redirecting stderr -> stdout\n"
            "    Usage : PIPORA.EXE program [arguments]...\n"
            "    Example : PIPORA.EXE COMPRA.EXE SAMPLE.C >ERROR.LOG\n");
  r = tools.Run("Pipora", {"no-such-program-here", "x"});
  EXPECT_EQ(r.code, 255);
  EXPECT_EQ(r.out, " \n**** Error! Program not found(no-such-program-here)\n");
}

TEST_F(PiporaProgram, MergesInOrderAndDropsCarriageReturns) {
  RunResult r = tools.Run(
      "Pipora", {"/bin/sh", "-c", "printf 'a\\r\\nb'; echo ' err' >&2; printf '\\r\\nc d\\n'; exit 5"});
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.out, "a\nb err\n\nc d\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(PiporaProgram, ArgumentsArriveUnchangedAndNothingIsLostAtTheEnd) {
  // Output written just before the exit, well past one pipe's buffer.
  RunResult r = tools.Run("Pipora", {"/bin/sh", "-c",
                                     "printf '%s|' \"$@\"; head -c 300000 /dev/zero | tr '\\0' x",
                                     "sh", "a b", "\"q\"", ""});
  EXPECT_EQ(r.code, 0);
  ASSERT_EQ(r.out.size(), std::string("a b|\"q\"||").size() + 300000);
  EXPECT_EQ(r.out.substr(0, 9), "a b|\"q\"||");
  EXPECT_EQ(r.out.find_first_not_of('x', 9), std::string::npos);
}

}  // namespace
