// What the console's log (LI) and a trace appended to a file (TRACE SAVE
// ... APPEND) do with a path that is not a plain file of the user's own: a
// link another user planted in a shared folder is not written through, a
// FIFO nobody reads is refused at once instead of holding the debugger, and
// a link of the user's own is written through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "debugger/app/tests/console_session.h"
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

}  // namespace
