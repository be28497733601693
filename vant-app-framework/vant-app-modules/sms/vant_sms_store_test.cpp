// The store dispatch and the SQLite back-end on "/data/sms_msg.db" (only inside the sandbox).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "vant_sms_store.h"

namespace {

// SetUp and TearDown both unlink this path, so each test starts without the file and leaves none
// behind.
const char kDb[] = "/data/sms_msg.db";

// Runs SQL on the database file as another program would; the first column of the last row, or
// "" when there is none.
std::string sql(const std::string &text)
{
  // Opens its own connection on each call, so triggers, inserts and checks act on the file beside
  // the store's handle rather than through it.
  sqlite3 *db = nullptr;
  EXPECT_EQ(sqlite3_open(kDb, &db), SQLITE_OK);
  std::string out;
  sqlite3_stmt *st = nullptr;
  const char *tail = text.c_str();
  // Runs every statement in text in turn: sqlite3_prepare_v2 moves tail past the statement it
  // compiled, so one call can create a table and a trigger.
  while (*tail) {
    EXPECT_EQ(sqlite3_prepare_v2(db, tail, -1, &st, &tail), SQLITE_OK) << sqlite3_errmsg(db);
    // A null statement means only whitespace or comments remained, so the loop stops instead of
    // preparing the same tail again.
    if (!st)
      break;
    // Each row overwrites out, so the answer is the first column of the last row of the last
    // statement; a NULL column comes back as the text NULL.
    while (sqlite3_step(st) == SQLITE_ROW)
      out = sqlite3_column_text(st, 0) ? reinterpret_cast<const char *>(sqlite3_column_text(st, 0))
                                       : "NULL";
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

// Built with an explicit length because the literal starts with a NUL; from the literal alone the
// string would be empty.
const std::string kPdu("\x00\x01", 2);

// Fills a record the way a caller would: snprintf cuts the texts to their fields, and memcpy
// copies the whole PDU, so callers keep PDUs at most 256 bytes here and tests needing a longer
// length set pdu_len afterwards.
vant_sms_store_msg msg(int status, const std::string &pdu = kPdu, const char *da = "",
                       const char *time = "", int format = 1)
{
  vant_sms_store_msg m = {};
  m.format = format;
  m.status = status;
  m.pdu_len = int32_t(pdu.size());
  memcpy(m.pdu, pdu.data(), pdu.size());
  snprintf(m.extra_da, sizeof m.extra_da, "%s", da);
  snprintf(m.extra_time, sizeof m.extra_time, "%s", time);
  return m;
}

void expect_same(const vant_sms_store_msg &a, const vant_sms_store_msg &b, const char *what)
{
  EXPECT_EQ(a.format, b.format) << what;
  EXPECT_EQ(a.status, b.status) << what;
  // Asserted so a length mismatch stops the check before memcmp runs over a length the other
  // record does not hold.
  ASSERT_EQ(a.pdu_len, b.pdu_len) << what;
  EXPECT_EQ(0, memcmp(a.pdu, b.pdu, size_t(a.pdu_len))) << what;
  EXPECT_STREQ(a.extra_da, b.extra_da) << what;
  EXPECT_STREQ(a.extra_time, b.extra_time) << what;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    // The marker file exists only in the sandbox; elsewhere the test is skipped before it touches
    // the database.
    if (access("/.sandbox", F_OK) != 0)
      GTEST_SKIP() << "touches /data; runs only inside tests/sandbox";
    // Removes any file an earlier run left, so the store opens on an empty table.
    unlink(kDb);
  }
  void TearDown() override
  {
    // A test that deinitialises the store itself sets store to null, so it is not deinitialised
    // twice.
    if (store) {
      EXPECT_EQ(vant_sms_store_deinit(store), 0);
    }
    store = nullptr;
    unlink(kDb);
  }

  void open(int32_t capacity)
  {
    // The old handle must go first: init while a handle is open hands back that handle and keeps
    // its capacity, as OneHandleAndOnlyItIsServed shows.
    if (store) {
      ASSERT_EQ(vant_sms_store_deinit(store), 0);
    }
    store = vant_sms_store_init(VANT_SMS_STORE_TYPE_SQLITE, capacity);
    ASSERT_NE(store, nullptr);
  }

  int32_t write(const vant_sms_store_msg &m)
  {
    int32_t index = -1;
    EXPECT_EQ(vant_sms_store_write(store, &m, &index), 0);
    return index;
  }

  vant_sms_store_info usage()
  {
    // Starts at -1 so a used_info that fills nothing fails the comparisons rather than passing on
    // zeros.
    vant_sms_store_info info = {-1, -1};
    EXPECT_EQ(vant_sms_store_ops[store->type].used_info(store, &info), 0);
    return info;
  }

  std::vector<std::pair<int, int>> list(int32_t filter, int32_t capacity = 50)
  {
    // One entry more than the capacity given to list, so the buffer holds at least one entry even
    // when capacity is 0.
    std::vector<vant_sms_store_list_pair> pairs(size_t(capacity) + 1);
    int32_t n = vant_sms_store_list(store, filter, pairs.data(), capacity);
    std::vector<std::pair<int, int>> out;
    for (int32_t i = 0; i < n; i++)
      out.emplace_back(pairs[size_t(i)].index, pairs[size_t(i)].status);
    return out;
  }

  // Every update of the table from now on is counted in table "updates".
  static void count_updates()
  {
    // The trigger fires once per updated row, so the count shows whether modify wrote at all, not
    // only what the row holds afterwards.
    sql("create table updates(n integer);"
        "create trigger counted after update on sms_db begin insert into updates values(1); end;");
  }
  static std::string updates() { return sql("select count(*) from updates"); }

  vant_sms_store *store = nullptr;
};

TEST_F(StoreTest, InitRebuildsUsedSlotsAndWriteTakesTheLowestFree)
{
  // Writes fill indexes 0 to 7 in order; deleting 1, 3, 4, 5 and 6 leaves rows at 0, 2 and 7.
  open(8);
  for (int i = 0; i < 8; i++)
    ASSERT_EQ(write(msg(0)), i);
  for (int i : {1, 3, 4, 5, 6})
    ASSERT_EQ(vant_sms_store_delete(store, i), 0);

  // Rows 0, 2 and 7 stored; 7 lies beyond the new capacity.
  open(5);
  // Reopening rebuilds the used slots from the rows: 0 and 2 count, while 7 lies past capacity 5
  // and is not counted.
  EXPECT_EQ(usage().used, 2);
  EXPECT_EQ(usage().total, 5);
  EXPECT_EQ(list(4), (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}}));

