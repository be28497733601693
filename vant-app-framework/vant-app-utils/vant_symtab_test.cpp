/*
 * Checks the hash and bucket counts, handle reuse and slot growth, value replacement, chaining,
 * empty and missing keys, and the single iteration position. It also covers values and copies, the
 * slot helpers, module init, and lookups in one thread while another opens and closes tables.
 * Fixture tests expect handles to start at 0, which holds only while earlier tests leave no table
 * open.
 */
#include "vant_symtab.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every test leaves no table open, so handles start at 0.
class SymtabTest : public ::testing::Test {
 protected:
  void TearDown() override
  {
    // symDestroy ignores handles that have no table, so the loop can pass over unused handles
    // while freeing whatever a failed test left open.
    for (int h = 0; h < 64; h++)
      symDestroy(h);
  }
};

TEST(SymtabHash, SumOfShiftedBytes)
{
  // The five 0x01 bytes are shifted by 0, 7, 14 and 21 bits, and then by (21 + 7) % 24 = 4.
  struct Case {
    std::string key;
    uint32_t want;
  } cases[] = {
      {"abc", 1634657},
      {"", 0},
      {"\xff", 255},  // bytes count as unsigned
      {"\x01\x01\x01\x01\x01", 1 + (1 << 7) + (1 << 14) + (1 << 21) + (1 << 4)},  // shift wraps at 24
      {std::string(40, '\xff'), 1802426954},  // the sum wraps at 32 bits
  };
  for (const Case &c : cases)
    EXPECT_EQ(vant_sym_hash(c.key.c_str()), c.want) << c.key;
  // 1634657 % 1021 = 36, since 1021 * 1601 = 1634621.
  EXPECT_EQ(vant_sym_hash("abc") % vant_sym_bucket_count(1024), 36u);
}

TEST(SymtabHash, BucketCountIsLargestPrimeNotAbove)
{
  // Sizes of 3 and below come back unchanged, and 0 or negative sizes give 1 bucket. 9 has the
  // divisor 3, so it falls to 7.
  struct Case {
    int size, want;
  } cases[] = {{1024, 1021}, {128, 127}, {64, 61}, {4, 3}, {3, 3}, {2, 2},   {1, 1},
               {0, 1},       {-5, 1},    {9, 7},   {31, 31}, {32, 31}, {25, 23}};
  for (const Case &c : cases)
    EXPECT_EQ(vant_sym_bucket_count(c.size), c.want) << c.size;
}

TEST_F(SymtabTest, HandlesAreLowestFreeFirstAndGrowPastSixteen)
{
  int a = symOpen(1024);
  int b = symOpen(64);
  // The fixture starts with no table open, so the first two handles are 0 and 1.
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  EXPECT_EQ(vant_sym_table(a)->nbuckets, 1021);
  EXPECT_EQ(vant_sym_table(b)->nbuckets, 61);
  symDestroy(a);
  EXPECT_EQ(vant_sym_table(a), nullptr);
  EXPECT_EQ(symLookup(a, "x"), nullptr);
  // The freed handle 0 is the lowest free slot, so it is reused.
  EXPECT_EQ(symOpen(4), 0);

  // Handles 0 to 15 fill the first 16 slots. Handle 16 makes the array grow to 32, and table 19
  // still works after the array moves.
  for (int want = 2; want < 20; want++)
    ASSERT_EQ(symOpen(8), want);
  ASSERT_TRUE(symAdd(19, "k", symValueInt(19), 0));
  EXPECT_EQ(symLookup(19, "k")->content.payload.int_val, 19);
}

TEST_F(SymtabTest, AddReplacesValueOfExistingKey)
{
  int h = symOpen(64);
  vant_sym *first = symAdd(h, "+CPIN=2", symValueStr("one", VANT_SYM_STR_COPY), 1);
  ASSERT_NE(first, nullptr);
  // The first value's owned copy must be freed (the sanitizer build reports a leak otherwise).
  vant_sym *second = symAdd(h, "+CPIN=2", symValueInt(7), 2);
  // Replacement returns the same symbol, and the count of 1 below shows that no second entry was
  // made.
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->content.type, VANT_SYM_INT);
  EXPECT_EQ(second->content.payload.int_val, 7);
  EXPECT_EQ(second->arg, 2);

  int seen = 0;
  for (vant_sym *s = symIterFirst(h); s; s = symIterNext(h))
    seen++;
  EXPECT_EQ(seen, 1);
}

