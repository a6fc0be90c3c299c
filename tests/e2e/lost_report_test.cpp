// Every console tool that reports on standard output, run with its output
// going to /dev/full: the lost report is the tool's error exit with an
// "ERROR : " line on standard error, never a 0. The same run into a pipe
// shows that the row does write to standard output and succeeds there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/e2e/suite_tool.h"

namespace {

struct ToolRow {
  const char* name;
  std::vector<std::string> args;  // after the program; "@NAME" is a fixture file
  std::vector<std::string> env;   // "NAME=value"
  int piped_code;                 // the exit code when the output arrives
  int full_code;                  // the exit code on /dev/full (low 8 bits)
};

const ToolRow kRows[] = {
    {"Arbolin", {"@kg10.map"}, {}, 0, 2},
    {"Spanora", {"@good.elf"}, {}, 0, 4},
    {"Blendor", {"V/yes", "C/0-F"}, {}, 0, 2},
    {"Hexora", {"@prog.elf", "out.hex"}, {"KIWAN_GCC_STUB_DEBUG=1"}, 0, 3},
    {"Hexora", {}, {}, 255, 255},  // the usage text: an error exit already
    {"TALIS2", {"/?"}, {}, 0, 9},
    {"Pipora", {"/bin/echo", "merged output"}, {}, 0, 255},
    {"Compra", {}, {}, 0, 255},  // the usage text
    {"Linkora", {}, {}, 0, 255},  // the usage text
};

void PrintTo(const ToolRow& row, std::ostream* os) { *os << row.name; }

class LostReport : public ::testing::TestWithParam<ToolRow> {
 protected:
  LostReport() {
    temp_.Write("kg10.map", "Archive member included because of file (symbol)\n\n");
    std::string elf;
    EXPECT_TRUE(platform::ReadWholeFile(SPANORA_GOOD_ELF, elf)) << SPANORA_GOOD_ELF;
    temp_.Write("good.elf", elf);
    EXPECT_TRUE(platform::ReadWholeFile(HEXORA_SAMPLE_ELF, elf)) << HEXORA_SAMPLE_ELF;
    temp_.Write("prog.elf", elf);
  }

  // The tool from the tool folder, its standard output to `target` (empty:
  // the test's pipe).
  testing_support::ChildRun Run(const ToolRow& row, const std::string& target) {
    std::vector<std::string> args;
    for (const std::string& a : row.args) args.push_back(a[0] == '@' ? temp_.File(a.substr(1)) : a);
    return e2e_test::RunSuiteTool(temp_, row.name, args, row.env, target);
  }

  testing_support::TempFolder temp_;
};

TEST_P(LostReport, FullOutputIsAnErrorExit) {
  const ToolRow& row = GetParam();
  const testing_support::ChildRun piped = Run(row, "");
  ASSERT_TRUE(piped.started) << piped.err;
  EXPECT_EQ(piped.code, row.piped_code) << row.name << " stderr: " << piped.err;
  EXPECT_FALSE(piped.out.empty()) << row.name << " wrote nothing to standard output";

  const testing_support::ChildRun full = Run(row, "/dev/full");
  ASSERT_TRUE(full.started) << full.err;
  EXPECT_EQ(full.code, row.full_code) << row.name << " stderr: " << full.err;
  EXPECT_NE(full.err.find("ERROR : Fail to write standard output (No space left on device)"),
            std::string::npos)
      << row.name << " stderr: " << full.err;
}

std::string RowName(const ::testing::TestParamInfo<ToolRow>& info) {
  return std::string(info.param.name) + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Tools, LostReport, ::testing::ValuesIn(kRows), RowName);

}  // namespace
