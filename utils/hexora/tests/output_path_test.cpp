// What the program's HEX output leaves at the path it is given when that
// path is not a plain file of our own: a file or link another user planted
// in a shared folder, a link of our own, a FIFO, a device.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "platform/file.h"
#include "utils/hexora/hexora.h"
#include "testing/test_user.h"
#include "utils/hexora/tests/program_runner.h"

namespace hexora_test {
namespace {

struct OutputCase {
  const char* name;
  // Plants what lies at the output path (relative to the folder) and names it.
  std::function<std::string(const ProgramFolder&, const testing_support::TestUser&)> plant;
  int exit_code;
  std::function<void(const ProgramFolder&, const std::string& out)> check;
};

struct stat Lstat(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

// The reading end of a FIFO a case planted, held open through the run.
int g_fifo_reader = -1;

const OutputCase kCases[] = {
    {"another user's set-id file lends the output no mode",
     [](const ProgramFolder& f, const testing_support::TestUser& u) {
       const std::string t = f.Write("shared/out.hex", "x");
       ::lchown(t.c_str(), u.Uid(), u.Gid());  // before the mode: chown clears set-id bits
       ::chmod(t.c_str(), 06777);
       return std::string("shared/out.hex");
     },
     hexora::kExitOk,
     [](const ProgramFolder& f, const std::string& out) {
       const struct stat st = Lstat(f.File(out));
       EXPECT_EQ(st.st_mode, S_IFREG | 0644u) << std::oct << st.st_mode;
       EXPECT_EQ(st.st_uid, ::geteuid());
       EXPECT_EQ(f.Read(out).substr(0, 1), ";");
     }},
    {"another user's link in a shared folder is not followed",
     [](const ProgramFolder& f, const testing_support::TestUser& u) {
       const std::string t = f.Write("shared/t", "x");
       ::lchown(t.c_str(), u.Uid(), u.Gid());  // before the mode: chown clears set-id bits
       ::chmod(t.c_str(), 06777);
       ::symlink(t.c_str(), f.File("shared/out.hex").c_str());
       ::lchown(f.File("shared/out.hex").c_str(), u.Uid(), u.Gid());
       return std::string("shared/out.hex");
     },
     hexora::kExitHexOutput,
     [](const ProgramFolder& f, const std::string& out) {
       EXPECT_TRUE(S_ISLNK(Lstat(f.File(out)).st_mode));
       EXPECT_EQ(f.Read("shared/t"), "x");
       EXPECT_EQ(Lstat(f.File("shared/t")).st_mode, S_IFREG | 06777u);
     }},
    {"our own link is written through and kept",
     [](const ProgramFolder& f, const testing_support::TestUser&) {
       f.Write("real/prog.hex", "old");
       ::symlink("../real/prog.hex", f.File("shared/out.hex").c_str());
       return std::string("shared/out.hex");
     },
     hexora::kExitOk,
     [](const ProgramFolder& f, const std::string& out) {
       EXPECT_TRUE(S_ISLNK(Lstat(f.File(out)).st_mode));
       EXPECT_EQ(f.Read("real/prog.hex").substr(0, 1), ";");
     }},
    {"another user's FIFO in a shared folder is given nothing",
     [](const ProgramFolder& f, const testing_support::TestUser& u) {
       const std::string fifo = f.File("shared/out.hex");
       EXPECT_EQ(::mkfifo(fifo.c_str(), 0622), 0);
       ::lchown(fifo.c_str(), u.Uid(), u.Gid());
       // Somebody reads it, so the open would not be refused for want of a reader.
       g_fifo_reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       EXPECT_GE(g_fifo_reader, 0);
       return std::string("shared/out.hex");
     },
     hexora::kExitHexOutput,
     [](const ProgramFolder& f, const std::string& out) {
       EXPECT_TRUE(S_ISFIFO(Lstat(f.File(out)).st_mode));
       char byte = 0;
       EXPECT_LE(::read(g_fifo_reader, &byte, 1), 0);
       ::close(g_fifo_reader);
       g_fifo_reader = -1;
     }},
    {"a full device stays a device and the run fails",
     [](const ProgramFolder& f, const testing_support::TestUser&) {
       EXPECT_EQ(::mknod(f.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
       return std::string("full");
     },
     hexora::kExitHexOutput,
     [](const ProgramFolder& f, const std::string& out) {
       EXPECT_TRUE(S_ISCHR(Lstat(f.File(out)).st_mode));
     }},
};

TEST(HexoraOutputPath, LeavesWhatThePathNamesAsItWas) {
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  std::string elf;
  ASSERT_TRUE(platform::ReadWholeFile(HEXORA_SAMPLE_ELF, elf));
  const mode_t old_mask = ::umask(022);
  for (const OutputCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ProgramFolder folder;
    folder.Write("prog.elf", elf);
    ASSERT_TRUE(platform::MakeDirectories(folder.File("shared")));
    ASSERT_EQ(::chmod(folder.File("shared").c_str(), 01777), 0);
    const std::string out = c.plant(folder, user);
    const RunResult r = folder.Run({"prog.elf", out});
    EXPECT_EQ(r.code, c.exit_code) << r.out << r.err;
    c.check(folder, out);
  }
  ::umask(old_mask);
}

// Root converting into a user's folder: the user's file of two names keeps
// its owner, group and mode, is replaced whole, and the run says that the
// other name keeps the old contents.
TEST(HexoraOutputPath, RootSavingAUsersFileKeepsItsOwnerAndSaysWhatItsOtherNameKeeps) {
  testing_support::TestUser user;
  if (!user.Made()) GTEST_SKIP() << user.Why();
  std::string elf;
  ASSERT_TRUE(platform::ReadWholeFile(HEXORA_SAMPLE_ELF, elf));
  const mode_t old_mask = ::umask(022);
  ProgramFolder folder;
  folder.Write("prog.elf", elf);
  const std::string own = folder.Write("home/own.hex", "old");
  ASSERT_EQ(::link(own.c_str(), folder.File("home/other.hex").c_str()), 0);
  ASSERT_EQ(::chmod(own.c_str(), 0664), 0);
  ASSERT_TRUE(user.Own(folder.File("home")));
  const RunResult r = folder.Run({"prog.elf", "home/own.hex"});
  EXPECT_EQ(r.code, hexora::kExitOk) << r.out << r.err;
  const struct stat st = Lstat(own);
  EXPECT_EQ(st.st_uid, user.Uid());
  EXPECT_EQ(st.st_gid, user.Gid());
  EXPECT_EQ(st.st_mode, S_IFREG | 0664u) << std::oct << st.st_mode;
  EXPECT_EQ(folder.Read("home/own.hex").substr(0, 1), ";");
  EXPECT_EQ(folder.Read("home/other.hex"), "old");
  EXPECT_NE(r.err.find("WARNING : home/own.hex has 2 names"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the others keep the old contents"), std::string::npos) << r.err;
  ::umask(old_mask);
}

// A name as long as the system allows is written like a short one.
TEST(HexoraOutputPath, AnOutputNameOf255BytesIsWritten) {
  std::string elf;
  ASSERT_TRUE(platform::ReadWholeFile(HEXORA_SAMPLE_ELF, elf));
  ProgramFolder folder;
  folder.Write("prog.elf", elf);
  const std::string name = std::string(251, 'h') + ".hex";
  folder.Write(name, "old");
  const RunResult r = folder.Run({"prog.elf", name});
  EXPECT_EQ(r.code, hexora::kExitOk) << r.out << r.err;
  EXPECT_EQ(folder.Read(name).substr(0, 1), ";");
}

}  // namespace
}  // namespace hexora_test
