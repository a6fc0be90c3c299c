#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/debug_out.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/strformat.h"
#include "platform/thread_priority.h"
#include "platform/tick.h"
#include "platform/user_folders.h"
#include "platform/user_store.h"
#include "testing/temp_folder.h"
#include "testing/test_user.h"

using namespace platform;
using testing_support::TempFolder;

namespace {

TEST(StrFormat, FormatsShortAndLongText) {
  EXPECT_EQ(StrPrintf("%04X %s", 0xAD45u, "x"), "AD45 x");
  std::string big(1000, 'q');
  EXPECT_EQ(StrPrintf("<%s>", big.c_str()), "<" + big + ">");
  std::string s = "a";
  StrAppendf(s, "%d", 5);
  EXPECT_EQ(s, "a5");
}

// Without the flush a replacement is just as whole and keeps the file's mode.
TEST(File, ReplaceOnlyWriteKeepsModeAndLeavesNoTemporaries) {
  TempFolder t;
  const std::string f = t.File("prog.hex");
  ASSERT_TRUE(AtomicWriteFile(f, "first", nullptr, WriteSync::kReplaceOnly));
  ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
  ASSERT_TRUE(AtomicWriteFile(f, "second", nullptr, WriteSync::kReplaceOnly));
  EXPECT_EQ(t.Read("prog.hex"), "second");
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(t.Path())) ++entries;
  EXPECT_EQ(entries, 1);
  std::string err;
  EXPECT_FALSE(AtomicWriteFile(t.File("no/such/dir/x"), "x", &err, WriteSync::kReplaceOnly));
  EXPECT_FALSE(err.empty());
}

TEST(File, AtomicWriteReplacesAndLeavesNoTemporaries) {
  TempFolder t;
  std::string f = t.File("out.bin");
  ASSERT_TRUE(AtomicWriteFile(f, std::string("a\0b", 3)));
  ASSERT_TRUE(AtomicWriteFile(f, "second"));
  std::string back;
  ASSERT_TRUE(ReadWholeFile(f, back));
  EXPECT_EQ(back, "second");
  EXPECT_EQ(t.Read("out.bin"), "second");
  std::string err;
  EXPECT_FALSE(AtomicWriteFile(t.File("no/such/dir/x"), "x", &err));
  EXPECT_FALSE(err.empty());
  EXPECT_FALSE(ReadWholeFile(t.Path(), back, &err));  // a folder
  EXPECT_FALSE(ReadWholeFile(f, back, &err, 3));      // over the size limit
  // The same into bytes, binary zeros included.
  ASSERT_TRUE(AtomicWriteFile(f, std::string("a\0b", 3)));
  std::vector<uint8_t> bytes{9};
  ASSERT_TRUE(ReadWholeFile(f, bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 0, 'b'}));
  EXPECT_FALSE(ReadWholeFile(t.Path(), bytes, &err));
  EXPECT_FALSE(ReadWholeFile(f, bytes, &err, 2));
  EXPECT_TRUE(bytes.empty());
  ASSERT_TRUE(MakeDirectories(t.File("p/q/r")));
  EXPECT_TRUE(IsDirectory(t.File("p/q/r")));
  // A folder written with its closing slash, parents missing.
  ASSERT_TRUE(MakeDirectories(t.File("s/t/u/")));
  EXPECT_TRUE(IsDirectory(t.File("s/t/u")));
}

// A file its owner made read-only is not replaced, by either writer, and
// nothing is left beside it; a file the user may write is.
TEST(File, AWriteProtectedFileIsNotReplaced) {
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  TempFolder t;
  const std::string kept = t.Write("st.zds", "kept");
  const std::string open = t.Write("open.zds", "old");
  ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
  ASSERT_TRUE(user.Own(t.Path()));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(user.Gid()) != 0 || ::setuid(user.Uid()) != 0) ::_exit(10);
    std::string err;
    if (AtomicWriteFile(kept, "new", &err)) ::_exit(1);
    if (err.find("Permission denied") == std::string::npos) ::_exit(2);
    AtomicFileWriter w(kept);
    if (w.Open() && w.Append("new") && w.Commit()) ::_exit(3);
    if (!AtomicWriteFile(open, "new")) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "step " << WEXITSTATUS(status) << " failed";
  EXPECT_EQ(t.Read("st.zds"), "kept");
  EXPECT_EQ(t.Read("open.zds"), "new");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(t.Path())) ++entries;
  EXPECT_EQ(entries, 2);
}

