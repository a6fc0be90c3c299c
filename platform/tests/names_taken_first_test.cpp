// Names another user (or a stuck process) took before us: each is refused
// at once or after a bounded wait, never waited on for ever. Played in a
// private mount namespace with a /dev/shm of its own, so that no other run
// of the suite sees the planted objects.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/named_event.h"
#include "platform/shared_memory.h"
#include "platform/tests/child_process.h"
#include "platform/tick.h"
#include "platform/user_folders.h"
#include "testing/test_user.h"

using namespace platform;
using platform_testing::Child;

namespace {

constexpr int kSkipped = 77;
constexpr int kDeadlineMs = 60000;

// `body` in a child with a private, empty `folder` (/dev/shm, /tmp); its
// exit code, or -1 when it had not ended by the deadline (it is killed then).
int InPrivateFolder(const char* folder, const std::function<int()>& body) {
  Child child([&](int) {
    if (::unshare(CLONE_NEWNS) != 0) return kSkipped;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkipped;
    if (::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0)
      return kSkipped;
    return body();
  });
  const uint64_t deadline = GetTickCount64() + kDeadlineMs;
  while (!child.Exited()) {
    if (GetTickCount64() >= deadline) return -1;
    ::usleep(20000);
  }
  return child.Wait();
}

struct Squat {
  const char* name;
  bool as_other;      // planted by the other user, else by another process of ours
  bool in_session;    // in the session's folder, else under the system's shared name
  mode_t mode;        // of the planted object; 0: a link to one of our files
  bool hold_locked;   // the planter keeps an exclusive lock on it
  const char* error;  // what the refusal says; null: the name is not in the way
};

const Squat kSquats[] = {
    {"another user's shared object open to all, locked", true, false, 0666, true, nullptr},
    {"another user's private shared object", true, false, 0600, false, nullptr},
    {"another user's shared link to a file of ours", true, false, 0, false, nullptr},
    {"our own link to a file of ours", false, true, 0, false, "symbolic links"},
    {"our own object open to all, locked", false, true, 0644, true, "open to other users"},
    {"our own object kept locked", false, true, 0600, true, "held locked by another process"},
};

// Plants the squatter in a process of its own (held until it is killed)
// and tries the name with each opener; 0 when every one refused it saying
// why (or, for a name not in the way, made the object), else the failing
// step. The session's folder is in the private /dev/shm.
int TryName(const Squat& squat, const testing_support::TestUser& other) {
  const std::string name = "KiwanZemDebShareMemory";
  if (::mkdir("/dev/shm/run", 0700) != 0 && errno != EEXIST) return 1;
  ::setenv("XDG_RUNTIME_DIR", "/dev/shm/run", 1);
  const std::string in_session = SharedMemory::FilePath(name);
  if (in_session.empty()) return 1;
  const std::string path =
      squat.in_session ? in_session : "/dev/shm/qentra-" + std::to_string(::getuid()) + "-" + name;
  const std::string victim = "/dev/shm/victim";
  {
    FILE* f = std::fopen(victim.c_str(), "w");
    if (!f) return 1;
    std::fputs("ours", f);
    std::fclose(f);
  }
  Child planter([&](int ready) {
    if (squat.as_other) {
      if (::setgid(other.Gid()) != 0 || ::setuid(other.Uid()) != 0) return 1;
      // The session's folder is closed to the other user.
      if (::open(in_session.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666) >= 0 || errno != EACCES)
        return 5;
    }
    ::umask(0);
    if (squat.mode == 0) {
      if (::symlink(victim.c_str(), path.c_str()) != 0) return 2;
    } else {
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, squat.mode);
      if (fd < 0 || ::ftruncate(fd, 68100) != 0) return 3;
      if (squat.hold_locked && ::flock(fd, LOCK_EX) != 0) return 4;
    }
    Child::SignalReady(ready);
    for (;;) ::pause();
  });
  if (!planter.WaitReady()) return 2 + 100 * (planter.Wait() == 5);
  std::string error;
  SharedMemory memory;
  NamedEvent event;
  if (squat.error == nullptr) {
    if (!memory.Create(name, 68100, &error) || !memory.CreatedHere()) {
      std::fprintf(stderr, "Create said: %s\n", error.c_str());
      return 20;
    }
    memory.Close();
    if (!event.Create(name, EventReset::kAuto, false, &error) || !event.CreatedHere()) {
      std::fprintf(stderr, "NamedEvent::Create said: %s\n", error.c_str());
      return 21;
    }
  } else {
    if (memory.Create(name, 68100, &error)) return 10;
    if (error.find(squat.error) == std::string::npos || error.find("shared memory ") != 0) {
      std::fprintf(stderr, "Create said: %s\n", error.c_str());
      return 11;
    }
    if (memory.Open(name, 68100, &error)) return 12;
    if (event.Create(name, EventReset::kAuto, false, &error)) return 13;
    if (error.find(squat.error) == std::string::npos || error.find("event ") != 0) {
      std::fprintf(stderr, "NamedEvent::Create said: %s\n", error.c_str());
      return 14;
    }
  }
  struct stat st {};
  if (::stat(victim.c_str(), &st) != 0 || st.st_size != 4) return 15;  // never grown through a link
  return 0;
}