TEST_F(SymtabTest, KeysOfOneBucketChainInOrderOfAdding)
{
  int h = symOpen(3);  // "a" and "d" share bucket 1 of 3
  int x = 1, y = 2;
  ASSERT_TRUE(symAdd(h, "a", symValuePtr(&x), 0));
  ASSERT_TRUE(symAdd(h, "d", symValuePtr(&y), 0));
  const vant_symtab *t = vant_sym_table(h);
  ASSERT_NE(t->buckets[1], nullptr);
  // New symbols go at the end of the chain, so "a", added first, heads bucket 1.
  EXPECT_STREQ(t->buckets[1]->name.payload.str, "a");
  ASSERT_NE(t->buckets[1]->next, nullptr);
  EXPECT_STREQ(t->buckets[1]->next->name.payload.str, "d");
  EXPECT_EQ(symLookup(h, "a")->content.payload.ptr, &x);
  EXPECT_EQ(symLookup(h, "d")->content.payload.ptr, &y);

  // Removing the chain head relinks the bucket to "d".
  EXPECT_EQ(symRemove(h, "a"), 0);
  EXPECT_EQ(symLookup(h, "a"), nullptr);
  EXPECT_EQ(symLookup(h, "d")->content.payload.ptr, &y);
  EXPECT_EQ(symRemove(h, "a"), -1);
}

TEST_F(SymtabTest, MissingAndEmptyKeys)
{
  int h = symOpen(16);
  // symAdd takes an empty key, but symLookup refuses empty keys, so the stored symbol cannot be
  // looked up.
  ASSERT_TRUE(symAdd(h, "", symValueInt(1), 0));
  EXPECT_EQ(symLookup(h, ""), nullptr);
  EXPECT_EQ(symLookup(h, nullptr), nullptr);
  EXPECT_EQ(symLookup(h, "nope"), nullptr);
  EXPECT_EQ(symRemove(h, "nope"), -1);
  EXPECT_EQ(symAdd(h, nullptr, symValueStr("x", VANT_SYM_STR_COPY), 0), nullptr);  // copy freed
}

TEST_F(SymtabTest, IterationReturnsEverySymbolOnce)
{
  int h = symOpen(7);
  const char *keys[] = {"+CSQ", "+CPIN?", "M9A3"};
  for (const char *k : keys)
    ASSERT_TRUE(symAdd(h, k, symValueInt(0), 0));
  std::multiset<std::string> seen;
  uint32_t last_bucket = 0;
  for (vant_sym *s = symIterFirst(h); s; s = symIterNext(h)) {
    uint32_t b = vant_sym_hash(s->name.payload.str) % 7;
    // Iteration runs bucket by bucket, so each symbol's bucket is at least the previous one's.
    EXPECT_GE(b, last_bucket) << "bucket order";
    last_bucket = b;
    seen.insert(s->name.payload.str);
  }
  EXPECT_EQ(seen, (std::multiset<std::string>{"+CSQ", "+CPIN?", "M9A3"}));
  // After the end, the position stays past the last bucket.
  EXPECT_EQ(symIterNext(h), nullptr);

  int other = symOpen(7);
  ASSERT_TRUE(symAdd(other, "z", symValueInt(0), 0));
  // symIterFirst moves the one position to h, so other cannot continue it.
  EXPECT_NE(symIterFirst(h), nullptr);
  EXPECT_EQ(symIterNext(other), nullptr) << "the position belongs to the table iterated";
  // A new empty table yields null at once.
  EXPECT_EQ(symIterFirst(symOpen(7)), nullptr);
}

