/*
 * Drives CUpdate against a fake channel and checks two records of a run: the (phase, value) posts
 * and the requests the device logged. AddDevice and Entry set up a device and its firmware entry,
 * Run queues paths for the real worker thread and returns the posts once each path has had its
 * turn, and Vendor picks the flash commands out of the log. A result is posted as 10 plus its
 * UpdateResult, so 12 is a verify error and 14 a cancelled device. Entries must be in place before
 * Run, because a device without one ends its turn with no post.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "firmware/updater/tests/fake_driver.h"
#include "firmware/updater/update.h"
#include "testing/temp_folder.h"

namespace {

using Posts = std::vector<std::pair<int, int64_t>>;
constexpr uint32_t kTarget = 1u << fwdrv::kBitTarget;

class UpdateTest : public ::testing::Test {
 protected:
  // Four blocks of 16 bytes at 0x100; the entry's range covers the ones
  // given by `range`.
  fake::FakeDevice& AddDevice(const std::string& path, uint16_t blocks = 4) {
    // Tests go on using the reference for /dev/1 after adding /dev/2, so Add has to leave earlier
    // devices where they are.
    fake::FakeDevice& dev = channel.Add(path);
    dev.info = fake::MakeInfo("DEV", "FW", 0, 16, blocks, 0x100);
    dev.status = kTarget;
    return dev;
  }
  // Fills the image with the low byte of each address, so 0x135 holds 0x35 and a block sent to the
  // wrong place would show. It returns void because ASSERT_TRUE can only be used in a void
  // function.
  void Entry(const std::string& spec, const std::string& range) {
    ASSERT_TRUE(config.ParseText("UPDATE * * 0 \"t\" \"" + spec + "\" " + range + "\n", "c"));
    for (uint32_t a = 0x100; a < 0x140; ++a) config.entries.back()->image[a] = static_cast<uint8_t>(a);
  }
  // Queues the paths and waits until each has had its turn.
  Posts Run(const std::vector<std::string>& paths, const std::function<void(CUpdate&)>& before = {}) {
    Posts posts;
    std::mutex lock;
    std::condition_variable done;
    size_t turns = 0;
    {
      // Runs on the worker thread, hence the lock around posts and turns. Both are declared
      // outside this block so that they outlive update, whose destructor joins the worker before
      // posts is returned.
      CUpdate update(config, channel, [&](int phase, int64_t value) {
        std::lock_guard<std::mutex> hold(lock);
        posts.emplace_back(phase, value);
        if (phase == kPhaseTurnOver) ++turns;
        done.notify_all();
      });
      if (before) before(update);
      channel.HoldOthers();
      for (const auto& p : paths) update.QueueDevice(p);
      channel.ReleaseOthers();
      std::unique_lock<std::mutex> hold(lock);
      done.wait(hold, [&] { return turns == paths.size(); });
    }
    return posts;
  }
  // Status and other requests are dropped, so indexes into the result count flash commands alone.
  static std::vector<fake::LoggedRequest> Vendor(const fake::FakeDevice& d) {
    std::vector<fake::LoggedRequest> out;
    for (const auto& r : d.log)
      if (r.code == fwdrv::kReqVendor) out.push_back(r);
    return out;
  }

  fake::FakeChannel channel;
  CFuiData config;
};

TEST_F(UpdateTest, WritesVerifiesAndPostsPercents) {
  fake::FakeDevice& dev = AddDevice("/dev/1");
  Entry("fw.hex", "100-13F");
  Posts posts = Run({"/dev/1"});
  // Four blocks give a divisor of 5, so each pass posts 100/5, 200/5, 300/5 and 400/5 after its
  // opening 0.
  EXPECT_EQ(posts, (Posts{{1, 0}, {1, 20}, {1, 40}, {1, 60}, {1, 80}, {2, 0}, {2, 20}, {2, 40},
                          {2, 60}, {2, 80}, {10, 0}, {-1, 0}}));
  auto v = Vendor(dev);
  // One begin, four writes, four reads and one end.
  ASSERT_EQ(v.size(), 10u);
  EXPECT_EQ(v[0].command, 0x10);
  EXPECT_EQ(v[0].timeout_ms, 1000);
  EXPECT_EQ(v[1].command, 0x12);
  EXPECT_EQ(v[1].value, 0x55);
  EXPECT_EQ(v[1].timeout_ms, 1050);
  EXPECT_EQ(v[8].command, 0x13);
  EXPECT_EQ(v[8].direction, 1u);
  EXPECT_EQ(v[9].command, 0x11);
  EXPECT_EQ(v[9].block, 0);
  EXPECT_EQ(dev.flash[3][5], 0x35);
  EXPECT_EQ(dev.status, kTarget | 1u << fwdrv::kBitFinished);
}

TEST_F(UpdateTest, BlocksOutsideRangesAreSkipped) {
  fake::FakeDevice& dev = AddDevice("/dev/1");
  Entry("fw.hex", "0-FF");
  Posts posts = Run({"/dev/1"});
  // No block in 0x100-0x13F touches 0-FF, so just begin and end are sent, and the run still counts
  // as good.
  EXPECT_EQ(posts, (Posts{{1, 0}, {2, 0}, {10, 0}, {-1, 0}}));
  auto v = Vendor(dev);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].command, 0x11);
  EXPECT_EQ(v[1].block, 0);
}

TEST_F(UpdateTest, VerifyMismatchFailsAndCancelsTheRest) {
  fake::FakeDevice& dev = AddDevice("/dev/1");
  fake::FakeDevice& next = AddDevice("/dev/2");
  Entry("fw.hex", "100-13F");
  dev.on_request = [&](const fake::LoggedRequest& r) {
    if (r.command == 0x13 && r.block == 3) dev.flash[3][0] ^= 1;  // the last block reads back wrong
  };
  Posts posts = Run({"/dev/1", "/dev/2"});
  // The last four posts are the result and turn-over of each device: (12, 0), (-1, 0), (14, 0),
  // (-1, 0).
  EXPECT_EQ(posts[posts.size() - 4], (std::pair<int, int64_t>{12, 0}));
  EXPECT_EQ(posts[posts.size() - 2], (std::pair<int, int64_t>{14, 0}));
  EXPECT_EQ(Vendor(dev).back().block, 0xFFFF);
  EXPECT_TRUE(dev.status & 1u << fwdrv::kBitFailed);
  EXPECT_TRUE(Vendor(next).empty());
  // The skipped device has lost its queued bit and gained neither finished nor failed.
  EXPECT_EQ(next.status, kTarget);
}

TEST_F(UpdateTest, CancelDuringWriting) {
  fake::FakeDevice& dev = AddDevice("/dev/1");
  AddDevice("/dev/2");
  Entry("fw.hex", "100-13F");
  CUpdate* running = nullptr;
  dev.on_request = [&](const fake::LoggedRequest& r) {
    // The flag is set while block 1 is being sent; the worker sees it before block 2, and the end
    // command then carries 0xFFFF.
    if (r.command == 0x12 && r.block == 1) running->Cancel();
  };
  Posts posts = Run({"/dev/1", "/dev/2"}, [&](CUpdate& u) { running = &u; });
  auto v = Vendor(dev);
  EXPECT_EQ(v.back().command, 0x11);
  EXPECT_EQ(v.back().block, 0xFFFF);
  EXPECT_EQ(std::count(posts.begin(), posts.end(), std::pair<int, int64_t>{14, 0}), 2);
}

TEST_F(UpdateTest, ReloadFailureSendsNothing) {
  fake::FakeDevice& dev = AddDevice("/dev/1");
  Entry("/nonexistent/fw.hex", "100-13F");
  config.reload_hex = true;
  Posts posts = Run({"/dev/1"});
  // The reload comes before the writing post and the begin command, so only the result and the
  // turn-over appear.
  EXPECT_EQ(posts, (Posts{{15, 0}, {-1, 0}}));
  EXPECT_TRUE(Vendor(dev).empty());
}

TEST_F(UpdateTest, ReadOutWritesHexAndBeginFailureIsWriteError) {
  testing_support::TempFolder temp;
  ASSERT_EQ(chdir(temp.Path().c_str()), 0);
  fake::FakeDevice& dev = AddDevice("/dev/1", 1);
  dev.flash[0] = std::vector<uint8_t>(16, 0xAB);
  Entry("dump%d.hex", "100-10F");
  Posts posts = Run({"/dev/1"});
  // One block gives a divisor of 2, hence 100 / 2 = 50.
  EXPECT_EQ(posts, (Posts{{3, 0}, {3, 50}, {10, 0}, {-1, 0}}));
  std::string hex = temp.Read("dump0.hex");
  // 0x10 + 0x01 + 16 * 0xAB is 0xAC1, and the checksum 0x3F brings its low byte 0xC1 to zero.
  EXPECT_NE(hex.find(":10010000ABABABABABABABABABABABABABABABAB3F\r\n"), std::string::npos);

  config.entries.back()->file_spec = "no-such-folder/dump%d.hex";
  posts = Run({"/dev/1"});
  EXPECT_EQ(posts[posts.size() - 2], (std::pair<int, int64_t>{13, 0}));
  EXPECT_EQ(Vendor(dev).back().block, 0xFFFF);

  fake::FakeDevice& bad = AddDevice("/dev/2", 1);
  // The hook returns false for a request that is to fail, here just the begin command; a read-out
  // reports that as a write error, 11.
  bad.fail = [](const fake::LoggedRequest& r) { return r.command != 0x10; };
  bad.status = kTarget;
  posts = Run({"/dev/2"});
  EXPECT_EQ(posts, (Posts{{3, 0}, {11, 0}, {-1, 0}}));
}

// A device that gives no block size or no blocks has no flash: both
// operations fail before sending anything and no dump is written.
TEST_F(UpdateTest, DeviceWithoutFlashFailsBothOperations) {
  testing_support::TempFolder temp;
  ASSERT_EQ(chdir(temp.Path().c_str()), 0);
  struct Case {
    uint16_t size, blocks;
    const char* file;
    int result;
  };
  int device = 0;
  for (const Case c : {Case{0, 4, "fw.hex", 11}, Case{16, 0, "fw.hex", 11},
                       Case{0, 4, "dump%d.hex", 13}, Case{16, 0, "dump%d.hex", 13}}) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.size) + "x" + std::to_string(c.blocks));
    // Leaves only this case's entry to be found.
    config.entries.clear();
    const std::string path = "/dev/" + std::to_string(++device);
    fake::FakeDevice& dev = AddDevice(path);
    dev.info = fake::MakeInfo("DEV", "FW", 0, c.size, c.blocks, 0x100);
    Entry(c.file, "100-13F");
    Posts posts = Run({path});
    // No phase is posted, because the block size and count are checked first.
    EXPECT_EQ(posts, (Posts{{c.result, 0}, {-1, 0}}));
    EXPECT_TRUE(Vendor(dev).empty());
    EXPECT_FALSE(std::filesystem::exists(temp.File("dump0.hex")));
  }
}

TEST_F(UpdateTest, QueueRefusesForeignAndNonTargets) {
  fake::FakeDevice& foreign = AddDevice("/dev/1");
  foreign.status = kTarget | 1;
  fake::FakeDevice& plain = AddDevice("/dev/2");
  plain.status = 0;
  AddDevice("/dev/3");
  Entry("fw.hex", "0-FF");
  Posts posts = Run({"/dev/3"}, [&](CUpdate& u) {
    u.QueueDevice("/dev/1");
    u.QueueDevice("/dev/2");
  });
  EXPECT_EQ(std::count(posts.begin(), posts.end(), std::pair<int, int64_t>{-1, 0}), 1);
  EXPECT_TRUE(Vendor(foreign).empty());
  EXPECT_TRUE(Vendor(plain).empty());
}

TEST(CmdQueue, PopAfterClearIsFalse) {
  CCmdQueue queue;
  queue.Push("a");
  std::string path;
  ASSERT_TRUE(queue.Pop(&path));
  EXPECT_EQ(path, "a");
  // Pop reset the event when it took the last path. Clear sets it again; without that the next Pop
  // would wait forever.
  queue.Clear();
  EXPECT_FALSE(queue.Pop(&path));
}

}  // namespace
