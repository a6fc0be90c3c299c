// The console front end as a user runs it: the real program, the sample's
// chip description and the counter program, settings in a folder of the
// test's own, commands from a batch file and from standard input.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/process.h"
#include "testing/temp_folder.h"

namespace {

// What one run of the console printed (standard error merged in) and how it
// ended.
struct RunResult {
  std::string output;
  std::optional<int> exit_code;
};

struct Session {
  testing_support::TempFolder folder;

  // Runs the console with `batch` as the initial batch file (none when
  // empty) and `input` on standard input; `extraEnv` adds NAME=value lines.
  RunResult Run(const std::string& batch, const std::string& input,
                const std::vector<std::string>& extraEnv = {}) {
    std::filesystem::copy_file(QENTRA_COUNTER_ELF, folder.File("counter.elf"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(std::string(QENTRA_SAMPLE_DIR) + "/chips.zld",
                               folder.File("chips.zld"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::create_directories(folder.File("config/QorQnt"));
    std::string ini = "[DIVAR_ZEM71]\r\nZLD_FILE=" + folder.File("chips.zld") +
                      "\r\nENV_PATH=" + folder.File("config") + "\r\n";
    if (!batch.empty()) ini += "INITIAL_BATCH=" + folder.Write("run.cmd", batch) + "\r\n";
    folder.Write("QTMZ71.INI", ini);

    platform::ProcessOptions options;
    options.argv = {QENTRA_CONSOLE_PROGRAM};
    options.cwd = folder.Path();
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.push_back("QTMZ71_INI_PATH=" + folder.File("QTMZ71.INI"));
    env.push_back("XDG_CONFIG_HOME=" + folder.File("config"));
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    options.env = env;
    options.in = platform::StreamMode::kPipe;
    options.out = platform::StreamMode::kPipe;
    options.err = platform::StreamMode::kStdout;
    platform::Process process;
    RunResult result;
    std::string error;
    if (!process.Start(options, &error)) {
      ADD_FAILURE() << error;
      return result;
    }
    for (size_t done = 0; done < input.size();) {
      const ssize_t n = ::write(process.StdinFd(), input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    process.CloseStdin();
    // A console that never ends fails the test instead of hanging it.
    char buffer[4096];
    while (true) {
      pollfd fd{process.StdoutFd(), POLLIN, 0};
      if (::poll(&fd, 1, 60000) <= 0) {
        ADD_FAILURE() << "no output for 60 s:\n" << result.output;
        process.Terminate(9);
        break;
      }
      const ssize_t n = ::read(process.StdoutFd(), buffer, sizeof buffer);
      if (n <= 0) break;
      result.output.append(buffer, static_cast<size_t>(n));
    }
    result.exit_code = process.Wait(60000);
    return result;
  }
};

TEST(Console, RunsTheSampleSessionOnTheSimulator) {
  // The main job's batch file as it is delivered.
  Session session;
  std::string batch;
  ASSERT_TRUE(platform::ReadWholeFile(std::string(QENTRA_SAMPLE_DIR) + "/counter.cmd", batch));
  const RunResult run = session.Run(batch, "");
  EXPECT_EQ(run.exit_code, 0);
  for (const char* line : {
           "* 008004: 0116 0080   CALLF   add_step(0008016h)\n",  // U with symbols
           "* 01: [00800A] Enable \n",                            // SBP LIST
           "* [Break]\n* 00800A: 2200 DFF6   BNZ     R1,#000h,0008004h\n",
           "* [Trace: 0001]\n* 008004: 0116 0080   CALLF   add_step(0008016h)\n",
           "* [Step: 0001]\n* 008008: 3051        DEC     R1,#1h\n",
           "* 00000100 06 00 \n",  // the stored sum
       }) {
    EXPECT_NE(run.output.find(line), std::string::npos) << line << "in:\n" << run.output;
  }
  EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
  std::string trace;
  ASSERT_TRUE(platform::ReadWholeFile(session.folder.File("counter.trc"), trace));
  EXPECT_EQ(trace.rfind("B PC      Code       OPC    (20 Traces/PC=008016)\n", 0), 0u) << trace;
}

TEST(Console, TakesTypedLinesAndEndsWithTheInput) {
  Session session;
  const RunResult run = session.Run("", "LOAD counter.elf\nR R3=1234\nR R3\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("* R3=1234\n"), std::string::npos) << run.output;
}

TEST(Console, AFailingBatchLineIsReportedAndTheRestSkipped) {
  Session session;
  const RunResult run = session.Run("R FOO=1\nR R3=1\n", "");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("FOO=1"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("R R3=1"), std::string::npos) << run.output;
}

TEST(Console, TakesTheFrameWordsAndClosesAsTheFrameDoes) {
  Session session;
  // Words about windows and bars change nothing here, the others work; Q
  // tells the program data the frame closes, which writes the run's map.
  const RunResult run = session.Run(
      "LOAD counter.elf\nTOOL ON\nSTATUS ONOFF\nWINDOW CASCADE\nWINDOW AUTOPOPUP DISABLE\n"
      "KD F1 GO G\nMENUUI OFF\nERROR USER\nQ\n",
      "", {"DUMPMAP_DIR=" + session.folder.Path(), "DUMPMAP_MODULE=counter.S"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output.find("<< ERROR >>"), std::string::npos) << run.output;
  std::string map;
  ASSERT_TRUE(platform::ReadWholeFile(session.folder.File("counter.S.map"), map)) << run.output;
  EXPECT_NE(map.find("->0<- |"), std::string::npos) << map;
}

}  // namespace