  // Free slots are taken lowest first: 1, then 3, then 4, which fills all five.
  EXPECT_EQ(write(msg(2)), 1);
  EXPECT_EQ(write(msg(2)), 3);
  EXPECT_EQ(write(msg(2)), 4);
  const std::string rows = sql("select count(*) from sms_db");
  int32_t index = -1;
  vant_sms_store_msg m = msg(2);
  // With every slot below the capacity used, write answers 10, leaves index at -1 and adds no row.
  EXPECT_EQ(vant_sms_store_write(store, &m, &index), 10);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(sql("select count(*) from sms_db"), rows);
  EXPECT_EQ(sql("select count(*) from sms_db where sms_index=7"), "1");  // skipped, not dropped

  // Capacity 0 gives a store that reports nothing used and refuses every write.
  open(0);
  EXPECT_EQ(usage().used, 0);
  EXPECT_EQ(usage().total, 0);
  EXPECT_EQ(vant_sms_store_write(store, &m, &index), 10);
}

TEST_F(StoreTest, RecordsComeBackAsWrittenWhateverTheyHold)
{
  std::string every_byte;
  for (int b = 0; b < 256; b++)
    every_byte += char(b);
  const std::string long_da(299, 'd');
  const std::string long_time(39, '9');
  struct {
    const char *name;
    vant_sms_store_msg m;
  } cases[] = {
      {"every byte value", msg(0, every_byte, "+8613800000000", "26/12/13,02:30:00+32")},
      {"NUL bytes only", msg(1, std::string(17, '\0'))},
      {"empty PDU", msg(2, "")},
      {"quotes in texts", msg(3, "\x01", "O'Brien \"x\" ''", "it's")},
      {"SQL in texts",
       msg(2, "\xff", "x', 0, 0); drop table sms_db; --", "'); delete from sms_db; --")},
      {"longest texts", msg(3, std::string(1, '\0'), long_da.c_str(), long_time.c_str(), 0)},
  };
  open(10);
  std::vector<int32_t> indexes;
  for (const auto &c : cases)
    indexes.push_back(write(c.m));
  // Read back from this handle, and again from a new one over the same file.
  for (int round = 0; round < 2; round++) {
    for (size_t i = 0; i < indexes.size(); i++) {
      vant_sms_store_msg out;
      // Filled with 0x5a so any field the read leaves unset shows up as a mismatch.
      memset(&out, 0x5a, sizeof out);
      ASSERT_EQ(vant_sms_store_read(store, indexes[i], &out), 0) << cases[i].name;
      expect_same(out, cases[i].m, cases[i].name);
    }
    // Reopening after each round makes the second round read through a fresh handle that knows the
    // file only from its rows.
    open(10);
  }
  EXPECT_EQ(sql("select count(*) from sms_db"), std::to_string(indexes.size()));
}

