// What a save leaves at the path it was given: the mode it takes, links
// written through, devices and FIFOs written as they stand, and what another
// user may have planted in a shared folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/mount.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <functional>

#include "platform/append_file.h"
#include "platform/file.h"
#include "testing/temp_folder.h"
#include "testing/test_user.h"

using namespace platform;
using testing_support::TempFolder;
using testing_support::TestUser;

namespace {

// The folder a case plays in: "own" (ours, 0755) and "shared" (1777, as
// /tmp is), both in a scratch folder; and the other user, when one is needed.
struct Stage {
  const TempFolder& t;
  const TestUser* other;
  std::string own() const { return t.File("own"); }
  std::string shared() const { return t.File("shared"); }
  // A node of the memory devices (1, minor) of the test's own, so that a
  // failing save cannot replace the system's. Only root may make one.
  std::string Device(const char* name, unsigned minor) const {
    const std::string path = t.File(std::string("own/") + name);
    EXPECT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)), 0) << path;
    return path;
  }
  // Makes `path` belong to the other user (a link itself, not its target).
  void GiveAway(const std::string& path) const {
    ASSERT_EQ(::lchown(path.c_str(), other->Uid(), other->Gid()), 0) << path;
  }
};

std::string ReadBack(const std::string& path) {
  std::string out, err;
  if (!ReadWholeFile(path, out, &err)) return "<" + err + ">";
  return out;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct SaveCase {
  const char* name;
  bool needs_root;  // a second user, or a device node
  // Plants what is at the save path and returns the path to save to.
  std::function<std::string(const Stage&)> plant;
  // Empty: the save succeeds; else a part of its error text.
  const char* error;
  // Checks what the save left behind.
  std::function<void(const Stage&, const std::string& path)> check;
};

// The other user's link out.hex in `folder` to a file of ours.
std::string PlantForeignLink(const Stage& s, const std::string& folder) {
  const std::string target = s.t.Write("own/victim", "kept");
  const std::string link = folder + "/out.hex";
  ::symlink(target.c_str(), link.c_str());
  s.GiveAway(link);
  return link;
}

// What a save refused at that link leaves: the link, and our file as it was.
void ForeignLinkNotFollowed(const Stage& s, const std::string& path) {
  EXPECT_TRUE(S_ISLNK(ModeOf(path)));
  EXPECT_EQ(ReadBack(s.t.File("own/victim")), "kept");
  EXPECT_EQ(Listing(s.own()), std::vector<std::string>{"victim"});
}

const SaveCase kSaveCases[] = {
    {"a new file gets the umask's mode", false,
     [](const Stage& s) { return s.own() + "/new.hex"; }, "",
     [](const Stage&, const std::string& path) {
       EXPECT_EQ(ReadBack(path), "data");
       EXPECT_EQ(ModeOf(path), S_IFREG | 0640u);
     }},
    {"a file of our own keeps its mode", false,
     [](const Stage& s) {
       const std::string path = s.t.Write("own/mine.hex", "old");
       ::chmod(path.c_str(), 0604);
       return path;
     },
     "",
     [](const Stage&, const std::string& path) { EXPECT_EQ(ModeOf(path), S_IFREG | 0604u); }},
    {"set-id and sticky bits of our own file are dropped", false,
     [](const Stage& s) {
       const std::string path = s.t.Write("own/mine.hex", "old");
       ::chmod(path.c_str(), 07755);
       return path;
     },
     "",
     [](const Stage&, const std::string& path) { EXPECT_EQ(ModeOf(path), S_IFREG | 0755u); }},
    {"another user's 6777 file lends no mode", true,
     [](const Stage& s) {
       const std::string path = s.t.Write("shared/t", "x");
       s.GiveAway(path);  // before the mode: chown clears set-id bits
       ::chmod(path.c_str(), 06777);
       return path;
     },
     "",
     [](const Stage&, const std::string& path) {
       EXPECT_EQ(ModeOf(path), S_IFREG | 0640u);
       EXPECT_EQ(ReadBack(path), "data");
     }},
    {"another user's private file is not opened wider", true,
     [](const Stage& s) {
       const std::string path = s.t.Write("own/theirs.hex", "private");
       s.GiveAway(path);
       ::chmod(path.c_str(), 0600);
       return path;
     },
     "",
     [](const Stage&, const std::string& path) {
       EXPECT_EQ(ModeOf(path), S_IFREG | 0600u);
       EXPECT_EQ(ReadBack(path), "data");
     }},
    {"a user's file that root saves in the user's folder stays the user's, with its mode", true,
     [](const Stage& s) {
       const std::string folder = s.t.File("theirs");
       EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
       const std::string path = s.t.Write("theirs/own.hex", "old");
       s.GiveAway(path);
       s.GiveAway(folder);
       ::chmod(path.c_str(), 0664);
       return path;
     },
     "",
     [](const Stage& s, const std::string& path) {
       struct stat st {};
       ASSERT_EQ(::lstat(path.c_str(), &st), 0);
       EXPECT_EQ(st.st_uid, s.other->Uid());
       EXPECT_EQ(st.st_gid, s.other->Gid());
       EXPECT_EQ(st.st_mode, S_IFREG | 0664u) << std::oct << st.st_mode;
       EXPECT_EQ(ReadBack(path), "data");
     }},
    {"a link is written through and kept, the temporary beside the target", false,
     [](const Stage& s) {
       s.t.Write("own/real.hex", "old");
       ::symlink("../own/real.hex", s.t.File("shared/mine.hex").c_str());
       ::symlink("mine.hex", s.t.File("shared/chain.hex").c_str());
       return s.t.File("shared/chain.hex");
     },
     "",
     [](const Stage& s, const std::string& path) {
       EXPECT_TRUE(S_ISLNK(ModeOf(path)));
       EXPECT_TRUE(S_ISLNK(ModeOf(s.t.File("shared/mine.hex"))));
       EXPECT_EQ(ReadBack(s.t.File("own/real.hex")), "data");
       EXPECT_EQ(Listing(s.own()), std::vector<std::string>{"real.hex"});
       EXPECT_EQ(Listing(s.shared()), (std::vector<std::string>{"chain.hex", "mine.hex"}));
     }},
    {"a dangling link makes its target", false,
     [](const Stage& s) {
       ::symlink("made.hex", s.t.File("own/link.hex").c_str());
       return s.t.File("own/link.hex");
     },
     "",
     [](const Stage& s, const std::string& path) {
       EXPECT_TRUE(S_ISLNK(ModeOf(path)));
       EXPECT_EQ(ReadBack(s.t.File("own/made.hex")), "data");
     }},
    {"another user's link in a shared folder is not followed", true,
     [](const Stage& s) { return PlantForeignLink(s, s.shared()); },
     "a link another user placed in a shared folder", ForeignLinkNotFollowed},
    {"another user's link in their folder open to all, not sticky, is not followed", true,
     [](const Stage& s) {
       const std::string folder = s.t.File("open");
       EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
       ::chmod(folder.c_str(), 0777);
       s.GiveAway(folder);
       return PlantForeignLink(s, folder);
     },
     "a link another user placed in a shared folder", ForeignLinkNotFollowed},
    {"another user's link to a folder in a shared folder is not followed", true,
     [](const Stage& s) {
       s.t.Write("own/out.hex", "kept");
       const std::string link = s.t.File("shared/build");
       ::symlink("../own", link.c_str());
       s.GiveAway(link);
       return link + "/out.hex";
     },
     "a link another user placed in a shared folder",
     [](const Stage& s, const std::string&) {
       EXPECT_EQ(ReadBack(s.t.File("own/out.hex")), "kept");
       EXPECT_EQ(Listing(s.own()), std::vector<std::string>{"out.hex"});
     }},
    {"our own link to a folder is followed, the temporary beside the file", false,
     [](const Stage& s) {
       ::symlink("../own", s.t.File("shared/mine").c_str());
       return s.t.File("shared/mine/./made.hex");
     },
     "",
     [](const Stage& s, const std::string&) {
       EXPECT_EQ(ReadBack(s.t.File("own/made.hex")), "data");
       EXPECT_EQ(Listing(s.own()), std::vector<std::string>{"made.hex"});
     }},
    {"a link to a 6777 file of another user lends no mode", true,
     [](const Stage& s) {
       const std::string target = s.t.Write("shared/t", "x");
       s.GiveAway(target);
       ::chmod(target.c_str(), 06777);
       ::symlink(target.c_str(), s.t.File("own/out.hex").c_str());
       return s.t.File("own/out.hex");
     },
     "",
     [](const Stage& s, const std::string& path) {
       EXPECT_TRUE(S_ISLNK(ModeOf(path)));
       EXPECT_EQ(ModeOf(s.t.File("shared/t")), S_IFREG | 0640u);
     }},
    {"a device is written in place", true, [](const Stage& s) { return s.Device("null", 3); }, "",
     [](const Stage&, const std::string& path) { EXPECT_TRUE(S_ISCHR(ModeOf(path))); }},
    {"a full device reports why and stays a device", true,
     [](const Stage& s) { return s.Device("full", 7); }, "No space left on device",
     [](const Stage&, const std::string& path) { EXPECT_TRUE(S_ISCHR(ModeOf(path))); }},
    {"a FIFO nobody reads is refused at once", false,
     [](const Stage& s) {
       ::mkfifo(s.t.File("own/pipe").c_str(), 0600);
       return s.t.File("own/pipe");
     },
     "no program reads from this FIFO",
     [](const Stage&, const std::string& path) { EXPECT_TRUE(S_ISFIFO(ModeOf(path))); }},
    {"a folder is refused", false, [](const Stage& s) { return s.own(); }, "Is a directory",
     [](const Stage& s, const std::string&) { EXPECT_TRUE(Listing(s.own()).empty()); }},
    {"a socket is refused", false,
     [](const Stage& s) {
       const std::string path = s.t.File("own/sock");
       const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
       sockaddr_un addr{};
       addr.sun_family = AF_UNIX;
       std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
       ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
       ::close(fd);
       return path;
     },
     "not a regular file",
     [](const Stage&, const std::string& path) { EXPECT_TRUE(S_ISSOCK(ModeOf(path))); }},
};

TEST(FileSave, LeavesWhatThePathNamesAsItWas) {
  const mode_t old_mask = ::umask(027);
  TestUser other;
  for (const SaveCase& c : kSaveCases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && !other.Made()) continue;  // only root can
    TempFolder t;
    ::umask(0);
    ASSERT_EQ(::mkdir(t.File("own").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(t.File("shared").c_str(), 01777), 0);
    ::umask(027);
    const Stage stage{t, &other};
    const std::string path = c.plant(stage);
    for (bool piece_by_piece : {false, true}) {
      SCOPED_TRACE(piece_by_piece ? "AtomicFileWriter" : "AtomicWriteFile");
      std::string err;
      bool ok = false;
      if (piece_by_piece) {
        AtomicFileWriter w(path);
        if (w.Open(&err)) {
          w.Append("da");
          w.Append("ta");
          ok = w.Commit(&err);  // says why an append failed
        }
      } else {
        ok = AtomicWriteFile(path, "data", &err);
      }
      if (*c.error == '\0') {
        EXPECT_TRUE(ok) << err;
      } else {
        EXPECT_FALSE(ok);
        EXPECT_NE(err.find(c.error), std::string::npos) << "error was: " << err;
        EXPECT_NE(err.find(path), std::string::npos) << "error was: " << err;
      }
      c.check(stage, path);
    }
  }
  ::umask(old_mask);
}

// A file of two names is still replaced whole (a save that fails midway
// loses nothing); the writer says that the other name keeps the old text.
TEST(FileSave, AFileOfTwoNamesIsReplacedAndTheWriterSaysTheOtherKeepsTheOld) {
  TempFolder t;
  const std::string path = t.Write("own.hex", "old");
  ASSERT_EQ(::link(path.c_str(), t.File("other.hex").c_str()), 0);
  AtomicFileWriter w(path);
  ASSERT_TRUE(w.Open());
  w.Append("new");
  ASSERT_TRUE(w.Commit());
  EXPECT_EQ(t.Read("own.hex"), "new");
  EXPECT_EQ(t.Read("other.hex"), "old");
  EXPECT_NE(w.Notice().find(path + " has 2 names"), std::string::npos) << w.Notice();
  EXPECT_NE(w.Notice().find("the others keep the old contents"), std::string::npos) << w.Notice();
  // A file of one name: nothing to say.
  AtomicFileWriter again(path);
  ASSERT_TRUE(again.Open());
  again.Append("newer");
  ASSERT_TRUE(again.Commit());
  EXPECT_EQ(again.Notice(), "");
}

// A FIFO with a reader gets the data, and stays a FIFO.
TEST(FileSave, AFifoWithAReaderIsWrittenInPlace) {
  TempFolder t;
  const std::string fifo = t.File("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened without waiting for a writer; the data waits in the pipe.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string err;
  EXPECT_TRUE(AtomicWriteFile(fifo, "through the pipe", &err)) << err;
  char buf[64] = {};
  const ssize_t n = ::read(reader, buf, sizeof buf);
  ::close(reader);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe");
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

// A pipe named by the system's link for a descriptor (/dev/stdout when the
// output goes into a pipe) names no file, yet takes the data in place.
TEST(FileSave, APipeNamedThroughItsDescriptorIsWrittenInPlace) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string path = "/proc/self/fd/" + std::to_string(fds[1]);
  std::string err;
  EXPECT_TRUE(AtomicWriteFile(path, "through the pipe", &err)) << err;
  ::close(fds[1]);
  char buf[64] = {};
  const ssize_t n = ::read(fds[0], buf, sizeof buf);
  ::close(fds[0]);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe");
}

// Runs `body` in a child process (as `user` when given) and gives its exit
// code: 0 when the save it made succeeded.
int InChild(const TestUser* user, const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (user && (::setresgid(user->Gid(), user->Gid(), user->Gid()) != 0 ||
                 ::setresuid(user->Uid(), user->Uid(), user->Uid()) != 0))
      ::_exit(2);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

// A file that may be written but not replaced is written over: one in a
// folder that takes no new file, one mounted on its own place. Each keeps
// its node; the folder gets no temporary file.
TEST(FileSave, AFileThatCannotBeReplacedIsWrittenOver) {
  TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  TempFolder t;
  ::chmod(t.Path().c_str(), 0755);
  const std::string shared = t.Write("shared.txt", "an older and longer text");
  ::chmod(shared.c_str(), 0666);
  struct stat before {};
  ::lstat(shared.c_str(), &before);
  for (bool piece_by_piece : {false, true}) {
    SCOPED_TRACE(piece_by_piece ? "AtomicFileWriter" : "AtomicWriteFile");
    EXPECT_EQ(InChild(&other,
                      [&] {
                        std::string err;
                        if (!piece_by_piece) return AtomicWriteFile(shared, "new text", &err);
                        AtomicFileWriter w(shared);
                        return w.Open(&err) && w.Append("new ") && w.Append("text") &&
                               w.Commit(&err);
                      }),
              0);
    EXPECT_EQ(ReadBack(shared), "new text");
  }
  struct stat after {};
  ::lstat(shared.c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, ::geteuid());
  EXPECT_EQ(Listing(t.Path()), std::vector<std::string>{"shared.txt"});

  // A file mounted over another, in a mount namespace of the child's own.
  const std::string source = t.Write("source.txt", "the mounted file");
  const std::string place = t.Write("place.txt", "its place");
  EXPECT_EQ(InChild(nullptr,
                    [&] {
                      std::string err;
                      return ::unshare(CLONE_NEWNS) == 0 &&
                             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             ::mount(source.c_str(), place.c_str(), nullptr, MS_BIND, nullptr) ==
                                 0 &&
                             AtomicWriteFile(place, "written over", &err);
                    }),
            0);
  EXPECT_EQ(ReadBack(source), "written over");
  EXPECT_EQ(ReadBack(place), "its place");
}

// A file in a folder open to everyone that belongs neither to us nor (in a
// sticky folder) to the folder's owner may have been put there by another
// user: it is not one to run by itself, and it is not written into or
// emptied by a log that opens it as it stands.
struct ForeignCase {
  const char* name;
  mode_t folder_mode;
  bool folder_of_other;
  bool file_of_other;
  bool placed;  // by another user, as far as we can tell
};

const ForeignCase kForeignCases[] = {
    {"our file in our folder", 0755, false, false, false},
    {"another user's file in our folder", 0755, false, true, false},
    {"our file in a sticky folder open to all", 01777, false, false, false},
    {"another user's file in a sticky folder open to all", 01777, false, true, true},
    {"the folder owner's file in their sticky folder open to all", 01777, true, true, false},
    {"our file in a folder open to all, not sticky", 0777, true, false, false},
    {"another user's file in our folder open to all, not sticky", 0777, false, true, true},
    {"the folder owner's file in their folder open to all, not sticky", 0777, true, true, true},
    {"another user's file in a sticky folder open to the group only", 01775, false, true, false},
};

TEST(FileSave, AFileAnotherUserMayHavePlacedInAFolderOpenToAllIsNotRunOrWrittenInto) {
  TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  for (const ForeignCase& c : kForeignCases) {
    SCOPED_TRACE(c.name);
    TempFolder t;
    const std::string folder = t.File("folder");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = t.Write("folder/log.txt", "theirs\n");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    if (c.file_of_other) {
      ASSERT_EQ(::chown(path.c_str(), other.Uid(), other.Gid()), 0);
    }
    if (c.folder_of_other) {
      ASSERT_EQ(::chown(folder.c_str(), other.Uid(), other.Gid()), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    EXPECT_EQ(PlacedByAnotherUser(path), c.placed);
    std::string err;
    EXPECT_EQ(AppendToFile(path, "ours\n", &err), !c.placed) << err;
    const int fd = OpenForAppend(path, true, &err);
    EXPECT_EQ(fd >= 0, !c.placed) << err;
    if (fd >= 0) ::close(fd);
    if (c.placed) {
      EXPECT_EQ(err, "cannot write " + path + ": it is a file another user placed in a shared folder");
      EXPECT_EQ(ReadBack(path), "theirs\n");  // neither written into nor emptied
    } else {
      EXPECT_EQ(ReadBack(path), "");
    }
  }
}

// A save cannot replace another user's file in a sticky folder open to
// all (here neither the writer's nor the folder owner's): it says why.
TEST(FileSave, AnotherUsersFileInAStickyFolderIsRefusedWithTheReason) {
  TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  TempFolder t;
  ::chmod(t.Path().c_str(), 0755);
  const std::string folder = t.File("shared");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  const std::string path = t.Write("shared/x.hex", "theirs");
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  for (bool piece_by_piece : {false, true}) {
    SCOPED_TRACE(piece_by_piece ? "AtomicFileWriter" : "AtomicWriteFile");
    EXPECT_EQ(InChild(&other,
                      [&] {
                        std::string err;
                        bool ok = false;
                        if (piece_by_piece) {
                          AtomicFileWriter w(path);
                          ok = w.Open(&err) && w.Append("ours") && w.Commit(&err);
                        } else {
                          ok = AtomicWriteFile(path, "ours", &err);
                        }
                        if (!ok) std::fprintf(stderr, "%s\n", err.c_str());
                        return !ok && err == "cannot write " + path +
                                                 ": it is a file another user placed in a "
                                                 "shared folder";
                      }),
              0);
    EXPECT_EQ(ReadBack(path), "theirs");
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"x.hex"});
  }
}

}  // namespace
