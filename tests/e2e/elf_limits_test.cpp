// The three programs that read linked programs whole (Hexora, Spanora,
// Blendor) share one reader and one limit: a program padded to 1 GB (a
// sparse file, no disk used) is read by all three, a file past the 4 GB an
// ELF32 file can address is refused by all three with the same reason.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "tests/e2e/suite_tool.h"

namespace {

struct ReaderRow {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the input file
  int too_large_code;
  const char* too_large_message;  // "%s" stands for the input path
};

const ReaderRow kRows[] = {
    {"Hexora", {"@", "out.hex"}, 1, "ERROR : Fail to read input file : %s ("},
    {"Spanora", {"@"}, 1, "ERROR : Fail to read %s ("},
    {"Blendor", {"R/@"}, 1, "ERROR : Fail to read %s ("},
};

void PrintTo(const ReaderRow& row, std::ostream* os) { *os << row.name; }

constexpr char kLimitReason[] = "larger than 4 GB, the limit of an ELF32 file)\n";

class ElfReaderLimits : public ::testing::TestWithParam<ReaderRow> {
 protected:
  // A copy of the linked test program, grown to `size` bytes with a hole.
  std::string Padded(const std::string& name, off_t size) {
    std::string elf;
    EXPECT_TRUE(platform::ReadWholeFile(SPANORA_GOOD_ELF, elf)) << SPANORA_GOOD_ELF;
    const std::string path = temp_.Write(name, elf);
    EXPECT_EQ(::truncate(path.c_str(), size), 0) << "cannot grow " << path;
    return path;
  }

  testing_support::ChildRun Run(const ReaderRow& row, const std::string& input) {
    std::vector<std::string> args;
    for (std::string a : row.args) {
      if (const size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, input);
      args.push_back(a);
    }
    return e2e_test::RunSuiteTool(temp_, row.name, args);
  }

  testing_support::TempFolder temp_;
};

TEST_P(ElfReaderLimits, OneGigabyteProgramIsRead) {
  const ReaderRow& row = GetParam();
  const std::string input = Padded("big.elf", off_t{1} << 30);
  const testing_support::ChildRun r = Run(row, input);
  ASSERT_TRUE(r.started) << r.err;
  EXPECT_EQ(r.code, 0) << row.name << " stderr: " << r.err;
  EXPECT_EQ(r.err, "") << row.name;
}

TEST_P(ElfReaderLimits, FileBeyondTheLimitIsRefusedNamingIt) {
  const ReaderRow& row = GetParam();
  const std::string input = Padded("huge.elf", (off_t{4} << 30) + 1);
  const testing_support::ChildRun r = Run(row, input);
  ASSERT_TRUE(r.started) << r.err;
  EXPECT_EQ(r.code, row.too_large_code) << row.name << " stderr: " << r.err;
  std::string expected = row.too_large_message;
  expected.replace(expected.find("%s"), 2, input);
  EXPECT_EQ(r.err, expected + kLimitReason) << row.name;
}

std::string RowName(const ::testing::TestParamInfo<ReaderRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Readers, ElfReaderLimits, ::testing::ValuesIn(kRows), RowName);

}  // namespace