TEST_F(StoreTest, ModifyStatusAllowsOnlyTheSwapsWithinReceivedAndStored)
{
  // Within received (0, 1) and within stored (2, 3) a swap answers 0 and updates the row; a move
  // across the groups or to a status outside 0 to 3 answers 1; the same status answers 0 without
  // an update.
  struct {
    int from, to, rc, stored;
    bool updated;
  } cases[] = {
      {0, 1, 0, 1, true},  {1, 0, 0, 0, true},  {2, 3, 0, 3, true},  {3, 2, 0, 2, true},
      {0, 3, 1, 0, false}, {1, 2, 1, 1, false}, {2, 0, 1, 2, false}, {3, 1, 1, 3, false},
      {0, 0, 0, 0, false}, {3, 3, 0, 3, false}, {1, 7, 1, 1, false}, {0, -1, 1, 0, false},
  };
  open(1);
  count_updates();
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    // Capacity 1 means every case writes at index 0, and the delete at the end frees it for the
    // next case.
    ASSERT_EQ(write(msg(c.from)), 0);
    sql("delete from updates");
    EXPECT_EQ(vant_sms_store_modify(store, 0, c.to), c.rc);
    EXPECT_EQ(sql("select sms_status from sms_db"), std::to_string(c.stored));
    EXPECT_EQ(updates(), c.updated ? "1" : "0");
    ASSERT_EQ(vant_sms_store_delete(store, 0), 0);
  }
}

TEST_F(StoreTest, ModifyMessageReplacesOnlyStoredOutgoingMessages)
{
  open(4);
  ASSERT_EQ(write(msg(1)), 0);
  ASSERT_EQ(write(msg(2, "old", "1", "t")), 1);
  const vant_sms_store_msg repl = msg(3, std::string("\x00new'\xff", 6), "O'Neil', 1); --", "x'y");

  EXPECT_EQ(vant_sms_store_modify_msg(store, 0, &repl), 5);  // REC READ stays
  vant_sms_store_msg received = msg(1, "new");
  // A replacement whose own status is received answers 1 and a PDU length of 257 answers 6; none
  // of the three refusals changes the stored record.
  EXPECT_EQ(vant_sms_store_modify_msg(store, 1, &received), 1);
  vant_sms_store_msg too_long = msg(3);
  too_long.pdu_len = 257;
  EXPECT_EQ(vant_sms_store_modify_msg(store, 1, &too_long), 6);
  vant_sms_store_msg out;
  ASSERT_EQ(vant_sms_store_read(store, 1, &out), 0);
  expect_same(out, msg(2, "old", "1", "t"), "refused changes left it");

  ASSERT_EQ(vant_sms_store_modify_msg(store, 1, &repl), 0);
  ASSERT_EQ(vant_sms_store_read(store, 1, &out), 0);
  expect_same(out, repl, "replaced");
  ASSERT_EQ(vant_sms_store_read(store, 0, &out), 0);
  expect_same(out, msg(1), "the other message");
}

