// How the console front end starts when its surroundings are against it:
// a read-only home, an INI path that names no usable file, too little
// memory, the external-program interface's name taken by another user.
// Each says what is wrong, once, and nothing hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "debugger/app/tests/console_session.h"
#include "platform/user_folders.h"
#include "testing/test_user.h"

namespace {

using console_session::RunResult;
using console_session::Session;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs the program in a private mount namespace after `setup` (shell words,
// with the program's words as "$@"), so that nothing it mounts reaches any
// other run.
std::vector<std::string> InOwnMounts(const std::string& setup) {
  return {"unshare", "-m", "--propagation", "private", "sh", "-c", setup + "\n\"$@\"", "sh"};
}

// The settings folder on a file system mounted read-only: the error names
// that cause, not the missing file a later step would meet.
TEST(ConsoleStart, AReadOnlySettingsFolderSaysWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can mount";
  Session session;
  session.make_settings_folder = false;
  std::filesystem::create_directories(session.config);
  session.wrapper = InOwnMounts("mount --bind -o ro '" + session.config + "' '" + session.config +
                                "' || exit 77");
  const RunResult run = session.Run("", "R R3=1\n");
  ASSERT_NE(run.exit_code, 77) << "could not mount: " << run.output;
  EXPECT_NE(run.output.find("Settings folder " + session.config + "/QorQnt/ cannot be made: "
                            "Read-only file system"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("No such file or directory"), std::string::npos) << run.output;
}

// An INI path naming something that is not a readable file: said once with
// the reason, and the run goes on with the defaults.
TEST(ConsoleStart, AnUnusableIniPathIsNamedOnceAndTheDefaultsApply) {
  struct Case {
    const char* name;
    std::string (*make)(const Session&);
    const char* why;
  };
  const Case cases[] = {
      {"a missing file", [](const Session& s) { return s.folder.File("none.ini"); },
       "No such file or directory"},
      {"a folder", [](const Session& s) { return s.folder.Path(); }, "Is a directory"},
      {"a FIFO",
       [](const Session& s) {
         const std::string path = s.folder.File("fifo.ini");
         ::mkfifo(path.c_str(), 0600);
         return path;
       },
       "not a regular file"},
      {"a device", [](const Session&) { return std::string("/dev/zero"); }, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    const std::string ini = c.make(session);
    const RunResult run = session.Run("", "R R3=1\n", {"QTMZ71_INI_PATH=" + ini});
    // The start goes on with the default settings (whose program is not here).
    EXPECT_NE(run.output.find("Version 2.02"), std::string::npos) << run.output;
    const std::string said = "The INI file is not used (cannot ";
    EXPECT_EQ(Count(run.output, said), 1u) << run.output;
    EXPECT_NE(run.output.find(ini + ": " + c.why + "); the defaults apply"), std::string::npos)
        << run.output;
  }
  // A readable INI says nothing of the kind.
  Session session;
  const RunResult run = session.Run("", "R R3=1\n");
  EXPECT_EQ(run.output.find("The INI file is not used"), std::string::npos) << run.output;
}

// The interface's named objects live in the session's part of the user's
// runtime folder, where no other user can make a name. Another user who
// holds an object of the same name in the system's shared-memory folder,
// open to all and locked, is not in the way: the interface is made. An
// object in the way there (one of ours, open to others and held locked)
// makes the start go on without the interface and say so, once, in one
// line that names the kind of object. The second version's names end in
// the debugger's process id: the console is started in place of the shell
// that plants them.
TEST(ConsoleStart, TheInterfaceObjectsAreKeptWhereOnlyTheUserCanMakeThem) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  struct Case {
    const char* version;
    const char* name;     // a shell word; $id is the debugger's id in hex
    bool in_session;      // planted by us in the session's folder, else by the other user
    const char* refusal;  // the line's text, or null when the interface is made
  };
  const Case cases[] = {
      {"100", "KiwanZemDebShareMemory", false, nullptr},
      {"200", "ZpiMmf$id", false, nullptr},
      {"200", "ZpiZdaiCmp$id", false, nullptr},
      {"100", "KiwanZemDebShareMemory", true, "shared memory "},
      {"200", "ZpiMmf$id", true, "shared memory "},
      {"200", "ZpiDcmdReq$id", true, "event "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.in_session ? " in the session's folder" : " of the other user"));
    Session session;
    session.ini_extra = std::string("ZPI_VERSION=") + c.version + "\r\n";
    const std::string runtime = session.folder.File("run");
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    const std::string objects = runtime + "/qentra/" + platform::SessionKey() + "/objects";
    const std::string block = c.in_session
                                  ? objects + "/" + c.name
                                  : "/dev/shm/qentra-" + std::to_string(::getuid()) + "-" + c.name;
    const std::string as_other = c.in_session ? std::string()
                                              : "setpriv --reuid=" + std::to_string(other.Uid()) +
                                                    " --regid=" + std::to_string(other.Gid()) +
                                                    " --clear-groups";
    // The holder lets go once the debugger (this shell, replaced) has gone.
    session.wrapper = {"unshare", "-m", "--propagation", "private", "sh", "-c",
                       "mount -t tmpfs -o mode=1777 tmpfs /dev/shm || exit 77\n"
                       "mkdir -p -m 700 " + runtime + "/qentra " + objects + " || exit 79\n"
                       "id=$(printf %08X $$)\n" +
                           as_other + " sh -c 'umask 0; exec 9<>\"$1\"; flock -x 9; "
                           "while [ -e /proc/$2 ]; do sleep 0.2; done' sh " + block + " $$ "
                           "</dev/null >/dev/null 2>&1 &\n"
                           "n=0; while ! [ -e " + block + " ] || flock -n -s " + block +
                           " true; do\n"
                           "  n=$((n+1)); [ $n -lt 600 ] || exit 78; sleep 0.1\n"
                           "done\n"
                           "exec \"$@\"",
                       "sh"};
    const RunResult run = session.Run("", "R R3=1\n", {"XDG_RUNTIME_DIR=" + runtime});
    ASSERT_NE(run.exit_code, 77) << "could not mount: " << run.output;
    ASSERT_NE(run.exit_code, 78) << "the object was not planted: " << run.output;
    ASSERT_NE(run.exit_code, 79) << "the folders were not made: " << run.output;
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::string said = "External Program Interface is not available: ";
    if (c.refusal == nullptr) {
      EXPECT_EQ(Count(run.output, said), 0u) << run.output;
    } else {
      EXPECT_EQ(Count(run.output, said), 1u) << run.output;
      EXPECT_EQ(Count(run.output, said + c.refusal + objects + "/"), 1u) << run.output;
      EXPECT_EQ(Count(run.output, "is open to other users"), 1u) << run.output;
    }
  }
}

// Without XDG_RUNTIME_DIR the runtime folder is /tmp/qentra-<uid>, which
// another user may have made first. The console runs on without it, and
// says once, naming the folder, that its INI writes go without the turn
// they take with the other programs' writes.
TEST(ConsoleStart, ARuntimeFolderAnotherUserMadeFirstIsNamedAndTheRunGoesOn) {
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  const std::string squatted = "/tmp/qentra-" + std::to_string(user.Uid());
  ASSERT_EQ(::mkdir(squatted.c_str(), 0777), 0);  // the user's test removes it
  ASSERT_EQ(::chmod(squatted.c_str(), 0777), 0);
  Session session;
  session.user = &user;
  const RunResult run = session.Run("", "R R3=1\nR R3\n", {"XDG_RUNTIME_DIR="});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("* R3=0001"), std::string::npos) << run.output;
  EXPECT_EQ(Count(run.output, "qorqnt-console: the runtime folder cannot be used: " + squatted +
                                  " belongs to another user"),
            1u)
      << run.output;
  EXPECT_EQ(Count(run.output, "INI files are written without waiting"), 1u) << run.output;
}

// A settings folder that another user owns, or may change (its own or one
// above it): the start names it and why, reads it, and saves nothing into
// it, so a link planted there sends no write anywhere.
TEST(ConsoleStart, ASettingsFolderOfAnotherUserIsNamedAndNotSavedInto) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  struct Case {
    const char* what;
    // Prepares the session's settings: the folder named in the reason.
    std::string (*make)(Session&, const testing_support::TestUser&);
    const char* why;
  };
  const Case cases[] = {
      {"the program's own folder",
       [](Session& s, const testing_support::TestUser& u) {
         const std::string own = s.config + "/QorQnt";
         std::filesystem::create_directories(own);
         u.Own(own);
         return own;
       },
       "belongs to another user"},
      {"the folder ENV_PATH names",
       [](Session& s, const testing_support::TestUser& u) {
         s.make_settings_folder = false;
         std::filesystem::create_directories(s.config);
         u.Own(s.config);
         return s.config;
       },
       "belongs to another user"},
      {"a folder anybody may change",
       [](Session& s, const testing_support::TestUser&) {
         std::filesystem::create_directories(s.config + "/QorQnt");
         ::chmod(s.config.c_str(), 0777);
         return s.config;
       },
       "is open to other users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session session;
    const std::string named = c.make(session, other);
    // What a link planted in the folder would have the save replace.
    const std::string victim = session.folder.Write("victim", "keep me\n");
    const std::string profile = session.config + "/QorQnt/QorQnt.ZPF";
    const bool planted = std::filesystem::is_directory(session.config + "/QorQnt") &&
                         ::symlink(victim.c_str(), profile.c_str()) == 0;
    const RunResult run = session.Run("", "R R3=1\n");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(Count(run.output, "Settings folder " + session.config +
                                    "/QorQnt is not this user's own (" + named + " " + c.why +
                                    "): the settings are read from it but not saved\n"),
              1u)
        << run.output;
    EXPECT_EQ(session.folder.Read("victim"), "keep me\n");
    if (planted) {
      EXPECT_TRUE(std::filesystem::is_symlink(profile));
    }
    EXPECT_FALSE(std::filesystem::exists(session.config + "/QorQnt/QorQnt.ZPF") && !planted);
  }
}

// Too little address space for the start: said on standard error, the
// start-up failure's exit code, and no file left half-written in the
// settings folder. (The sanitizers need more address space than any limit
// that would let the program get far: not run under them.)
TEST(ConsoleStart, RunningOutOfMemoryAtStartIsSaid) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
  for (const char* limit_kb : {"30000", "40000", "50000"}) {
    SCOPED_TRACE(limit_kb);
    Session session;
    session.wrapper = {"sh", "-c", std::string("ulimit -v ") + limit_kb + " && exec \"$@\"", "sh"};
    const RunResult run = session.Run("", "R R3=1\n");
    EXPECT_EQ(run.exit_code, 1) << run.output;
    const bool said = run.output.find("out of memory") != std::string::npos ||
                      run.output.find("cannot start its run thread") != std::string::npos;
    EXPECT_TRUE(said) << run.output;
    // A temporary file of a save would be ".<name>.<pid>.XXXXXX".
    for (const auto& e : std::filesystem::recursive_directory_iterator(session.config)) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name.rfind(".", 0) == std::string::npos || name == ".lock") << e.path();
    }
  }
}

}  // namespace
