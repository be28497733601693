/*
 * Tests the debugging allocator through its public calls, reading its reports from captured
 * standard output and matching them with regular expressions built from prefix. alloc and drop
 * stamp fixed positions so the expected messages can name them, and region_of steps back over the
 * record to inspect what the allocator stored. Each test starts with __mm_init and must end with
 * no live blocks, counted from show_memory's totals, so a block left behind fails the test that
 * left it.
 */
#include "vant_mm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each message starts with the local time and the reporting operation with a line number.
std::string prefix(const char *op)
{
  // Raw strings keep the regex backslashes; op is matched as a name followed by () and the line
  // number.
  return std::string(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} )") + op + R"(\(\) \d+  )";
}

std::string ptr_text(const void *p)
{
  char buf[32];
  // Formatted with %p as the allocator's messages are, so the address text matches exactly.
  snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

std::string stdout_of(const std::function<void()> &f)
{
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

bool matches(const std::string &out, const std::string &pattern)
{
  return std::regex_match(out, std::regex(pattern));
}

mm_region *region_of(void *p)
{
  // The record sits directly before the caller's bytes.
  return reinterpret_cast<mm_region *>(static_cast<char *>(p) - sizeof(mm_region));
}

// Live allocations as show_memory counts them.
int live_count()
{
  std::string out = stdout_of([] { show_memory(); });
  std::smatch m;
  // Reads the closing totals line; -1 when none is found.
  if (!std::regex_search(out, m, std::regex(R"((\d+) bytes allocated in (\d+) allocations\n$)")))
    return -1;
  // Group 2 is the number of allocations.
  return std::stoi(m[2]);
}

// Fixed file, line and function so expected messages can name them.
void *alloc(size_t n) { return __mm_malloc(n, "alloc.c", 42, "make_it"); }
void drop(void *p) { __mm_free(p, "free.c", 7, "drop_it"); }

class MmTest : public ::testing::Test {
 protected:
  void SetUp() override { __mm_init(); }
  // Each test must free all it allocated.
  void TearDown() override { EXPECT_EQ(live_count(), 0) << "a test left blocks behind"; }
};

TEST_F(MmTest, DamagedFencesAreReportedAndTheBlockStillReleased)
{
  // {8, {7}} writes inside the block and reports nothing; {8, {8}} hits the first byte of the tail
  // fence and {5, {8}} its last, as that fence covers offsets 5..8; -1 is the last byte of the
  // head fence.
  struct Case {
    size_t size;
    std::vector<long> writes;  // offsets from the caller's pointer
    std::vector<const char *> want;
  } cases[] = {
      {8, {}, {}},
      {8, {7}, {}},
      {8, {8}, {"Tail"}},
      {5, {5}, {"Tail"}},  // tail fence on an odd address
      {5, {8}, {"Tail"}},  // last byte of the tail fence
      {8, {-1}, {"Head"}},
      {3, {-1, 3}, {"Head", "Tail"}},
  };
  for (const Case &c : cases) {
    char *p = static_cast<char *>(alloc(c.size));
    ASSERT_NE(p, nullptr);
    for (long off : c.writes)
      p[off] ^= 0x5a;
    std::string expect;
    for (const char *which : c.want)
      expect += prefix("__mm_free_region") + "WARNING: " + which + " fence violation at " +
                ptr_text(p) + ", in make_it of alloc\\.c, line 42\n";
    std::string out = stdout_of([&] { drop(p); });
    EXPECT_TRUE(matches(out, expect)) << c.size << ": " << out;
    // A damaged block is still unlisted and released.
    EXPECT_EQ(live_count(), 0);
  }
}

TEST_F(MmTest, LeakDetailChecksFencesOfLiveBlocks)
{
  char *p = static_cast<char *>(alloc(12));
  // One past the end: the first byte of the tail fence.
  p[12] = 0;
  std::string out = stdout_of([] { show_memory(); });
  // The fence warning comes before the block's row; the size is padded to 10 columns and the
  // function to 20.
  std::string want = prefix("show_memory") + "\nLEAK DETAIL:\n" + prefix("show_memory") +
                     "WARNING: Tail fence violation at " + ptr_text(p) +
                     ", in make_it of alloc\\.c, line 42\n" + prefix("show_memory") +
                     "        12 bytes allocated in              make_it at line    42 of "
                     "alloc\\.c\n" +
                     prefix("show_memory") + "12 bytes allocated in 1 allocations\n";
  EXPECT_TRUE(matches(out, want)) << out;
  // The free reports the damaged tail again; stdout_of swallows it.
  stdout_of([&] { drop(p); });
}

TEST_F(MmTest, BlocksAreAlignedForAnyType)
{
  std::vector<void *> blocks;
  // Sizes 0..39 move the tail fence to odd places while each start must stay aligned.
  for (size_t n = 0; n < 40; n++) {
    blocks.push_back(alloc(n));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks.back()) % alignof(std::max_align_t), 0u) << n;
  }
  for (void *p : blocks)
    drop(p);
}

