/*
 * Checks named shared memory and named events across real process boundaries, with forked children
 * acting as the second party. A child cannot use the parent's gtest results, so it reports through
 * its exit code or a pipe byte, and the parent asserts on that. Names carry the parent's pid and
 * are built before each fork, so both sides use the same string. The memory tests also look at the
 * backing file directly, for its mode, its owner and whether the name still exists.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/named_event.h"
#include "platform/shared_memory.h"
#include "platform/tests/child_process.h"

using namespace platform;
using platform_testing::InChild;

namespace {

// Names are the session's: each test uses its own, made unique by the pid.
std::string UniqueName(const char* what) { return std::string(what) + std::to_string(::getpid()); }

bool Exists(const std::string& name) {
  // lstat looks at the directory entry itself, so the check neither opens the object nor counts as
  // a user of it.
  struct stat st {};
  return ::lstat(SharedMemory::FilePath(name).c_str(), &st) == 0;
}

TEST(SharedMemory, SharedBetweenProcessesPrivateToTheUserAndGoneAfterTheLastClose) {
  const std::string name = UniqueName("ZpiMmfTest");
  SharedMemory memory;
  std::string error;
  ASSERT_TRUE(memory.Create(name, 196932, &error)) << error;
  EXPECT_TRUE(memory.CreatedHere());
  auto* bytes = static_cast<unsigned char*>(memory.Data());
  // Index 196931 is the last of the 196932 bytes, so this read also shows that the whole size is
  // mapped.
  EXPECT_EQ(bytes[196931], 0);  // zero-filled
  std::memcpy(bytes, "INITIALIZING", 12);

  struct stat st {};
  ASSERT_EQ(::stat(SharedMemory::FilePath(name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, ::getuid());

  // The child's result tells which step failed: 1 when it could not attach or made the object
  // anew, 2 when the parent's bytes were not there.
  EXPECT_EQ(InChild([&] {
              SharedMemory other;
              if (!other.Create(name, 196932) || other.CreatedHere()) return 1;
              auto* p = static_cast<char*>(other.Data());
              if (std::memcmp(p, "INITIALIZING", 12) != 0) return 2;
              std::memcpy(p + 100000, "from the child", 14);
              return 0;
            }),
            0);
  EXPECT_EQ(std::memcmp(bytes + 100000, "from the child", 14), 0);
  EXPECT_TRUE(Exists(name));  // the child's close left the name to us

  memory.Close();
  EXPECT_FALSE(Exists(name));

  // While another process keeps it open, the name outlives our close. (The
  // holder is forked before we open, so it shares none of our descriptors.)
  int to_child[2], from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  pid_t holder = ::fork();
  if (holder == 0) {
    {
      // The inner block matters: _exit runs no destructors, so `other` has to go out of scope
      // before it to be closed.
      SharedMemory other;
      char c = other.Create(name, 16) ? 'y' : 'n';
      (void)!::write(from_child[1], &c, 1);
      (void)!::read(to_child[0], &c, 1);
    }
    ::_exit(0);
  }
  char c = 0;
  // Blocks until the holder has tried its Create, so the Open below cannot run ahead of it.
  ASSERT_EQ(::read(from_child[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  ASSERT_TRUE(memory.Open(name, 16, &error)) << error;
  memory.Close();
  EXPECT_TRUE(Exists(name));
  (void)!::write(to_child[1], "x", 1);
  ::waitpid(holder, nullptr, 0);
  for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) ::close(fd);
  // waitpid has returned, so the holder's close is already done and no polling is needed.
  EXPECT_FALSE(Exists(name));
  SharedMemory gone;
  EXPECT_FALSE(gone.Open(name, 16, &error));
}

TEST(SharedMemory, RefusesObjectsOpenToOthersOrOwnedByAnotherUser) {
  const std::string name = UniqueName("OpenToOthers");
  std::string path = SharedMemory::FilePath(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  // The mode given to open is cut by the umask (0644 under 077 becomes 0600); fchmod sets it
  // exactly.
  ASSERT_EQ(::fchmod(fd, 0644), 0);
  ::close(fd);
  SharedMemory memory;
  std::string error;
  EXPECT_FALSE(memory.Create(name, 64, &error));
  EXPECT_NE(error.find("open to other users"), std::string::npos) << error;
  ::unlink(path.c_str());

  for (const char* bad : {"", "a/b", ".."}) {
    EXPECT_FALSE(memory.Create(bad, 64, &error));
    EXPECT_NE(error.find("plain name"), std::string::npos);
  }

  // No other user can make a name in the session's folder; one given to
  // another user there (only root can) is refused all the same.
  if (::getuid() != 0) return;
  const std::string planted = UniqueName("Planted");
  std::string planted_path = SharedMemory::FilePath(planted);
  // Mode 0600 passes the permission check, leaving the owner as the reason for refusal.
  fd = ::open(planted_path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
  ::close(fd);
  EXPECT_FALSE(memory.Create(planted, 64, &error));
  EXPECT_NE(error.find("another user"), std::string::npos) << error;
  ::unlink(planted_path.c_str());
}

TEST(NamedEvent, AutoResetEventsSignalAcrossProcesses) {
  const std::string request = UniqueName("ZpiZdaiReq"), done = UniqueName("ZpiZdaiCmp");
  NamedEvent req, cmp;
  // Both events exist before the fork, so the server's Open cannot come too early.
  ASSERT_TRUE(req.Create(request, EventReset::kAuto, false));
  ASSERT_TRUE(cmp.Create(done, EventReset::kAuto, false));
  EXPECT_FALSE(req.ManualReset());

  pid_t server = ::fork();
  if (server == 0) {
    NamedEvent r, c;
    // Asks for the opposite mode and state on purpose: had they been applied, the check below
    // would exit with 2.
    if (!r.Open(request) || !c.Create(done, EventReset::kManual, true)) ::_exit(1);
    // The existing event keeps its own mode and state.
    if (c.ManualReset() || c.Wait(0)) ::_exit(2);
    for (int i = 0; i < 3; ++i) {
      if (!r.Wait(10000)) ::_exit(3);
      c.Set();
    }
    ::_exit(0);
  }
  // Strict turns: the next request is set only after the last completion was taken, so no two Sets
  // merge into one signal.
  for (int i = 0; i < 3; ++i) {
    req.Set();
    EXPECT_TRUE(cmp.Wait(10000)) << i;
  }
  int status = 0;
  ::waitpid(server, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(cmp.Wait(50));  // each Set was taken by one wait
}

TEST(NamedEvent, ManualResetReleasesEveryWaiterUntilReset) {
  const std::string name = UniqueName("ManualEvent");
  NamedEvent event;
  ASSERT_TRUE(event.Create(name, EventReset::kManual, false));
  pid_t waiters[2];
  for (pid_t& pid : waiters) {
    pid = ::fork();
    if (pid == 0) {
      // The second wait, with no timeout, succeeds only if the first left the event set.
      NamedEvent e;
      ::_exit(e.Open(name) && e.Wait(10000) && e.Wait(0) ? 0 : 1);
    }
  }
  // May run before the children open the event or wait on it; it stays set until the Reset below,
  // which comes after both have been reaped.
  event.Set();
  for (pid_t pid : waiters) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_TRUE(event.Wait(0));
  event.Reset();
  EXPECT_FALSE(event.Wait(20));

  // A memory object of the name that is no event is refused.
  const std::string plain = UniqueName("NotAnEvent");
  SharedMemory memory;
  ASSERT_TRUE(memory.Create(plain, 16));
  NamedEvent wrong;
  std::string error;
  EXPECT_FALSE(wrong.Open(plain, &error));
  EXPECT_NE(error.find("not an event"), std::string::npos);
}

}  // namespace