TEST(SymtabValues, ValuesAndCopies)
{
  char text[] = "abc";
  vant_sym_value borrowed = symValueStr(text, 0);
  EXPECT_EQ(borrowed.payload.str, text);
  EXPECT_EQ(borrowed.owned, 0);
  vant_sym_value owned = symValueStr(text, VANT_SYM_STR_COPY);
  EXPECT_NE(owned.payload.str, text);
  EXPECT_STREQ(owned.payload.str, "abc");
  EXPECT_EQ(owned.owned, 1);
  symValueClear(&owned);
  EXPECT_EQ(owned.type, VANT_SYM_NONE);
  EXPECT_EQ(owned.valid, 0);
  EXPECT_EQ(owned.owned, 0);

  vant_sym_value i = symValueInt(-4);
  EXPECT_EQ(i.type, VANT_SYM_INT);
  // static_cast<uint32_t>(-4) is 0xFFFFFFFC, so raw matching it shows that the upper four bytes
  // are 0.
  EXPECT_EQ(i.payload.raw, static_cast<uint32_t>(-4)) << "the unused half stays 0";

  char *empty = symStrCopy(nullptr);
  EXPECT_STREQ(empty, "");
  free(empty);

  const unsigned char src[3] = {1, 2, 3};
  auto *copy = static_cast<unsigned char *>(symMemCopy(src, 3));
  EXPECT_EQ(copy[0] + copy[1] + copy[2], 6);
  free(copy);
  // With a null source the block is only zero-filled.
  auto *zeros = static_cast<unsigned char *>(symMemCopy(nullptr, 4));
  EXPECT_EQ(zeros[0] | zeros[1] | zeros[2] | zeros[3], 0);
  free(zeros);
}

TEST(SymtabSlots, AllocBlockAndBound)
{
  vant_sym_slots slots{};
  int bound = 0;
  int a = symSlotAllocBlock(&slots, &bound, 8);
  int b = symSlotAllocBlock(&slots, &bound, 0);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(b, 1);
  EXPECT_EQ(bound, 2);
  auto *block = static_cast<unsigned char *>(slots.slot[a].ptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0] | block[7], 0);
  EXPECT_EQ(slots.slot[b].ptr, nullptr);

  // Slot b held no block, so freeing it returns null, and the bound drops to 1.
  EXPECT_EQ(symSlotFree(&slots, &bound, b), nullptr);
  EXPECT_EQ(bound, 1);
  // Size -1 stores no block, and slot 1 is the lowest free one.
  EXPECT_EQ(symSlotAllocBlock(&slots, &bound, -1), 1) << "freed slot reused";
  // Slot 1 is still taken, so the bound stays 2. The block comes back to the caller, who frees it.
  EXPECT_EQ(symSlotFree(&slots, &bound, 0), block);
  EXPECT_EQ(bound, 2);
  free(block);
  symSlotFree(&slots, &bound, 1);
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(slots.slot, nullptr) << "array released with its last slot";
  EXPECT_EQ(slots.capacity, 0);
}

TEST_F(SymtabTest, ModuleInitKeepsTablesOpenedBefore)
{
  // h is opened before symModuleInit, so a slot is in use and the reset is skipped.
  int h = symOpen(8);
  ASSERT_TRUE(symAdd(h, "k", symValueInt(3), 0));
  symModuleInit();
  EXPECT_NE(symLookup(h, "k"), nullptr);
  EXPECT_EQ(symOpen(8), h + 1);
  symModuleDone();
  // The second symModuleDone finds the count at 0 and leaves it there.
  symModuleDone();  // never below 0
  // With the count back at 0 this counts as a first opening again, but the open table still
  // prevents the reset.
  symModuleInit();
  EXPECT_NE(symLookup(h, "k"), nullptr);
  symModuleDone();
}

}  // namespace

// Lookups in one table go on while another thread opens and closes tables (which moves the
// handle slots); AddressSanitizer sees any read of a moved slot array.
TEST(SymtabThreads, LookupsWhileOtherTablesOpen)
{
  int h = symOpen(7);
  ASSERT_GE(h, 0);
  symAdd(h, "+CSQ", symValueInt(1), 0);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done)
      ASSERT_NE(symLookup(h, "+CSQ"), nullptr);
  });
  // Each round takes 64 more handles, so the slot array grows and moves several times while the
  // reader looks up h. Destroying them does not release the array, because h keeps one slot taken.
  for (int round = 0; round < 20; round++) {
    std::vector<int> opened;
    for (int i = 0; i < 64; i++)
      opened.push_back(symOpen(3));
    for (int o : opened)
      symDestroy(o);
  }
  done = true;
  reader.join();
  symDestroy(h);
}
