// Runs of the built reporter on programs linked with the tool chain stand-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/process.h"
#include "testing/temp_folder.h"

namespace {

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

// Both streams are piped; the reporter writes a few lines only, so they are
// read after it has ended.
Result Spanora(const std::vector<std::string>& args) {
  platform::ProcessOptions options;
  options.argv = {QENTRA_SPANORA};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.out = platform::StreamMode::kPipe;
  options.err = platform::StreamMode::kPipe;
  platform::Process child;
  Result r;
  std::string why;
  if (!child.Start(options, &why)) {
    ADD_FAILURE() << why;
    return r;
  }
  r.code = child.Wait().value_or(-1);
  r.out = ReadAll(child.StdoutFd());
  r.err = ReadAll(child.StderrFd());
  return r;
}

std::string Program(const char* name) {
  return std::string(QENTRA_SPANORA_PROGRAMS) + "/" + name + ".elf";
}

TEST(SpanoraProgram, ReportsLinkedPrograms) {
  struct Case {
    const char* program;
    const char* lines;
  } cases[] = {
      // 100 bytes of data and 50 zeroed + 2 in RAM; 40 of code and the data's
      // 100-byte image in ROM.
      {"spanora_usage",
       "RAM :    152byte/  2048byte ( 8% used)\nROM :    140byte/ 32768byte ( 1% used)\n"},
      // RAM: 100 of data and the 128 of the zeroed data below 0x800, + 2.
      // ROM: code and table overlapping in 48 bytes, 16 of the far code
      // below 0x10000, the data's image.
      {"spanora_spill",
       "RAM :    230byte/  2048byte (12% used)\nROM :    164byte/ 32768byte ( 1% used)\n"},
  };
  for (const Case& c : cases) {
    const Result r = Spanora({Program(c.program)});
    EXPECT_EQ(r.code, 0) << c.program << r.err;
    EXPECT_EQ(r.out, c.lines) << c.program;
    EXPECT_EQ(r.err, "") << c.program;
  }
}

TEST(SpanoraProgram, RefusesBadCommandLinesAndFiles) {
  Result r = Spanora({Program("spanora_usage"), Program("spanora_spill")});
  EXPECT_EQ(r.code, 255);  // -1
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Spanora.exe : Print memory usage utility.\n  Usage : Spanora.exe elf-file-name\n");

  testing_support::TempFolder temp;
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(Program("spanora_usage"), bytes));
  bytes[18] = 0x28;  // another machine
  r = Spanora({temp.Write("other.elf", bytes)});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  // The diagnostic goes to the debug output, which is standard error here.
  EXPECT_EQ(r.err, "CheckElfHeader : Invalid e_machine\nERROR : Invalid file format.\n");

  r = Spanora({temp.File("none.elf")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "ERROR : Fail to read " + temp.File("none.elf") + "\n");
}

}  // namespace