TEST_F(StoreTest, WriteRefusesRecordsThatReadWouldRefuse)
{
  open(4);
  vant_sms_store_msg m = msg(0);
  int32_t index = -1;
  // Neither -1 nor 257 as a PDU length is stored (6), nor status 4 (1), so read never meets such
  // rows written by this store.
  for (int32_t len : {-1, 257}) {
    m.pdu_len = len;
    EXPECT_EQ(vant_sms_store_write(store, &m, &index), 6) << len;
  }
  m = msg(4);
  EXPECT_EQ(vant_sms_store_write(store, &m, &index), 1);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(usage().used, 0);
  EXPECT_EQ(sql("select count(*) from sms_db"), "0");
}

TEST_F(StoreTest, ListFiltersByTagInIndexOrderAndStopsAtCapacity)
{
  open(8);
  // Indexes 0 to 5 get statuses 2, 0, 1, 0, 3, 0.
  for (int status : {2, 0, 1, 0, 3, 0})
    write(msg(status));
  using pairs = std::vector<std::pair<int, int>>;
  // Filter 1 picks status 0, filter 0 status 1, filter 2 status 3 and filter 3 status 2; 4 picks
  // all and 5 none, with pairs in index order.
  EXPECT_EQ(list(1), (pairs{{1, 0}, {3, 0}, {5, 0}}));  // REC UNREAD
  EXPECT_EQ(list(0), (pairs{{2, 1}}));                  // REC READ
  EXPECT_EQ(list(2), (pairs{{4, 3}}));                  // STO SENT
  EXPECT_EQ(list(3), (pairs{{0, 2}}));                  // STO UNSENT
  EXPECT_EQ(list(4).size(), 6u);
  EXPECT_EQ(list(5), pairs{});
  // A capacity of 2 returns only the first two matches by index.
  EXPECT_EQ(list(1, 2), (pairs{{1, 0}, {3, 0}}));
  // A null buffer is accepted when capacity is 0.
  EXPECT_EQ(vant_sms_store_list(store, 1, nullptr, 0), 3);
  vant_sms_store_list_pair one;
  EXPECT_EQ(vant_sms_store_list(store, 4, &one, 0), 6);  // capacity 0 only counts
}

TEST_F(StoreTest, IndexesOutsideTheCapacityHoldNoMessage)
{
  open(3);
  for (int i = 0; i < 3; i++)
    write(msg(2));
  const vant_sms_store_msg m = msg(3);
  // Negative, equal to the capacity, beyond it, and the lowest int32 all answer 9 for every
  // per-index operation and leave the three stored rows alone.
  for (int32_t index : {-1, 3, 4, 1000, INT32_MIN}) {
    vant_sms_store_msg out;
    EXPECT_EQ(vant_sms_store_read(store, index, &out), 9) << index;
    EXPECT_EQ(vant_sms_store_delete(store, index), 9) << index;
    EXPECT_EQ(vant_sms_store_modify(store, index, 3), 9) << index;
    EXPECT_EQ(vant_sms_store_modify_msg(store, index, &m), 9) << index;
  }
  EXPECT_EQ(usage().used, 3);
  EXPECT_EQ(sql("select count(*) from sms_db where sms_status=2"), "3");
}

