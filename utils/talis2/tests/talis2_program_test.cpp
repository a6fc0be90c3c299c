// Runs of the built TALIS2 from a temporary tool folder: the database
// search, usage and options, the prompts, script choice by name, synonym
// and image, the exact report file and the exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// What one run of the program left: its exit code and everything it wrote to standard output.
struct RunResult {
  int code = -1;
  std::string out;
};

// A 16-byte HEX image: "TQ710000" at 0x7FC0 and a blank rest.
const char kHex[] =
    ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
    ":097FC000545137313030303000EB\r\n"
    ":00000001FF\r\n";

// Gives each test its own tool folder, holding a copy of the built program, and its own project
// folder, which is the working directory of the runs. Put and Script lay out the files, Talis
// starts the program and collects its output, and Report reads back what it wrote. The program is
// copied because it looks for its database beside itself, so each test can supply its own scripts.
class Talis2Program : public ::testing::Test {
 protected:
  void SetUp() override {
    tool = t.File("tool");
    project = t.File("project");
    platform::MakeDirectories(tool);
    platform::MakeDirectories(project);
    // QENTRA_SUITE_DIR has to name the folder of the built programs.
    fs::copy_file(platform::JoinPath(platform::GetEnvOr("QENTRA_SUITE_DIR"), "TALIS2"),
                  tool + "/TALIS2");
  }
  std::string Put(const std::string& path, const std::string& bytes) {
    platform::MakeDirectories(platform::FolderOf(path));
    EXPECT_TRUE(platform::AtomicWriteFile(path, bytes));
    return path;
  }
  // `relative` may include sub-folders, which Put creates; the database search covers them too.
  std::string Script(const std::string& relative, const std::string& text) {
    return Put(tool + "/tlq_db/" + relative, text);
  }
  // Runs the program to its end with `input` as its whole standard input, in an environment cut
  // off from the settings of the user who runs the tests.
  RunResult Talis(const std::vector<std::string>& args, const std::string& input = {}) {
    platform::ProcessOptions options;
    options.argv = {tool + "/TALIS2"};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = project;
    std::vector<std::string> env = platform::EnvironmentBlock();
    platform::SetInBlock(env, "XDG_CONFIG_HOME", t.File("config"));
    platform::RemoveFromBlock(env, "REZAVIVE_INI_PATH");
    // Applied after the clean-up above, so a test can bring back REZAVIVE_INI_PATH with its own
    // value. The split is at the first '=', so a value may contain more of them.
    for (const std::string& e : extra_env) {
      size_t eq = e.find('=');
      platform::SetInBlock(env, e.substr(0, eq), e.substr(eq + 1));
    }
    options.env = env;
    options.in = platform::StreamMode::kPipe;
    options.out = platform::StreamMode::kPipe;
    platform::Process p;
    std::string error;
    EXPECT_TRUE(p.Start(options, &error)) << error;
    RunResult r;
    if (!input.empty()) {
      // The whole input is written before any output is read; that suits the few bytes these tests
      // send, which fit in the pipe.
      EXPECT_EQ(::write(p.StdinFd(), input.data(), input.size()), ssize_t(input.size()));
    }
    // Gives the program its end of input. With the pipe left open, an unanswered prompt would
    // wait.
    p.CloseStdin();
    char buf[4096];
    ssize_t n;
    while ((n = ::read(p.StdoutFd(), buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
    // Waited for only after the output is drained, so a full pipe can't hold the program up. -1
    // stands for no exit code within 20 seconds.
    r.code = p.Wait(20000).value_or(-1);
    return r;
  }
  std::string Report(const std::string& name) {
    std::string bytes;
    platform::ReadWholeFile(project + "/" + name, bytes);
    return bytes;
  }
  testing_support::TempFolder t;
  std::string tool, project;
  // Stays in force for later runs of the same test until it is cleared.
  std::vector<std::string> extra_env;
};

const char kUsage[] =
    "\n"
    "TQ3x/TQ4x series ROM DATA check Utility Version 2.21 \n"
    "Usage:\n"
    "  TALIS2.EXE chip-name in-file[.ext] [out-file[.ext] [comment]]\n"
    "    chip-name : must be specified (ex. TQ31F1306A)\n"
    "    in-file   : must be specified (If [.ext] is ommited, TALIS2 uses '.HEX'.)\n"
    "    out-file  : If out-file is ommited, TALIS2 uses in-file with '.REL'.\n"
    "    comment   : If you use comment, you must specify out-file.\n";

// The database is looked up before the options, so "-?" shows usage only once a script exists
// somewhere.
TEST_F(Talis2Program, DatabaseFirstThenUsageAndOptions) {
  RunResult r = Talis({"-?"});
  EXPECT_EQ(r.code, 6);
  // No tool folder to try: the folder beside the program is named.
  EXPECT_EQ(r.out, "TALIS_ERR(6):Database not found in " + tool + "/tlq_db/\n\n");
  // The tool folder of REZAVIVE.INI is tried next, and named when empty.
  Put(t.File("rez.ini"), "[DIVAR_IDE]\nTOOL_PATH=" + t.File("suite") + "\n");
  // Points the program at the test's own INI file, whose TOOL_PATH folder has no database yet.
  extra_env = {"REZAVIVE_INI_PATH=" + t.File("rez.ini")};
  r = Talis({"-?"});
  EXPECT_EQ(r.out, "TALIS_ERR(6):Database not found in " + t.File("suite") + "/tlq_db/\n\n");
  Put(t.File("suite/TLQ_DB/a/710000.zrd"), "END\n");
  // The folder in upper case, the extension in lower case and the sub-folder must not hide the
  // script. The slash form of an option is tried here as well.
  r = Talis({"/H"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, kUsage);

  // From here the database beside the program is used.
  extra_env.clear();
  Script("710000.ZRD", "END\n");
  // "-ide" is accepted without effect, and "-Xyz" ends the run although "-?" follows it.
  r = Talis({"-ide", "-Xyz", "-?"});
  EXPECT_EQ(r.code, 8);
  EXPECT_EQ(r.out, "TALIS_ERR(8):Invalid program option -Xyz\n\n");
  EXPECT_FALSE(platform::FileExists(project + "/prog.REL"));
}

TEST_F(Talis2Program, PromptsDefaultNamesAndTheExactReport) {
  Script("series/710000.ZRD",
         "; the test chip\n"
         "VERSION \"3.10 \"\n"
         "NAME TQ710000\n"
         "OPT_POS 0\nOPT_SIZE 10\n"
         "IF MASK\nTEXT \"mask chip\"\nENDIF\n"
         "PRINT \"  Option 3 ....... ?\" 3-FF/03\n"
         "PRINT_GLF_HEADER NOCR\n"
         "FORM_FEED\n"
         "END\n");
  Put(project + "/prog.HEX", kHex);
  // The first two answers are empty and blank, so the prompt appears three times. The answers are
  // not in the expected output, as a pipe has no echo.
  RunResult r = Talis({"tq710000"}, "\n   \nprog\n");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out,
            "TALIS2 ROM data Check Program 2.21 \n\n"
            "    [Input file]     [Input file]     [Input file] ");
  // No kind was given, so the mask default makes IF MASK hold. Byte 3 of the image is 0x03, which
  // satisfies 3-FF/03 and turns the '?' into '*'.
  EXPECT_EQ(Report("prog.REL"),
            "mask chip\r\n"
            "            Option 3 ....... *\r\n"
            "      **** TQ710000   CHARACTER FONT (TALIS2 V2.21 /Database V3.10 ) *****\r\n"
            "               [ FILE NAME ]  " + project + "/prog.HEX\r\n"
            "\f\r\n");

  // Debug information, comments and a named report without an extension.
  r = Talis({"-DEBUG", "TQ710000", "prog", "out", "a", "b", std::string(41, 'x'), "c"});
  EXPECT_EQ(r.code, 0);
  // The 41-character word is longer than a comment line and is dropped, while the words around it
  // are joined.
  EXPECT_EQ(r.out, "   **** Debug Information ****\n"
                   "DB directory : " + tool + "/tlq_db/\n"
                   "Script file  : " + tool + "/tlq_db/series/710000.ZRD\n"
                   "HEX file     : " + project + "/prog.HEX\n"
                   "REL file     : " + project + "/out.REL\n"
                   "Comment      : <a b c>\n");
  EXPECT_TRUE(platform::FileExists(project + "/out.REL"));

  // Without a chip name both prompts are shown; the end of the input ends the run.
  r = Talis({}, "");
  // The missing chip name is reported before the input file is ever asked for.
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "TALIS2 ROM data Check Program 2.21 \n\n    [Chip name ] "
                   "TALIS_ERR(3):(end of input) chip name illegal\n\n");
  r = Talis({"TQ710000"}, "");
  // With the chip given, the same end of input counts as a missing file: code 2 in place of 3.
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "TALIS2 ROM data Check Program 2.21 \n\n    [Input file] "
                   "TALIS_ERR(2):(end of input) file open error\n\n");
}

// Follows a name, an alias or the image to a script, and shows by the report which script ran and
// with which kind.
TEST_F(Talis2Program, SynonymsFlashNamesAndIdentification) {
  // Shared tail that prints the kind in force. IF FLASH is expected to hold for an OTP run too,
  // hence its text.
  const char kKind[] = "IF MASK\nTEXT mask\nENDIF\nIF FLASH\nTEXT otp-or-flash\nENDIF\nEND\n";
  Script("710000.ZRD", std::string("IDENTIFY 7FC0:tq710000 MASK\nNAME TQ710000\n") + kKind);
  // Holds on this image, whose byte 0 is 00, but a test at address 0 can't choose a script. This
  // one is reached by name.
  Script("431234.ZRD", std::string("IDENTIFY 0/00 flash\n") + kKind);
  // Its last test is at 0x7FC8, the zero byte that ends the name in the image. That is above the
  // 0x7FC0 of 710000.ZRD, so this script wins when both hold.
  Script("720000.ZRD", std::string("IDENTIFY 7FC0:TQ710000 7FC8/00 OTP\nTEXT chosen720\n") + kKind);
  // The first line has an unknown kind word and must be skipped; the second also has an alias with
  // a blank in it.
  Script("sub/SYNONYM.zrd", "; names\nTQ710000 TYPO x\nTQ710000 OTP ALIAS7 \"Other Name\"\n");
  Put(project + "/prog.HEX", kHex);
  struct Case {
    std::vector<std::string> args;
    std::string report;
  } cases[] = {
      {{"ALIAS7", "prog.HEX"}, "OTP-OR-FLASH\r\n"},
      {{"Other Name", "prog.HEX"}, "OTP-OR-FLASH\r\n"},
      {{"-MASK", "alias7", "prog.HEX"}, "MASK\r\n"},  // the option comes first
      {{"TQ43F1234", "prog.HEX"}, "OTP-OR-FLASH\r\n"},
      // 720000.ZRD tests the highest address; the kind still defaults to mask.
      {{"*", "prog.HEX"}, "CHOSEN720\r\nMASK\r\n"},
      {{"-MASK", "*", "prog.HEX"}, "MASK\r\n"},  // 720000.ZRD wants OTP: 710000.ZRD
  };
  for (const Case& c : cases) {
    RunResult r = Talis(c.args);
    EXPECT_EQ(r.code, 0) << c.args[0] << r.out;
    // The runs share one report path, so each must replace the report of the run before.
    EXPECT_EQ(Report("prog.REL"), c.report) << c.args[0];
  }
  RunResult r = Talis({"TQ12345", "prog"});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "TALIS_ERR(3):TQ12345 chip name illegal\n\n");
  // The script is chosen after the report is opened, so the message appears there too, with CR LF
  // line ends.
  EXPECT_EQ(Report("prog.REL"), "TALIS_ERR(3):TQ12345 chip name illegal\r\n\r\n");
  r = Talis({"AB710000", "prog"});
  EXPECT_EQ(r.out, "TALIS_ERR(3):AB710000 chip name illegal\n\n");
  r = Talis({"TQ7*", "prog"});  // a name is never a pattern
  EXPECT_EQ(r.code, 3);
  // The kind words rule out the mask and OTP scripts, and the flash script tests only address 0,
  // so nothing is chosen.
  r = Talis({"-FLASH", "*", "prog"});
  EXPECT_EQ(r.out, "TALIS_ERR(3):Chip name can't be get from HEX file.\n\n");
}

