/*
 * Checks that the status words are shared through the folder, kept apart by key, and refused for
 * keys that are not plain names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "firmware/channel/status_store.h"
#include "testing/temp_folder.h"

namespace {

TEST(StatusStore, SharedByEveryStoreOfTheFolderAndPrivate) {
  testing_support::TempFolder temp;
  const std::string folder = temp.File("status");
  fwusb::StatusStore first(folder), second(folder);
  // Starts nonzero so that the 0 below must come from Read.
  uint32_t word = 99;
  ASSERT_TRUE(first.Read("1-2", &word));
  EXPECT_EQ(word, 0u);  // a device never seen reads as 0
  ASSERT_TRUE(first.Write("1-2", 0x6Au));
  ASSERT_TRUE(second.Read("1-2", &word));
  EXPECT_EQ(word, 0x6Au);
  // This key extends "1-2", as a device behind a hub on that port would, yet has its own word.
  ASSERT_TRUE(second.Read("1-2.4", &word));
  EXPECT_EQ(word, 0u);  // words are per device
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(StatusStore, RefusesKeysThatLeaveTheFolder) {
  testing_support::TempFolder temp;
  fwusb::StatusStore store(temp.File("status"));
  uint32_t word = 0;
  // The last two are refused for their slash, the others by direct comparison.
  for (const char* key : {"", ".", "..", "../x", "a/b"}) {
    EXPECT_FALSE(store.Read(key, &word)) << key;
    EXPECT_FALSE(store.Write(key, 1)) << key;
  }
}

}  // namespace
