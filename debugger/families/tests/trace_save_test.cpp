// TRACE SAVE: trace files of a captured trace, appending, the file dialog and
// write errors.
#include <fstream>
#include <sstream>
#include <string>

#include "debugger/command/dialog_command.h"
#include "debugger/families/tests/family_fixture.h"
#include "debugger/target/trace_list.h"
#include "platform/file.h"

namespace {

constexpr const char* kHeader =
    "B PC      Code       OPC    (2 Traces/PC=008006)\r\n"
    "-----------------------------------------------------\r\n";
constexpr const char* kLines =
    "  008000  0000       NOP\r\n"
    "  008002  3139 0005  MOV     R9,#00005h\r\n";

class TraceSaveTest : public FamilyTest {
 protected:
  TraceSaveTest() {
    // NOP, then MOV R9,#5 (two words), then CALLF 0x8200.
    uint8_t code[] = {0x00, 0x00, 0x39, 0x31, 0x05, 0x00, 0x00, 0x01, 0x82, 0x00};
    io->AccessMemory(CIo::kOpSet, code, kRomStart, static_cast<int>(sizeof code));
    // A capture that ran from 0x8000 and stopped at 0x8006, as read back.
    ::DtIodTrcInfo trc{};
    trc.bStarted = 1;
    trc.bValid = 1;
    trc.dwStartPC = 0x8000;
    trc.dwEndPC = 0x8006;
    trc.dwWordCount = 2;
    trc.adwWords[0] = TraceWord(kTraceMarkStart, 0x8000);
    trc.adwWords[1] = TraceWord(kTraceMarkEnd, 0x8006);
    io->SetTrace(trc);
    ::DtIodReg reg{};
    reg.dwPC = 0x8006;
    io->DtIodReg(&reg, CIo::kOpSet);
  }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
};

TEST_F(TraceSaveTest, WritesHeaderAndOneLinePerEntry) {
  const std::string path = temp.File("run.trc");
  WriteAll(path, "an older trace\n");
  EXPECT_EQ(Run("TRACE SAVE " + path), "");
  EXPECT_EQ(ReadAll(path), std::string(kHeader) + kLines);

  // The default extension; an emptied trace keeps only the header.
  Run("TRACE CLEAR");
  EXPECT_EQ(Run("TRACE SAVE " + temp.File("empty")), "");
  EXPECT_EQ(ReadAll(temp.File("empty.trc")),
            "B PC      Code       OPC    (0 Traces/PC=008006)\r\n"
            "-----------------------------------------------------\r\n");
}

TEST_F(TraceSaveTest, AppendKeepsTheFileAndWritesAtItsEnd) {
  const std::string path = temp.File("log.trc");
  WriteAll(path, "earlier\n");
  EXPECT_EQ(Run("TRACE SAVE " + path + " APPEND"), "");
  EXPECT_EQ(Run("trace save " + path + " append"), "");
  const std::string once = std::string(kHeader) + kLines;
  EXPECT_EQ(ReadAll(path), "earlier\n" + once + once);

  // A missing file is created.
  EXPECT_EQ(Run("TRACE SAVE " + temp.File("new.trc") + " APPEND"), "");
  EXPECT_EQ(ReadAll(temp.File("new.trc")), once);
}

TEST_F(TraceSaveTest, NoFileNameAsksForOne) {
  ui.file_answers = {temp.File("picked.trc")};
  EXPECT_EQ(Run("TRACE SAVE"), "");
  EXPECT_EQ(ReadAll(temp.File("picked.trc")), std::string(kHeader) + kLines);
  // A cancelled dialog writes nothing and reports nothing.
  EXPECT_EQ(Run("TRACE SAVE"), "");
}

TEST_F(TraceSaveTest, UnwritableFileReportsItsName) {
  for (const char* suffix : {"", " APPEND"}) {
    SCOPED_TRACE(suffix);
    const std::string path = temp.File("no/such/folder/x.trc");
    const std::string text = Run("TRACE SAVE " + path + suffix);
    EXPECT_EQ(LastErrorCode(text), 21054);
    EXPECT_NE(text.find(path), std::string::npos) << text;

    CDialogCommand command("TRACE SAVE " + path + suffix, 1);
    EXPECT_EQ(debug1->Execute(command), 0);
    EXPECT_EQ(command.m_nErrorCode, 21054);
    // The reason follows the name on a line of its own.
    EXPECT_EQ(command.m_strErrorParam, path + "\n  Cause : No such file or directory");
  }
  EXPECT_EQ(LastErrorCode(Run("TRACE SAVE " + temp.File("x.trc") + " EXTRA")), 21051);
}

TEST_F(TraceSaveTest, FailedReplaceKeepsTheOldFile) {
  // A folder in the file's place cannot be replaced.
  const std::string path = temp.File("busy.trc");
  ASSERT_TRUE(platform::MakeDirectories(path + "/keep"));
  EXPECT_EQ(LastErrorCode(Run("TRACE SAVE " + path)), 21054);
  EXPECT_TRUE(platform::IsDirectory(path + "/keep"));
}

}  // namespace