TEST_F(Talis2Program, FailuresKeepTheReportSoFarAndNameTheirLine) {
  Script("710000.ZRD", "TEXT before\nROM_SIZE 10\nHEX_SIZE 10 8000\nTEXT after\nBAD_KEY\nEND\n");
  // Has no END, so the run must fail although its one line is good.
  Script("720000.ZRD", "TEXT one\n");
  // Bytes 0 and 1 of the image are 00 and 01, so both selections hold where one is allowed.
  Script("730000.ZRD", "TEXT x\nOPT_POS 0\nOPT_SIZE 2\nSELECT_BEGIN\n"
                       "SELECT 0-FF/00\nSELECT 1-FF/01\nSELECT_END \"Two at once\"\nEND\n");
  Put(project + "/prog.HEX", kHex);
  RunResult r = Talis({"TQ710000", "prog"});
  EXPECT_EQ(r.code, 6);
  std::string line5 = "TALIS_ERR(6):ZRD file format error : " + tool + "/tlq_db/710000.ZRD line 5\n\n";
  EXPECT_EQ(r.out, line5);
  EXPECT_EQ(Report("prog.REL"), "BEFORE\r\nAFTER\r\n" +
                                    std::string("TALIS_ERR(6):ZRD file format error : ") + tool +
                                    "/tlq_db/710000.ZRD line 5\r\n\r\n");
  r = Talis({"TQ720000", "prog"});
  EXPECT_EQ(r.code, 6);
  // This message carries no newline of its own, so no blank line follows it, unlike the one above.
  EXPECT_EQ(r.out, "TALIS_ERR(6):Unexpected EOF of ZRD file : " + tool + "/tlq_db/720000.ZRD\n");
  r = Talis({"TQ730000", "prog"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "TALIS_ERR(1):Two at once[0001]\n\n");

  // A test or a selection still open at END: the check never happened.
  for (const char* unbalanced : {"TEXT x\nIF MASK\nTEXT y\nEND\n",
                                 "TEXT x\nOPT_POS 0\nOPT_SIZE 2\nSELECT_BEGIN\n"
                                 "SELECT 0-FF/00\nSELECT 1-FF/01\nEND\n"}) {
    Script("740000.ZRD", unbalanced);
    r = Talis({"TQ740000", "prog"});
    EXPECT_EQ(r.code, 6) << unbalanced;
    // Checks the message only up to the line number, which differs between the two scripts.
    EXPECT_NE(r.out.find("ZRD file format error : " + tool + "/tlq_db/740000.ZRD line "),
              std::string::npos)
        << r.out;
  }

  r = Talis({"TQ710000", "none"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "TALIS_ERR(2):" + project + "/none.HEX file open error\n\n");
  // The HEX file is read before the report is opened, so a missing one leaves no report.
  EXPECT_FALSE(platform::FileExists(project + "/none.REL"));
  // A FIFO where the HEX file should be is refused, not waited on.
  ASSERT_EQ(::mkfifo((project + "/pipe.HEX").c_str(), 0600), 0);
  r = Talis({"TQ710000", "pipe"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "TALIS_ERR(2):" + project + "/pipe.HEX file open error\n\n");
  // The folder of the report does not exist. The HEX file is good, so the run gets as far as the
  // report test and gives the system's reason on a second line.
  r = Talis({"TQ710000", "prog", "nofolder/out.rel"});
  EXPECT_EQ(r.code, 9);
  EXPECT_EQ(r.out, "TALIS_ERR(9):" + project +
                       "/nofolder/out.rel Print data file open error\n\n        (No such file or directory)\n");

  // Both data records write address 0, so the second is refused.
  Put(project + "/dup.hex", ":0100000011EE\r\n:0100000022DD\r\n:00000001FF\r\n");
  r = Talis({"TQ710000", "dup"});  // ".HEX" found in another case
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.out, "TALIS_ERR(5):Duplicate Data : Record number 2\n\n");
}

}  // namespace
