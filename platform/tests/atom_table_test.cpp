/*
 * Checks the atom table as several processes of one user share it. Each test puts a table on a
 * file in its own temporary folder, and forked children reach that file through their copy of the
 * object. Adding a name counts a use and deleting takes one away, while registering leaves the
 * count at one. The later tests write the rows by hand, as hexadecimal number, decimal count and
 * name, to show which rows are read and which a rewrite keeps.
 */
#include "platform/atom_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/tests/child_process.h"
#include "testing/temp_folder.h"

using namespace platform;
using platform_testing::InChild;

namespace {

TEST(AtomTable, AddedInOneProcessFoundInAnotherUntilTheCountReachesZero) {
  testing_support::TempFolder folder;
  AtomTable atoms(folder.Path(), "atoms");
  const char* kName = "IdeQnsConsoleAbortAtom";
  EXPECT_EQ(atoms.Find(kName), 0);

  // Two presses of Stop Build in the IDE's process...
  ASSERT_EQ(InChild([&] { return atoms.Add(kName) != 0 && atoms.Add(kName) != 0 ? 0 : 1; }), 0);
  // ...seen by a tool started afterwards, under any case of the name.
  Atom atom = atoms.Find("idEQNSconsoleabortatom");
  ASSERT_GE(atom, kFirstAtom);
  EXPECT_EQ(atoms.Count(atom), 2u);
  EXPECT_EQ(atoms.Name(atom), kName);

  // The count is 2: the child takes it to 1 and the atom is still found, then the parent's delete
  // takes it to 0 and the name goes.
  ASSERT_EQ(InChild([&] { return atoms.Delete(atom) ? 0 : 1; }), 0);
  EXPECT_EQ(atoms.Find(kName), atom);
  EXPECT_TRUE(atoms.Delete(atom));
  EXPECT_EQ(atoms.Find(kName), 0);
  std::string error;
  EXPECT_FALSE(atoms.Delete(atom, &error));
  EXPECT_FALSE(error.empty());
}

TEST(AtomTable, ConcurrentProcessesLoseNoUpdate) {
  testing_support::TempFolder folder;
  AtomTable atoms(folder.Path(), "atoms");
  constexpr int kProcesses = 4, kAdds = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    if (pid == 0) {
      bool ok = true;
      // Add stands before `&& ok`, so one failure does not skip the adds after it. The two
      // spellings must share one atom, which ends at 4 * 25 = 100.
      for (int i = 0; i < kAdds; ++i) ok = atoms.Add(p % 2 ? "Shared" : "shared") != 0 && ok;
      ok = atoms.Add("Own" + std::to_string(p)) != 0 && ok;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(atoms.Count(atoms.Find("SHARED")), uint32_t{kProcesses * kAdds});
  std::vector<Atom> own;
  for (int p = 0; p < kProcesses; ++p) own.push_back(atoms.Find("own" + std::to_string(p)));
  for (size_t i = 0; i < own.size(); ++i) {
    EXPECT_NE(own[i], 0);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(own[i], own[j]);
  }
}

TEST(AtomTable, RegisterKeepsOneNumberPerName) {
  testing_support::TempFolder folder;
  AtomTable messages(folder.Path(), "messages");
  Atom first = messages.Register("ScrivoCursorLine");
  Atom again = 0;
  ASSERT_EQ(InChild([&] { return messages.Register("SCRIVOCURSORLINE") == first ? 0 : 1; }), 0);
  again = messages.Register("ScrivoCursorLine");
  EXPECT_EQ(first, again);
  EXPECT_EQ(messages.Count(first), 1u);
  EXPECT_NE(messages.Register("ZemDebuggerNotifyMessage"), first);
}

TEST(AtomTable, BadNamesAndDamagedRows) {
  testing_support::TempFolder folder;
  AtomTable atoms(folder.Path(), "atoms");
  // The length 3 keeps the NUL inside the last name; without it the string would end at "n", a
  // good name.
  const std::string bad[] = {"", std::string(256, 'a'), "two\nlines", "cr\r", std::string("n\0l", 3)};
  for (const std::string& name : bad) {
    std::string error;
    EXPECT_EQ(atoms.Add(name, &error), 0) << name;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_NE(atoms.Add(std::string(255, 'a')), 0);
  // Rows damaged by hand are ignored; good ones survive the next write.
  folder.Write("atoms", "C000 1 Good\nzzzz 1 Bad\nC001 0 Zero\nC002 x Text\nC003 1 \n");
  EXPECT_EQ(atoms.Find("Good"), 0xC000);
  EXPECT_EQ(atoms.Find("Bad"), 0);
  // The row that held C001 has count zero and is ignored, so its number is free for the new name.
  EXPECT_EQ(atoms.Add("New"), 0xC001);
  EXPECT_EQ(folder.Read("atoms"), "C000 1 Good\nC001 1 New\n");
  // A name holding a NUL or CR is no name Add writes: that row goes too, so
  // the name before its NUL gets an atom of its own and keeps it.
  folder.Write("atoms", std::string("C000 7 Full\0Ful\nC001 1 Cr\r\n", 27));
  const Atom full = atoms.Add("Full");
  EXPECT_NE(full, 0);
  EXPECT_EQ(atoms.Find("Full"), full);
  // A count of 8 would mean that the damaged row, with its count of 7, had been taken for this
  // name.
  EXPECT_EQ(atoms.Count(full), 1u);
  EXPECT_EQ(atoms.Find("Cr"), 0);
}

TEST(AtomTable, AnAtomAtTheHighestCountKeepsItsRowWhenAddedAgain) {
  testing_support::TempFolder folder;
  AtomTable atoms(folder.Path(), "atoms");
  folder.Write("atoms", "C000 4294967295 Full\n");
  // 4294967295 is the highest 32-bit count. One more would wrap to 0, and a row with count 0 is
  // ignored, so the add must leave the count alone.
  EXPECT_EQ(atoms.Add("Full"), 0xC000);
  EXPECT_EQ(atoms.Find("Full"), 0xC000);
  EXPECT_EQ(atoms.Count(0xC000), 4294967295u);
  EXPECT_TRUE(atoms.Delete(0xC000));
  EXPECT_EQ(atoms.Count(0xC000), 4294967294u);
}

}  // namespace