TEST_F(StoreTest, DeleteFreesTheSlotAndMissingMessagesAnswer9)
{
  open(3);
  write(msg(0));
  write(msg(1));
  ASSERT_EQ(vant_sms_store_delete(store, 0), 0);
  // Delete removes the row from the file, not only the slot.
  EXPECT_EQ(sql("select count(*) from sms_db where sms_index=0"), "0");
  vant_sms_store_msg out;
  EXPECT_EQ(vant_sms_store_read(store, 0, &out), 9);
  EXPECT_EQ(vant_sms_store_delete(store, 0), 9);
  EXPECT_EQ(vant_sms_store_modify(store, 0, 1), 9);
  EXPECT_EQ(vant_sms_store_modify_msg(store, 0, &out), 9);

  // A row removed behind the store's back: every operation says so, and delete frees the slot.
  sql("delete from sms_db where sms_index=1");
  EXPECT_EQ(vant_sms_store_read(store, 1, &out), 9);
  EXPECT_EQ(vant_sms_store_modify(store, 1, 0), 9);
  const vant_sms_store_msg m = msg(2);
  EXPECT_EQ(vant_sms_store_modify_msg(store, 1, &m), 9);
  // List reads the table, so it is already empty while used still counts slot 1 until the delete
  // below.
  EXPECT_EQ(list(4), (std::vector<std::pair<int, int>>{}));
  EXPECT_EQ(usage().used, 1);
  EXPECT_EQ(vant_sms_store_delete(store, 1), 9);
  EXPECT_EQ(usage().used, 0);
  // Slots 0 and 1 are both free again, so the write takes 0.
  EXPECT_EQ(write(msg(2)), 0);
}

TEST_F(StoreTest, ReadRefusesStoredRowsBeyondTheRecord)
{
  open(4);
  for (int i = 0; i < 4; i++)
    write(msg(0, "abc"));
  // Each row breaks the record differently: status 4, a length shorter than the blob, a length of
  // 257, and NULL texts.
  sql("update sms_db set sms_status=4 where sms_index=0;"
      "update sms_db set sms_pdu_len=2 where sms_index=1;"
      "update sms_db set sms_pdu_len=257, sms_pdu_data=zeroblob(257) where sms_index=2;"
      "update sms_db set sms_extra_da=NULL, sms_extra_time=NULL where sms_index=3;");
  vant_sms_store_msg out = msg(1, "keep", "keep", "keep");
  const vant_sms_store_msg before = out;
  // Bad status answers 5; both length mismatches answer 6.
  EXPECT_EQ(vant_sms_store_read(store, 0, &out), 5);
  EXPECT_EQ(vant_sms_store_read(store, 1, &out), 6);
  EXPECT_EQ(vant_sms_store_read(store, 2, &out), 6);
  expect_same(out, before, "a refused read leaves the record");
  ASSERT_EQ(vant_sms_store_read(store, 3, &out), 0);
  expect_same(out, msg(0, "abc"), "NULL texts read as empty");
}

TEST_F(StoreTest, FailedStatementsLeaveSlotsAndRowsAsTheyWere)
{
  open(3);
  write(msg(2, "one"));
  // A row the store does not know of sits at the next free index: the write fails, the row stays.
  sql("insert into sms_db values(1, 1, 0, 'theirs', '', 1, x'aa')");
  const vant_sms_store_msg m = msg(3, "two");
  int32_t index = -1;
  // The store holds slot 1 free, but the insert meets the foreign row at index 1 and fails with 3;
  // the slot is not marked used and the foreign row is kept.
  EXPECT_EQ(vant_sms_store_write(store, &m, &index), 3);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(usage().used, 1);
  EXPECT_EQ(sql("select sms_extra_da from sms_db where sms_index=1"), "theirs");

  sql("create trigger no_delete before delete on sms_db begin select raise(abort, 'no'); end;"
      "create trigger no_update before update on sms_db begin select raise(abort, 'no'); end;");
  // With the triggers aborting, delete and both modifies answer 3, and the row and its slot stay
  // as they were.
  EXPECT_EQ(vant_sms_store_delete(store, 0), 3);
  EXPECT_EQ(vant_sms_store_modify(store, 0, 3), 3);
  EXPECT_EQ(vant_sms_store_modify_msg(store, 0, &m), 3);
  EXPECT_EQ(usage().used, 1);
  vant_sms_store_msg out;
  ASSERT_EQ(vant_sms_store_read(store, 0, &out), 0);
  expect_same(out, msg(2, "one"), "unchanged");
}