// A FIFO is refused at once, without waiting for a writer.
TEST(File, AFifoIsRefusedWithoutWaiting) {
  TempFolder t;
  const std::string fifo = t.File("f.S");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string out, err;
  EXPECT_FALSE(ReadWholeFile(fifo, out, &err));
  EXPECT_EQ(err, "cannot read " + fifo + ": not a regular file");
  EXPECT_EQ(OpenRegularFile(fifo), -1);
  const std::string file = t.Write("g.S", "text");
  const int fd = OpenRegularFile(file);
  ASSERT_GE(fd, 0);
  char buf[8] = {};
  EXPECT_EQ(::read(fd, buf, sizeof buf), 4);  // reads as usual
  ::close(fd);
}

// The folder lock is a file of the user's own; a holder that keeps it is
// waited for only as long as asked.
TEST(File, FolderLockWaitsABoundedTime) {
  TempFolder t;
  FolderLock first(t.Path());
  ASSERT_TRUE(first.Locked());
  struct stat st {};
  ASSERT_EQ(::stat(t.File(".lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Another process: the lock is held by the parent.
    FolderLock second(t.Path(), 200);
    ::_exit(!second.Locked() && second.TimedOut() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(File, PieceByPieceWriteAppearsOnlyAtCommit) {
  TempFolder t;
  const std::string f = t.File("report.txt");
  ASSERT_TRUE(AtomicWriteFile(f, "old"));
  {
    AtomicFileWriter w(f);
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.Append("new "));
    EXPECT_EQ(t.Read("report.txt"), "old");  // nothing shows before the commit
  }
  EXPECT_EQ(t.Read("report.txt"), "old");  // dropped: the old file stays
  AtomicFileWriter w(f);
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(w.Append("new "));
  ASSERT_TRUE(w.Append("text"));
  ASSERT_TRUE(w.Commit());
  EXPECT_EQ(t.Read("report.txt"), "new text");
  // Only the file itself is left in the folder: no temporaries.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(t.Path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
  std::string err;
  AtomicFileWriter nowhere(t.File("no/such/dir/x"));
  EXPECT_FALSE(nowhere.Open(&err));
  EXPECT_FALSE(nowhere.Append("x"));
  EXPECT_FALSE(nowhere.Commit());
}

// A writer killed between creating its temporary file and the rename leaves
// the file behind; the next write of the same file removes it, and only it.
TEST(File, NextWriteRemovesTemporariesOfWritersThatAreGone) {
  TempFolder t;
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = ".st.zds." + std::to_string(gone) + ".a1B2c3";
  const std::string alive = ".st.zds." + std::to_string(::getppid()) + ".d4E5f6";
  const std::string other_file = ".QTMZ71.INI." + std::to_string(gone) + ".g7H8i9";
  const std::string not_ours = ".st.zds.notapid.j0K1l2";
  for (const std::string& name : {dead, alive, other_file, not_ours}) t.Write(name, "x");
  ASSERT_TRUE(AtomicWriteFile(t.File("st.zds"), "state"));
  EXPECT_FALSE(std::filesystem::exists(t.File(dead)));
  for (const std::string& name : {alive, other_file, not_ours}) {
    EXPECT_TRUE(std::filesystem::exists(t.File(name))) << name;
  }
  EXPECT_EQ(t.Read("st.zds"), "state");
}

// A name as long as the system allows is saved like any other, and a
// killed writer's temporary file of it is removed by the next write.
TEST(File, NamesUpToTheSystemsLimitAreSavedAndTheirTemporariesRemoved) {
  for (const size_t length : {size_t{5}, size_t{241}, size_t{242}, size_t{250}, size_t{255}}) {
    SCOPED_TRACE(length);
    TempFolder t;
    const std::string name = std::string(length - 4, 'n') + ".hex";
    const std::string path = t.File(name);
    std::string err;
    ASSERT_TRUE(AtomicWriteFile(path, "first", &err)) << err;
    EXPECT_EQ(t.Read(name), "first");
    // A writer killed before its rename leaves its temporary file.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      AtomicFileWriter w(path);
      ::_exit(w.Open() && w.Append("lost") ? 0 : 1);  // no destructor: the file stays
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(t.Path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 2u);
    ASSERT_TRUE(AtomicWriteFile(path, "second", &err)) << err;
    EXPECT_EQ(t.Read(name), "second");
    entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(t.Path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1u);
  }
}

TEST(Tick, IsMonotonic) {
  uint64_t a = GetTickCount64();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  uint64_t b = GetTickCount64();
  EXPECT_GE(b - a, 19u);
  EXPECT_EQ(static_cast<uint32_t>(b) - static_cast<uint32_t>(a), static_cast<uint32_t>(b - a));
}

TEST(DebugOut, OneLinePerCallFromManyThreads) {
  std::vector<std::string> lines;
  SetDebugOutputSink([&](const std::string& l) { lines.push_back(l); });
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([i] {
      for (int j = 0; j < 100; ++j) OutputDebugLine(StrPrintf("thread %d line %d\n", i, j));
    });
  }
  for (auto& th : threads) th.join();
  SetDebugOutputSink({});
  ASSERT_EQ(lines.size(), 400u);
  for (const auto& l : lines) EXPECT_EQ(l.find('\n'), std::string::npos);
}

TEST(Environment, SetReadAndBlocks) {
  ASSERT_TRUE(SetEnv("QENTRA_TEST_VAR", "a b"));
  EXPECT_EQ(GetEnv("QENTRA_TEST_VAR"), "a b");
  ASSERT_TRUE(UnsetEnv("QENTRA_TEST_VAR"));
  EXPECT_FALSE(GetEnv("QENTRA_TEST_VAR"));
  EXPECT_FALSE(SetEnv("A=B", "x"));
  std::vector<std::string> block = {"PATH=/bin", "X=1"};
  SetInBlock(block, "X", "2");
  RemoveFromBlock(block, "PATH");
  EXPECT_EQ(block, (std::vector<std::string>{"X=2"}));
}

TEST(UserFolders, FollowXdgAndArePrivate) {
  TempFolder t;
  std::string saved_cfg = GetEnvOr("XDG_CONFIG_HOME"), saved_rt = GetEnvOr("XDG_RUNTIME_DIR");
  SetEnv("XDG_CONFIG_HOME", t.Path());
  SetEnv("XDG_RUNTIME_DIR", t.Path());
  EXPECT_EQ(ConfigFolder(), t.Path() + "/qentra");
  std::string err;
  std::string rt = RuntimeFolder(&err);
  EXPECT_EQ(rt, t.Path() + "/qentra") << err;
  struct stat st {};
  ASSERT_EQ(lstat(rt.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link in the runtime folder's place is refused.
  TempFolder t2;
  ASSERT_EQ(symlink(t.Path().c_str(), (t2.Path() + "/qentra").c_str()), 0);
  SetEnv("XDG_RUNTIME_DIR", t2.Path());
  EXPECT_EQ(RuntimeFolder(&err), "");
  EXPECT_NE(err.find("not a folder"), std::string::npos);
  saved_cfg.empty() ? UnsetEnv("XDG_CONFIG_HOME") : SetEnv("XDG_CONFIG_HOME", saved_cfg);
  saved_rt.empty() ? UnsetEnv("XDG_RUNTIME_DIR") : SetEnv("XDG_RUNTIME_DIR", saved_rt);
}

// A session is the X display, however it is spelled, else the login
// session; the key names a folder.
TEST(UserFolders, TheSessionIsTheDisplayElseTheLoginSession) {
  struct Case {
    const char* display;
    const char* key;
  };
  const Case cases[] = {
      {":0", "x-0"},
      {":0.0", "x-0"},
      {":0.1", "x-0"},
      {"unix:0", "x-0"},
      {":00", "x-0"},
      {":12.0", "x-12"},
      {"localhost:10.0", "x-localhost-10"},
      {"LocalHost:10", "x-localhost-10"},
      {"build.example:3.0", "x-build.example-3"},
      {"a/b:1", "x-a%2Fb-1"},
      {"no-number", "x-=no-number"},
      {":x", "x-=%3Ax"},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplaySessionKey(c.display), c.key) << c.display;
  const std::string long_key = DisplaySessionKey(std::string(200, 'h') + ":0");
  EXPECT_EQ(long_key.rfind("x-#", 0), 0u) << long_key;
  EXPECT_LE(long_key.size(), 40u);
  EXPECT_NE(long_key, DisplaySessionKey(std::string(200, 'h') + ":1"));

  const std::string saved_display = GetEnvOr("DISPLAY"), saved_id = GetEnvOr("XDG_SESSION_ID");
  SetEnv("DISPLAY", ":5.0");
  SetEnv("XDG_SESSION_ID", "c7");
  EXPECT_EQ(SessionKey(), "x-5");
  SetEnv("DISPLAY", "");  // as no display
  EXPECT_EQ(SessionKey(), "login-c7");
  UnsetEnv("DISPLAY");
  SetEnv("XDG_SESSION_ID", "../c7");  // not a session id: the kernel's, or none
  const std::string key = SessionKey();
  EXPECT_TRUE(key == "no-session" ||
              (key.rfind("login-", 0) == 0 && key.size() > 6 &&
               key.find_first_not_of("0123456789", 6) == std::string::npos))
      << key;

  TempFolder t;
  SetEnv("DISPLAY", "localhost:10.0");
  std::string err;
  const std::string folder = SessionFolderIn(t.Path(), &err);
  EXPECT_EQ(folder, t.Path() + "/x-localhost-10") << err;
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  saved_display.empty() ? UnsetEnv("DISPLAY") : SetEnv("DISPLAY", saved_display);
  saved_id.empty() ? UnsetEnv("XDG_SESSION_ID") : SetEnv("XDG_SESSION_ID", saved_id);
}

TEST(UserStore, ValuesAndRecentFiles) {
  TempFolder t;
  UserStore store = UserStore::AtFile(t.File("prog/settings.ini"));
  ASSERT_TRUE(store.WriteString("Settings", "Font", "Mono 10"));
  ASSERT_TRUE(store.WriteInt("Settings", "Width", 640));
  ASSERT_TRUE(store.WriteBinary("Bars", "State", {0x00, 0xFF, 0x10}));
  EXPECT_EQ(store.GetString("settings", "font"), "Mono 10");
  EXPECT_EQ(store.GetInt("Settings", "Width", 0), 640);
  EXPECT_EQ(store.GetBinary("Bars", "State"), (std::vector<uint8_t>{0x00, 0xFF, 0x10}));
  EXPECT_FALSE(store.GetBinary("Bars", "Missing"));
  ASSERT_TRUE(store.WriteString("Bars", "Broken", "0G"));
  EXPECT_FALSE(store.GetBinary("Bars", "Broken"));

  RecentFileList mru(3);
  for (const char* f : {"/a", "/b", "/c", "/a", "/d"}) mru.Add(f);
  EXPECT_EQ(mru.Entries(), (std::vector<std::string>{"/d", "/a", "/c"}));
  ASSERT_TRUE(mru.WriteList(store));
  RecentFileList again(3);
  again.ReadList(store);
  EXPECT_EQ(again.Entries(), mru.Entries());
  EXPECT_EQ(store.GetString("Recent File List", "File1"), "/d");
  again.Remove(0);
  ASSERT_TRUE(again.WriteList(store));
  EXPECT_EQ(store.GetString("Recent File List", "File3"), "");
}

// Programs started together share the store: each one's new entry, and an
// entry one of them removed, are kept when the others write their lists.
TEST(UserStore, ProgramsSharingTheStoreKeepEachOthersRecentFiles) {
  testing_support::TempFolder folder;
  UserStore store = UserStore::AtFile(folder.Path() + "/settings.ini");
  RecentFileList seed(4);
  seed.Add("/old");
  ASSERT_TRUE(seed.WriteList(store));
  RecentFileList first(4), second(4), third(4);
  for (RecentFileList* list : {&first, &second, &third}) list->ReadList(store);
  first.Add("/a");
  ASSERT_TRUE(first.WriteList(store));
  second.Add("/b");
  ASSERT_TRUE(second.WriteList(store));
  EXPECT_EQ(second.Entries(), (std::vector<std::string>{"/b", "/a", "/old"}));
  third.Remove(0);  // "/old"
  third.Add("/c");
  ASSERT_TRUE(third.WriteList(store));
  RecentFileList after(4);
  after.ReadList(store);
  EXPECT_EQ(after.Entries(), (std::vector<std::string>{"/c", "/b", "/a"}));
}

// A recent-file entry with a NUL (a file damaged outside the program) is no
// path: it is left out, so the list can still be saved with the new file.
TEST(UserStore, RecentFileEntryWithANulIsLeftOutAndTheListStillSaves) {
  testing_support::TempFolder folder;
  // File4 ends in CRs before its line break: a CR the store cannot write.
  folder.Write("settings.ini",
               std::string("[Recent File List]\nFile1=/a\nFile2=/s\0b\nFile3=/c\nFile4=/d\r\r\r[x\n", 62));
  UserStore store = UserStore::AtFile(folder.Path() + "/settings.ini");
  RecentFileList mru(4);
  mru.ReadList(store);
  EXPECT_EQ(mru.Entries(), (std::vector<std::string>{"/a", "/c"}));
  mru.Add("/new");
  std::string error;
  ASSERT_TRUE(mru.WriteList(store, &error)) << error;
  RecentFileList again(4);
  again.ReadList(store);
  EXPECT_EQ(again.Entries(), (std::vector<std::string>{"/new", "/a", "/c"}));
}

TEST(DynamicLibrary, LoadsByAbsolutePathOnly) {
  DynamicLibrary lib;
  std::string err;
  EXPECT_FALSE(lib.Open("libm.so.6", &err));
  EXPECT_NE(err.find("absolute"), std::string::npos);
  EXPECT_FALSE(lib.Open("/nonexistent/lib.so", &err));
  ASSERT_TRUE(lib.Open("/lib/x86_64-linux-gnu/libm.so.6", &err)) << err;
  auto cosine = lib.Function<double (*)(double)>("cos");
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(lib.Symbol("no_such_symbol_here"), nullptr);
}

}  // namespace

// Only the calling thread yields: the others keep their priority.
TEST(ThreadPriority, LowersTheCallingThreadOnly) {
  const int before = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  int lowered = before;
  std::thread([&] {
    LowerThreadPriority();
    lowered = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  }).join();
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), before);
  EXPECT_EQ(lowered, std::min(before + 5, 19));
}
