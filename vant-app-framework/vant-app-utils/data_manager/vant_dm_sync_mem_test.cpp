// The item cache. Entries live as long as the process, so every test uses ids of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "vant_app_dm.h"
#include "vant_dm_sync_mem.h"
#include "vant_dm_test_util.h"
#include "vant_test_log.h"

namespace {

std::string cached(vant_dm_item_id id, int32_t size)
{
  std::string buf(static_cast<size_t>(size), '#');
  int n = vant_dm_cache_read(id, &buf[0], size);
  return n > 0 ? buf : "<" + std::to_string(n) + ">";
}

TEST(DmCacheTest, ValuesReplaceAndDeliverWhatFits)
{
  EXPECT_EQ(vant_dm_cache_write(0x7f0001, "ABCDEFGH", 8), 8);
  EXPECT_EQ(vant_dm_cache_write(0x7f0001, "xyz", 3), 3);
  // The shorter value alone comes back, however big the buffer; bytes past it are not touched.
  EXPECT_EQ(cached(0x7f0001, 16), "xyz#############");
  // A short buffer gets the start.
  EXPECT_EQ(vant_dm_cache_write(0x7f0002, "\x01\x02\x03\x04", 4), 4);
  EXPECT_EQ(cached(0x7f0002, 2), "\x01\x02");
  // Growing again.
  EXPECT_EQ(vant_dm_cache_write(0x7f0001, "0123456789", 10), 10);
  EXPECT_EQ(cached(0x7f0001, 12), "0123456789##");

  std::vector<unsigned char> whole;
  EXPECT_EQ(vant_dm_read_value_from_mem(0x7f0001, &whole), 10);
  EXPECT_EQ(std::string(whole.begin(), whole.end()), "0123456789");
}

TEST(DmCacheTest, MissesAndBadArguments)
{
  {
    vant_test_log log;
    EXPECT_EQ(cached(0x7f0101, 4), "<-1>");
    EXPECT_TRUE(log.count("read_item:7f0101 from_mem fail!\n") > 0);
  }

  char buf[4];
  EXPECT_EQ(vant_dm_cache_read(0x7f0101, buf, 0), -3);
  EXPECT_EQ(vant_dm_cache_read(0x7f0101, nullptr, 4), -3);
  EXPECT_EQ(vant_dm_cache_write(0x7f0102, "ab", 0), -3);
  EXPECT_EQ(vant_dm_cache_write(0x7f0102, nullptr, 2), -3);
  EXPECT_EQ(cached(0x7f0102, 4), "<-1>");

  int32_t length = 4;
  vant_dm_read_item_from_mem(0x7f0101, nullptr, &length);
  EXPECT_EQ(length, 4);
}

TEST(DmCacheTest, ConcurrentWritersLeaveOneWholeValue)
{
  // Many threads add the same new id and rewrite it with values of different lengths while
  // others read: there is one entry, and every read sees one value whole.
  const int kThreads = 6, kRounds = 2000;
  std::vector<std::thread> threads;
  std::atomic<int> torn{0};
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([t, &torn] {
      const std::string mine(static_cast<size_t>(t + 1), static_cast<char>('a' + t));
      for (int i = 0; i < kRounds; i++) {
        vant_dm_cache_write(0x7f0201, mine.data(), static_cast<int32_t>(mine.size()));
        char buf[16] = {};
        int n = vant_dm_cache_read(0x7f0201, buf, sizeof buf);
        std::string got(buf, n > 0 ? static_cast<size_t>(n) : 0);
        if (got.empty() || got != std::string(got.size(), static_cast<char>('a' + got.size() - 1)))
          torn++;
      }
    });
  }
  for (std::thread &t : threads)
    t.join();
  EXPECT_EQ(torn.load(), 0);
}

TEST(DmCacheTest, ExitLeavesTheCacheToThreadsStillUsingIt)
{
  // The daemon ends with exit() while module threads still read and write items: the cache must
  // not be torn down under them.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        for (int32_t id = 0; id < 20000; id++)
          vant_dm_cache_write(0x7f1000 + id, &id, sizeof id);
        std::atomic<bool> running{false};
        std::thread([&running] {
          for (int32_t i = 0;; i = (i + 7919) % 20000) {
            char buf[8];
            vant_dm_cache_read(0x7f1000 + i, buf, sizeof buf);
            vant_dm_cache_write(0x7f1000 + i, &i, sizeof i);
            running = true;
          }
        }).detach();
        while (!running)
          std::this_thread::yield();
        exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