TEST_F(StoreTest, ADatabaseThatCannotOpenAnswers3)
{
  // A directory at the database path keeps SQLite from opening it as a file.
  ASSERT_EQ(mkdir(kDb, 0700), 0);
  open(3);  // a handle with nothing used
  EXPECT_EQ(usage().used, 0);
  const vant_sms_store_msg m = msg(2);
  int32_t index = -1;
  EXPECT_EQ(vant_sms_store_write(store, &m, &index), 3);
  EXPECT_EQ(usage().used, 0);
  vant_sms_store_msg out;
  EXPECT_EQ(vant_sms_store_read(store, 0, &out), 3);
  EXPECT_EQ(vant_sms_store_list(store, 4, nullptr, 0), 0);
  // Deinitialised here so the directory can be removed before TearDown unlinks the path; store is
  // cleared so TearDown skips it.
  EXPECT_EQ(vant_sms_store_deinit(store), 0);
  store = nullptr;
  ASSERT_EQ(rmdir(kDb), 0);
}

TEST_F(StoreTest, OneHandleAndOnlyItIsServed)
{
  open(3);
  // While a handle is open, init returns it unchanged: count stays 3, not 9.
  EXPECT_EQ(vant_sms_store_init(VANT_SMS_STORE_TYPE_SQLITE, 9), store);
  EXPECT_EQ(store->count, 3);

  vant_sms_store other = *store;  // same type, not the store's handle
  vant_sms_store_msg m = msg(2);
  int32_t index = -1;
  vant_sms_store_info info;
  // Only the store's own pointer is served; a copy with equal fields answers 4, and list answers 0
  // for it.
  EXPECT_EQ(vant_sms_store_deinit(&other), 4);
  EXPECT_EQ(vant_sms_store_write(&other, &m, &index), 4);
  EXPECT_EQ(vant_sms_store_read(&other, 0, &m), 4);
  EXPECT_EQ(vant_sms_store_delete(&other, 0), 4);
  EXPECT_EQ(vant_sms_store_modify(&other, 0, 1), 4);
  EXPECT_EQ(vant_sms_store_modify_msg(&other, 0, &m), 4);
  EXPECT_EQ(vant_sms_store_ops[3].used_info(&other, &info), 4);
  EXPECT_EQ(vant_sms_store_list(&other, 4, nullptr, 0), 0);
  EXPECT_EQ(vant_sms_store_write(nullptr, &m, &index), 4);
  // None of the calls on the copy touched the real store.
  EXPECT_EQ(usage().used, 0);

  // A negative capacity yields null even while a handle is open.
  EXPECT_EQ(vant_sms_store_init(VANT_SMS_STORE_TYPE_SQLITE, -1), nullptr);
}

TEST(StoreDispatchTest, BackEndsWithoutOperationsAnswer2)
{
  for (int32_t type : {0, 1, 2}) {
    // Types 0 to 2 have no operations in the table, so each call answers 2 and init returns null.
    vant_sms_store fake = {type, 3, nullptr};
    vant_sms_store_msg m = {};
    int32_t index = -1;
    EXPECT_EQ(vant_sms_store_init(type, 3), nullptr) << type;
    EXPECT_EQ(vant_sms_store_read(&fake, 0, &m), 2) << type;
    EXPECT_EQ(vant_sms_store_delete(&fake, 0), 2) << type;
    EXPECT_EQ(vant_sms_store_modify_msg(&fake, 0, &m), 2) << type;
    EXPECT_EQ(vant_sms_store_write(&fake, &m, &index), 2) << type;
    EXPECT_EQ(vant_sms_store_modify(&fake, 0, 1), 2) << type;
    EXPECT_EQ(vant_sms_store_list(&fake, 4, nullptr, 0), 2) << type;
    EXPECT_EQ(vant_sms_store_deinit(&fake), 2) << type;
    EXPECT_EQ(vant_sms_store_ops[type].used_info, nullptr) << type;
  }
}

TEST(StoreDispatchDeathTest, AnUnknownBackEndStopsTheProcess)
{
  // The threadsafe style runs each death check in a freshly started copy of the test binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Type 4 and type -1 both lie outside the back-ends answered with 2, and both calls end the
  // process.
  vant_sms_store fake = {4, 3, nullptr};
  EXPECT_DEATH(vant_sms_store_delete(&fake, 0), "");
  EXPECT_DEATH(vant_sms_store_init(-1, 3), "");
}

}  // namespace