TEST_F(MmTest, FreeingWhatWasNotHandedOut)
{
  void *p = alloc(4);
  drop(p);
  int on_stack = 0;
  // A pointer already freed and a stack address are both unlisted.
  for (void *foreign : {p, static_cast<void *>(&on_stack)}) {
    std::string out = stdout_of([&] { drop(foreign); });
    EXPECT_TRUE(matches(out, prefix("__mm_free_region") + "WARNING: Freeing unused memory at " +
                                 ptr_text(foreign) + ", in drop_it of free\\.c, line 7\n"))
        << out;
  }
  // Freeing null prints nothing.
  EXPECT_EQ(stdout_of([] { drop(nullptr); }), "") << "as free(NULL)";
}

TEST_F(MmTest, Realloc)
{
  char *p = static_cast<char *>(alloc(4));
  memcpy(p, "abc", 4);
  char *q = static_cast<char *>(__mm_realloc(p, 100, "re.c", 3, "grow_it"));
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(q, "abc");
  // The new block's record holds the new size and the realloc call's position.
  EXPECT_EQ(region_of(q)->size, 100u);
  EXPECT_STREQ(region_of(q)->function, "grow_it");
  EXPECT_EQ(live_count(), 1) << "the old block is released";
  q = static_cast<char *>(__mm_realloc(q, 2, "re.c", 4, "shrink_it"));
  // Only 2 bytes were copied and no NUL, so memcmp rather than a string compare.
  EXPECT_EQ(memcmp(q, "ab", 2), 0);
  std::string out = stdout_of([&] { drop(q); });
  // Empty output means the 2-byte copy left the new tail fence alone.
  EXPECT_EQ(out, "") << "no fence damage from the copy";

  void *fresh = __mm_realloc(nullptr, 8, "re.c", 5, "new_it");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(region_of(fresh)->size, 8u);
  drop(fresh);

  void *empty = alloc(0);
  int on_stack = 0;
  // A zero-byte block has old_size 0 like an unknown pointer, so both get the same warning and
  // null.
  for (void *bad : {empty, static_cast<void *>(&on_stack)}) {
    // got starts non-null so the check sees realloc return null.
    void *got = &on_stack;
    out = stdout_of([&] { got = __mm_realloc(bad, 16, "re.c", 9, "grow_it"); });
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(matches(out, prefix("__mm_realloc") + "WARNING: Realloc of unalloced memory at " +
                                 ptr_text(bad) + ", in grow_it of re\\.c, line 9\n"))
        << out;
  }
  // The refused zero-byte block stays listed until dropped.
  EXPECT_EQ(live_count(), 1) << "the zero-size block stays listed";
  drop(empty);
}

TEST_F(MmTest, CallocZeroFillsAndOversizedRequestsFail)
{
  auto *z = static_cast<unsigned char *>(__mm_calloc(3, 5, "c.c", 1, "zero_it"));
  ASSERT_NE(z, nullptr);
  // 3 * 5 = 15 bytes.
  EXPECT_EQ(region_of(z)->size, 15u);
  for (int i = 0; i < 15; i++)
    EXPECT_EQ(z[i], 0);
  drop(z);

  // 0x10000 * 0x10000 = 4294967296, one past UINT32_MAX; SIZE_MAX * 2 overflows and is reported as
  // SIZE_MAX; a 2^32 malloc is refused inside __mm_alloc_region, so that name heads the message.
  struct Case {
    std::function<void *()> call;
    const char *op;
    std::string bytes;
  } cases[] = {
      {[] { return __mm_calloc(0x10000, 0x10000, "c.c", 2, "big_it"); }, "__mm_calloc",
       "4294967296"},
      {[] { return __mm_calloc(SIZE_MAX, 2, "c.c", 2, "big_it"); }, "__mm_calloc",
       std::to_string(SIZE_MAX)},
      {[] { return __mm_malloc(0x100000000ull, "c.c", 2, "big_it"); }, "__mm_alloc_region",
       "4294967296"},
  };
  for (const Case &c : cases) {
    // got points at itself so a null can only come from the call.
    void *got = &got;
    std::string out = stdout_of([&] { got = c.call(); });
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(matches(out, prefix(c.op) + "Memory Allocation Failure - '" + c.bytes +
                                 "' bytes in function big_it at line 2 of c\\.c\n"))
        << out;
  }
}