// The objects live in the session's part of the user's 0700 runtime
// folder: another user cannot make a name there, and what another user
// holds under the system's shared names is not in the way. What is in the
// way there is refused at once or after a bounded wait, never waited on
// for ever.
TEST(SharedMemorySquat, ANameTakenBeforeUsIsRefusedWithoutWaitingForEver) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  for (const Squat& squat : kSquats) {
    SCOPED_TRACE(squat.name);
    const int code = InPrivateFolder("/dev/shm", [&] { return TryName(squat, other); });
    if (code == kSkipped) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_NE(code, -1) << "still waiting after " << kDeadlineMs / 1000 << " s";
    EXPECT_EQ(code, 0) << "step " << code << " failed";
  }
}

// Without XDG_RUNTIME_DIR the runtime folder is /tmp/qentra-<uid>, a name
// anybody can take first: the refusal says how to get past it.
TEST(RuntimeFolderSquat, AFolderAnotherUserMadeFirstIsRefusedWithTheRemedy) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  const int code = InPrivateFolder("/tmp", [&] {
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string folder = "/tmp/qentra-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 || ::chown(folder.c_str(), other.Uid(), other.Gid()) != 0)
      return 1;
    std::string error;
    if (!RuntimeFolder(&error).empty()) return 2;
    const std::string said = folder + " belongs to another user (set XDG_RUNTIME_DIR to a folder "
                             "of your own, or have " + folder + " removed)";
    if (error != said) {
      std::fprintf(stderr, "said: %s\n", error.c_str());
      return 3;
    }
    return 0;
  });
  if (code == kSkipped) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(code, 0) << "step " << code << " failed";
}

// A program run by root with a user's environment (XDG_RUNTIME_DIR of that
// user) keeps out of that user's folder, so it leaves nothing there the user
// cannot remove; and a folder left there from before says what to do, and
// moved aside by the user, lets the user's programs start again.
TEST(RuntimeFolderSquat, AnotherUsersXdgRuntimeDirIsLeftAloneAndAnOldLockOutSaysWhatToRemove) {
  testing_support::TestUser other;
  if (!other.Made()) GTEST_SKIP() << other.Why();
  if (::getuid() != 0) GTEST_SKIP() << "played as root and as the other user";
  const int code = InPrivateFolder("/tmp", [&] {
    const std::string xdg = "/tmp/run-user";
    if (::mkdir(xdg.c_str(), 0700) != 0 || ::chown(xdg.c_str(), other.Uid(), other.Gid()) != 0)
      return 1;
    ::setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
    std::string error;
    if (RuntimeFolder(&error) != "/tmp/qentra-0") {
      std::fprintf(stderr, "root's runtime folder: %s\n", RuntimeFolder(&error).c_str());
      return 2;
    }
    struct stat st {};
    if (::lstat((xdg + "/qentra").c_str(), &st) == 0) return 3;  // nothing made in the user's
    // What root left there before: a folder of its own, not empty.
    const std::string left = xdg + "/qentra";
    if (::mkdir(left.c_str(), 0700) != 0 || ::mkdir((left + "/x-0").c_str(), 0700) != 0) return 4;
    Child user([&](int) {
      if (::setgid(other.Gid()) != 0 || ::setuid(other.Uid()) != 0) return 1;
      std::string why;
      if (!RuntimeFolder(&why).empty()) return 2;
      const std::string said =
          left + " belongs to another user (move " + left + " aside or have it removed)";
      if (why != said) {
        std::fprintf(stderr, "said: %s\n", why.c_str());
        return 3;
      }
      if (::rename(left.c_str(), (xdg + "/qentra.old").c_str()) != 0) return 4;
      return RuntimeFolder(&why) == left ? 0 : 5;
    });
    const int step = user.Wait();
    return step == 0 ? 0 : 10 + step;
  });
  if (code == kSkipped) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(code, 0) << "step " << code << " failed";
}

}  // namespace
