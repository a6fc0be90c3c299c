// What the console's log (LI) and a trace appended to a file (TRACE SAVE
// ... APPEND) do with a path that is not a plain file of the user's own: a
// link another user planted in a shared folder is not written through, a
// FIFO nobody reads is refused at once instead of holding the debugger, and
// a link of the user's own is written through. A batch file the debugger
// picks by itself is not run when another user may have planted it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

#include "debugger/app/tests/console_session.h"
#include "platform/file.h"
#include "testing/test_user.h"

namespace {

using console_session::RunResult;
using console_session::Session;

struct FileCase {
  const char* name;
  bool needs_other_user;
  // Plants what lies at the path in the session's folder and names it.
  std::function<std::string(const Session&, const testing_support::TestUser&)> plant;
  // The command given the path.
  std::string (*command)(const std::string& path);
  bool refused;  // 21054 "File write error." with the path
  std::function<void(const Session&, const std::string& path)> check;
};

std::string LogTo(const std::string& path) { return "LI " + path + "\n? 1+1\nLO\n"; }
std::string TraceTo(const std::string& path) { return "TRACE SAVE " + path + " APPEND\n"; }

// A link in a shared folder (1777, as /tmp is) that belongs to the other
// user, to a file of ours.
std::string PlantedLink(const Session& s, const testing_support::TestUser& other,
                        const char* name) {
  const std::string shared = s.folder.File("shared");
  ::mkdir(shared.c_str(), 0755);
  ::chmod(shared.c_str(), 01777);
  const std::string link = shared + "/" + name;
  EXPECT_EQ(::symlink(s.folder.Write("victim", "kept").c_str(), link.c_str()), 0);
  EXPECT_EQ(::lchown(link.c_str(), other.Uid(), other.Gid()), 0);
  return link;
}

std::string Fifo(const Session& s, const char* name) {
  const std::string path = s.folder.File(name);
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  return path;
}

void VictimKept(const Session& s, const std::string&) {
  EXPECT_EQ(s.folder.Read("victim"), "kept");
}

void StillAFifo(const Session&, const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

const FileCase kCases[] = {
    {"LI on a link another user planted", true,
     [](const Session& s, const testing_support::TestUser& u) {
       return PlantedLink(s, u, "x.log");
     },
     LogTo, true, VictimKept},
    {"TRACE SAVE APPEND on a link another user planted", true,
     [](const Session& s, const testing_support::TestUser& u) {
       return PlantedLink(s, u, "x.trc");
     },
     TraceTo, true, VictimKept},
    {"LI on a FIFO nobody reads", false,
     [](const Session& s, const testing_support::TestUser&) { return Fifo(s, "log.fifo"); }, LogTo,
     true, StillAFifo},
    {"TRACE SAVE APPEND on a FIFO nobody reads", false,
     [](const Session& s, const testing_support::TestUser&) { return Fifo(s, "trc.fifo"); },
     TraceTo, true, StillAFifo},
    {"LI through a link of our own", false,
     [](const Session& s, const testing_support::TestUser&) {
       const std::string link = s.folder.File("mine.log");
       EXPECT_EQ(::symlink("real.log", link.c_str()), 0);
       return link;
     },
     LogTo, false,
     [](const Session& s, const std::string& path) {
       struct stat st {};
       EXPECT_EQ(::lstat(path.c_str(), &st), 0);
       EXPECT_TRUE(S_ISLNK(st.st_mode));
       EXPECT_NE(s.folder.Read("real.log").find("* Result : (0002)h     2\r\n"), std::string::npos)
           << s.folder.Read("real.log");
     }},
};

TEST(ConsoleFiles, TheLogAndAppendedTracesLeaveWhatThePathNamesAsItWas) {
  testing_support::TestUser other;
  for (const FileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.needs_other_user && !other.Made()) continue;  // only root can make one
    Session session;
    const std::string path = c.plant(session, other);
    const RunResult run = session.Run("", c.command(path));
    ASSERT_TRUE(run.exit_code.has_value()) << run.output;
    if (c.refused) {
      EXPECT_NE(run.output.find("Code:21054"), std::string::npos) << run.output;
      EXPECT_NE(run.output.find("Paramater : " + path), std::string::npos) << run.output;
    } else {
      EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
      EXPECT_EQ(*run.exit_code, 0) << run.output;
    }
    c.check(session, path);
  }
}

// A trace that cannot be saved says why, on a line after the path: a FIFO
// nobody reads and a link another user planted.
TEST(ConsoleFiles, TraceSaveSaysWhyItCouldNotWrite) {
  testing_support::TestUser other;
  struct Case {
    const char* name;
    bool needs_other_user;
    std::function<std::string(const Session&, const testing_support::TestUser&)> plant;
    const char* cause;
  };
  const Case cases[] = {
      {"a FIFO nobody reads", false,
       [](const Session& s, const testing_support::TestUser&) { return Fifo(s, "trace.fifo"); },
       "no program reads from this FIFO"},
      {"a link another user planted", true,
       [](const Session& s, const testing_support::TestUser& u) { return PlantedLink(s, u, "x.trc"); },
       "it is a link another user placed in a shared folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_other_user && !other.Made()) continue;  // only root can make one
    Session session;
    const std::string path = c.plant(session, other);
    const RunResult run = session.Run("", "TRACE SAVE " + path + "\n");
    EXPECT_NE(run.output.find("Code:21054"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Paramater : " + path + "\n  Cause : " + c.cause + "\n"), std::string::npos)
        << run.output;
  }
}

// In the Japanese code page a program named with a character whose trail
// byte is 0x5C (katakana "so", 0x83 0x5C) loads by that name.
TEST(ConsoleFiles, AProgramNamedInTheJapaneseCodePageLoads) {
  Session session;
  std::string elf;
  ASSERT_TRUE(platform::ReadWholeFile(QENTRA_COUNTER_ELF, elf));
  const std::string name = "\x83\x5C.elf";
  session.folder.Write(name, elf);
  const RunResult run = session.Run("", "LOAD " + name + "\n", {"LC_ALL=ja_JP.SJIS"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("Loading : " + session.folder.File(name) + "\n"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("<< ERROR >>"), std::string::npos) << run.output;
}

// Where the batch file LAOD.cmd lies in the working folder, and who owns
// what: the working folder is the session's own, given this mode and owner.
struct PlantCase {
  const char* name;
  mode_t folder_mode;
  bool folder_of_other;
  bool file_of_other;
  bool link_of_other;  // LAOD.cmd a link of the other user's to a file of ours
  bool picked_file_runs;
};

const PlantCase kPlants[] = {
    {"our file in a shared folder", 01777, false, false, false, true},
    {"the other user's file in our shared folder", 01777, false, true, false, false},
    {"the other user's link in our shared folder", 01777, false, false, true, false},
    {"the folder owner's file in the owner's shared folder", 01777, true, true, false, true},
    {"our file in a folder open to all, not sticky", 0777, false, false, false, true},
    {"the other user's file in a folder open to all, not sticky", 0777, false, true, false, false},
    {"the other user's link in a folder open to all, not sticky", 0777, false, false, true, false},
    {"the folder owner's file in the owner's folder open to all, not sticky", 0777, true, true,
     false, false},
    {"the other user's file in a sticky folder open to the group only", 01775, false, true, false,
     true},
};

// How the batch is come to: an unknown word, the start-up batch, or EX.
enum class Way { kUnknownWord, kStartUp, kNamed };

TEST(ConsoleFiles, BatchFilesTheDebuggerPicksItselfAreNotRunWhenAnotherUserMayHavePlantedThem) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  const std::pair<Way, const char*> kWays[] = {
      {Way::kUnknownWord, "an unknown word"}, {Way::kStartUp, "the start-up batch"},
      {Way::kNamed, "EX naming it"}};
  for (const PlantCase& c : kPlants) {
    for (const auto& [way, way_name] : kWays) {
      SCOPED_TRACE(std::string(c.name) + ", " + way_name);
      Session session;
      const std::string& folder = session.folder.Path();
      const std::string batch = session.folder.File("LAOD.cmd");
      if (c.link_of_other) {
        ASSERT_EQ(::symlink(session.folder.Write("ours.cmd", "? 1+2\r\n").c_str(), batch.c_str()), 0);
        ASSERT_EQ(::lchown(batch.c_str(), other.Uid(), other.Gid()), 0);
      } else {
        session.folder.Write("LAOD.cmd", "? 1+2\r\n");
        if (c.file_of_other) {
          ASSERT_EQ(::chown(batch.c_str(), other.Uid(), other.Gid()), 0);
        }
      }
      if (c.folder_of_other) {
        ASSERT_EQ(::chown(folder.c_str(), other.Uid(), other.Gid()), 0);
      }
      ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
      std::string input = "? 7\n";
      if (way == Way::kStartUp) session.ini_extra = "INITIAL_BATCH=LAOD.cmd\r\n";
      if (way == Way::kUnknownWord) input = "LAOD counter.elf\n" + input;
      if (way == Way::kNamed) input = "EX LAOD\n" + input;
      const RunResult run = session.Run("", input);
      ASSERT_TRUE(run.exit_code.has_value()) << run.output;
      const bool runs = c.picked_file_runs || way == Way::kNamed;
      const bool ran = run.output.find("* Result : (0003)h     3") != std::string::npos;
      EXPECT_EQ(ran, runs) << run.output;
      const bool named = run.output.find("Batch file not run: LAOD.cmd belongs to another user") !=
                         std::string::npos;
      EXPECT_EQ(named, !runs) << run.output;
      // Refused, the word is unknown (the console's input ends at that
      // error); a start-up batch refused leaves the session going on.
      const bool unknown = way == Way::kUnknownWord && !runs;
      EXPECT_EQ(run.output.find("Code:21050") != std::string::npos, unknown) << run.output;
      if (!unknown) {
        EXPECT_NE(run.output.find("* Result : (0007)h     7"), std::string::npos) << run.output;
      }
    }
  }
}

}  // namespace