TEST_F(MmTest, StringCopies)
{
  // No NUL within its 4 bytes.
  const char unterminated[4] = {'w', 'x', 'y', 'z'};
  // want is the copied string and size the bytes allocated: ("abcdef", 4) keeps 3 characters plus
  // NUL in 4 bytes, and n = 0 still allocates one byte for the NUL.
  struct Case {
    const char *s;
    size_t n;
    const char *want;
    uint32_t size;
  } cases[] = {
      {"abcdef", 4, "abc", 4}, {"ab", 10, "ab", 3}, {"abc", 3, "ab", 3},
      {"abc", 0, "", 1},       {unterminated, 4, "wxy", 4},
  };
  for (const Case &c : cases) {
    char *p = __mm_strndup(c.s, c.n, "s.c", 1, "dup_it");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, c.want) << c.n;
    EXPECT_EQ(region_of(p)->size, c.size) << c.want;
    drop(p);
  }
  EXPECT_EQ(__mm_strndup(nullptr, 4, "s.c", 1, "dup_it"), nullptr);
  EXPECT_EQ(__mm_strdup(nullptr, "s.c", 1, "dup_it"), nullptr);

  char *d = __mm_strdup("hello", "s.c", 2, "dup_it");
  EXPECT_STREQ(d, "hello");
  EXPECT_EQ(region_of(d)->size, 6u);
  drop(d);

  // f starts non-null so the check sees asprintf store the result.
  char *f = reinterpret_cast<char *>(&f);
  // 4 characters returned; the block holds 5 with the NUL.
  EXPECT_EQ(__mm_asprintf("s.c", 3, "fmt_it", &f, "%s=%d", "x", 15), 4);
  EXPECT_STREQ(f, "x=15");
  EXPECT_EQ(region_of(f)->size, 5u);
  EXPECT_EQ(region_of(f)->line, 3);
  drop(f);
  f = reinterpret_cast<char *>(&f);
  // An empty result still gets a one-byte block.
  EXPECT_EQ(__mm_asprintf("s.c", 3, "fmt_it", &f, "%s", ""), 0);
  EXPECT_STREQ(f, "");
  drop(f);
}

TEST_F(MmTest, ReportsOfNothing)
{
  std::string detail = prefix("show_memory");
  // With nothing live each report gives only its heading and zero totals.
  EXPECT_TRUE(matches(stdout_of([] { EXPECT_EQ(show_memory(), 0); }),
                      detail + "\nLEAK DETAIL:\n" + detail + "0 bytes allocated in 0 allocations\n"));
  std::string summary = prefix("show_memory_summary");
  EXPECT_TRUE(matches(stdout_of([] { EXPECT_EQ(show_memory_summary(), 0); }),
                      summary + "\nLEAK SUMMARY:\n" + summary + "0 bytes allocated in 0 allocations\n"));
}

TEST_F(MmTest, SummaryGroupsByFileNewestFirst)
{
  // A 100-character name shows both name fields cut to 63.
  std::string long_name(100, 'f');
  std::vector<void *> blocks = {
      __mm_malloc(1, "one.c", 1, "a"), __mm_malloc(2, "one.c", 2, "a"),
      __mm_malloc(3, "two.c", 3, "b"), __mm_malloc(4, "one.c", 4, "a"),
      __mm_malloc(5, long_name.c_str(), 5, long_name.c_str()),
  };
  std::string p = prefix("show_memory_summary");
  // one.c appears first, two.c second and the long name last, so they print in reverse; one.c's
  // three blocks sum to 1 + 2 + 4 = 7.
  std::string want = p + "\nLEAK SUMMARY:\n" +
                     p + "         5 bytes in 1 allocations in file '" + long_name.substr(0, 63) +
                     "'\n" +  // cut to 63 characters
                     p + "         3 bytes in 1 allocations in file 'two\\.c'\n" +
                     p + "         7 bytes in 3 allocations in file 'one\\.c'\n" +
                     p + "15 bytes allocated in 5 allocations\n";
  std::string out = stdout_of([] { show_memory_summary(); });
  EXPECT_TRUE(matches(out, want)) << out;
  EXPECT_STREQ(region_of(blocks[4])->function, long_name.substr(0, 63).c_str());
  for (void *b : blocks)
    drop(b);
}

TEST_F(MmTest, ThreadsAllocateAndFreeTogether)
{
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([t] {
      std::vector<void *> mine;
      for (int i = 0; i < 300; i++)
        mine.push_back(__mm_malloc(static_cast<size_t>(i % 17 + t), "t.c", i, "worker"));
      for (void *p : mine)
        __mm_free(p, "t.c", 0, "worker");
    });
  for (std::thread &t : threads)
    t.join();
}

}  // namespace
