// The record store on the real paths (/data inside the sandbox): rows, double write, fallback
// reads, journal repair.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "store_refusal.h"
#include "vant_dm_db.h"
#include "vant_dm_journal.h"
#include "vant_dm_pal.h"
#include "vant_dm_test_util.h"
#include "vant_test_log.h"

namespace {

using dm_test::exists;
using dm_test::query;
using dm_test::Rows;

const char kPrimary[] = "/data/config.db";
const char kBackup[] = "/data/configbak.db";
const char kState[] = "/data/state.db";
const char kItemDdl[] =
    "CREATE TABLE DEVICE (id integer not null,key text not null,type integer not null,len "
    "integer not null,crc integer not null,value blob)";
const char kStateDdl[] =
    "CREATE TABLE state (key text not null,item_table text not null,id integer not null,"
    "item_key text not null,type integer,len integer,state integer)";

// The item as a read delivers it, or its negative result in angle brackets.
std::string read_item(const char *table, const char *key, int size = 64)
{
  std::string buf(static_cast<size_t>(size), '\0');
  int n = dm_pal_read(table, key, &buf[0], size);
  return n > 0 ? buf.substr(0, static_cast<size_t>(n)) : "<" + std::to_string(n) + ">";
}

int write_item(const char *table, const char *key, const std::string &value, int32_t id = 0x20005,
               int32_t type = 5)
{
  return dm_pal_write(table, id, key, type, value.data(), static_cast<int32_t>(value.size()));
}

std::vector<std::string> journal()
{
  Rows rows = query(kState, "select item_table,id,item_key,type,len,state from state");
  return rows.size() == 1 ? rows[0] : std::vector<std::string>{};
}

class DmStoreTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    dm_sqlite_set_db_path("/data/", "/data/");
    for (const char *p : {kPrimary, kBackup, kState})
      unlink(p);
  }
};

TEST_F(DmStoreTest, WriteLandsInBothCopiesWithTheStoredLayout)
{
  ASSERT_EQ(write_item("DEVICE", "TIMEZONE", "abcdefghij"), 0);
  for (const char *path : {kPrimary, kBackup}) {
    EXPECT_EQ(query(path, "select sql from sqlite_master where name='DEVICE'"), Rows{{kItemDdl}});
    EXPECT_EQ(query(path, "select id,key,type,len,crc,hex(value) from DEVICE"),
              (Rows{{"131077", "TIMEZONE", "5", "10", "-1395635623", "6162636465666768696A"}}))
        << path;
  }
  EXPECT_EQ(query(kState, "select sql from sqlite_master"), Rows{{kStateDdl}});
  EXPECT_EQ(query(kState, "select key from state"), Rows{{"write_state"}});
  EXPECT_EQ(journal(), (std::vector<std::string>{"DEVICE", "131077", "TIMEZONE", "5", "10", "102"}));

  // The version row of the backend: a 32-bit 0x00010001, whose check value is 0.
  const uint32_t version = 0x00010001;
  ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, &version, 4), 0);
  EXPECT_EQ(query(kBackup, "select id,type,len,crc,hex(value) from SQL_VER_TAB"),
            (Rows{{"65537", "3", "4", "0", "01000100"}}));

  // A new value replaces the row in place.
  ASSERT_EQ(write_item("DEVICE", "TIMEZONE", "abc"), 0);
  EXPECT_EQ(query(kPrimary, "select count(*),len,crc from DEVICE"), (Rows{{"1", "3", "222504665"}}));
  EXPECT_EQ(read_item("DEVICE", "TIMEZONE"), "abc");
}

// Another process reading a copy holds its lock for a moment: the write waits for it instead of
// failing and leaving the journal half-way.
TEST_F(DmStoreTest, WriteWaitsForAReaderOfACopy)
{
  ASSERT_EQ(write_item("DEVICE", "TIMEZONE", "old"), 0);
  for (const char *path : {kPrimary, kBackup, kState}) {
    sqlite3 *reader = nullptr;
    ASSERT_EQ(sqlite3_open(path, &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "begin; select count(*) from sqlite_master", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::thread done([reader] {
      usleep(200000);
      sqlite3_exec(reader, "commit", nullptr, nullptr, nullptr);
      sqlite3_close(reader);
    });
    EXPECT_EQ(write_item("DEVICE", "TIMEZONE", path), 0) << path;
    done.join();
    EXPECT_EQ(journal().back(), "102") << path;
    for (const char *copy : {kPrimary, kBackup})
      EXPECT_EQ(query(copy, "select value from DEVICE"), Rows{{path}}) << copy;
  }
}

// Makes the primary copy unusable in one way.
using Damage = void (*)();

void change_crc()
{
  query(kPrimary, "update DEVICE set crc=crc+1");
}
void overwrite_file()
{
  std::ofstream(kPrimary, std::ios::trunc) << std::string(8192, 'g');
}
void smash_table_page()
{
  // Page 1 holds the schema, page 2 the table: the statement prepares, reading fails.
  std::fstream f(kPrimary, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(4096);
  f << std::string(4096, '\xa5');
}
void replace_by_directory()
{
  unlink(kPrimary);
  mkdir(kPrimary, 0700);
}
void drop_table()
{
  query(kPrimary, "drop table DEVICE");
}

TEST_F(DmStoreTest, DamagedPrimaryIsServedFromTheBackup)
{
  struct Case {
    const char *name;
    Damage damage;
  } cases[] = {
      {"check value", change_crc},     {"not a database", overwrite_file},
      {"broken page", smash_table_page}, {"cannot open", replace_by_directory},
      {"no table", drop_table},
  };
  for (const Case &c : cases) {
    SetUp();
    rmdir(kPrimary);
    ASSERT_EQ(write_item("DEVICE", "TIMEZONE", "first"), 0);
    // The backup alone holds a newer value, so the answer shows which copy gave it.
    ASSERT_EQ(dm_write_db(kBackup, "DEVICE", 0x20005, "TIMEZONE", 5, "second", 6), 0);
    ASSERT_EQ(read_item("DEVICE", "TIMEZONE"), "first") << c.name;
    c.damage();
    EXPECT_EQ(read_item("DEVICE", "TIMEZONE"), "second") << c.name;
  }
  rmdir(kPrimary);
}

TEST_F(DmStoreTest, ResultsWhenNoCopyAnswers)
{
  // Nothing stored yet: both copies are created empty and have no table.
  EXPECT_EQ(read_item("DEVICE", "TIMEZONE"), "<-100>");
  EXPECT_TRUE(exists(kPrimary));
  EXPECT_TRUE(exists(kBackup));

  // Both check values wrong.
  ASSERT_EQ(write_item("DEVICE", "TIMEZONE", "abc"), 0);
  query(kPrimary, "update DEVICE set crc=0");
  query(kBackup, "update DEVICE set crc=0");
  EXPECT_EQ(read_item("DEVICE", "TIMEZONE"), "<-102>");

  // The primary has the table but not the key: that is the answer, whatever the backup holds.
  ASSERT_EQ(dm_write_db(kBackup, "DEVICE", 0x20006, "NTP", 5, "pool", 4), 0);
  EXPECT_EQ(read_item("DEVICE", "NTP"), "<-1>");

  // An empty value counts as none.
  query(kPrimary, "update DEVICE set value=x''");
  EXPECT_EQ(read_item("DEVICE", "TIMEZONE"), "<-1>");

  char buf[4];
  EXPECT_EQ(dm_pal_read("DEVICE", "TIMEZONE", buf, 0), -1);
  EXPECT_EQ(dm_pal_read_by_key("DEVICE", nullptr, buf, 4), -3);
  EXPECT_EQ(dm_pal_read_by_key(nullptr, "TIMEZONE", buf, 4), -3);
  EXPECT_EQ(dm_pal_read_by_key("DEVICE", "TIMEZONE", nullptr, 4), -3);
}

TEST_F(DmStoreTest, ShortBufferGetsTheStartOfACorrectValue)
{
  ASSERT_EQ(write_item("DEVICE", "TIMEZONE", "abcdefghij"), 0);
  EXPECT_EQ(read_item("DEVICE", "TIMEZONE", 4), "abcd");
  EXPECT_EQ(read_item("DEVICE", "TIMEZONE", 10), "abcdefghij");
  EXPECT_EQ(read_item("DEVICE", "TIMEZONE", 11), "abcdefghij");

  char buf[4];
  int32_t crc = 0;
  EXPECT_EQ(dm_read_db(kPrimary, "DEVICE", "TIMEZONE", buf, &crc, 4), 4);
  EXPECT_EQ(crc, -1395635623);
}

TEST_F(DmStoreTest, KeysAreDataAndTableNamesMustBePlain)
{
  const char *tricky = "it's' or '1'='1";
  ASSERT_EQ(write_item("DEVICE", "TIMEZONE", "tz"), 0);
  ASSERT_EQ(write_item("DEVICE", tricky, "quoted"), 0);
  EXPECT_EQ(read_item("DEVICE", tricky), "quoted");
  EXPECT_EQ(read_item("DEVICE", "TIMEZONE"), "tz");
  EXPECT_EQ(read_item("DEVICE", "x' or '1'='1"), "<-1>");
  EXPECT_EQ(query(kPrimary, "select key from DEVICE order by key"),
            (Rows{{"TIMEZONE"}, {tricky}}));

  for (const char *table : {"DEVICE; drop table DEVICE", "DEVICE where 1=1 --", "x'y", "", "1ABC",
                            "TABLE_NAME_OF_THIRTY_TWO_LETTERS", "D\xc3\xa9VICE"}) {
    EXPECT_EQ(write_item(table, "TIMEZONE", "v"), -1) << table;
    EXPECT_EQ(read_item(table, "TIMEZONE"), "<-1>") << table;
  }
  EXPECT_TRUE(dm_sqlite_valid_table_name("TABLE_NAME_OF_THIRTY_ONE_LETTER"));
  EXPECT_TRUE(dm_sqlite_valid_table_name("_x9"));
  EXPECT_EQ(read_item("DEVICE", "TIMEZONE"), "tz");
  EXPECT_EQ(journal()[5], "102");
}

// Rows that lack what a write needs are refused before any file opens, under the name of the
// operation the caller stands for. The journal only needs names: it never uses the data.
TEST_F(DmStoreTest, RowsLackingWhatTheWriteNeedsAreRefused)
{
  const dm_db_row good = {"DEVICE", 0x20005, "TIMEZONE", 5, "tz", 2};
  struct Case {
    const char *what;
    dm_db_row row;
    bool journal_takes;
  } cases[] = {
      {"no table", {nullptr, 1, "K", 5, "v", 1}, false},
      {"no key", {"DEVICE", 1, nullptr, 5, "v", 1}, false},
      {"no data", {"DEVICE", 1, "K", 5, nullptr, 1}, true},
      {"empty data", {"DEVICE", 1, "K", 5, "v", 0}, true},
      {"table name not plain", {"DEVICE x", 1, "K", 5, "v", 1}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const dm_db_row rows[] = {good, c.row};
    vant_test_log log;
    EXPECT_EQ(dm_pal_write_rows(rows, 2), -1);
    EXPECT_TRUE(log.has("dm_pal_write NULL\n")) << log.all();
    EXPECT_EQ(dm_write_db_rows(kPrimary, rows, 2), -1);
    EXPECT_TRUE(log.has("dm_write_db NULL\n")) << log.all();
    EXPECT_FALSE(exists(kPrimary));
    EXPECT_FALSE(exists(kState));
    EXPECT_EQ(dm_write_state_rows(rows, 2, DM_WRITE_DONE), c.journal_takes ? 0 : -1);
    EXPECT_EQ(log.has("dm_write_state_db NULL\n"), !c.journal_takes) << log.all();
  }
  vant_test_log log;
  EXPECT_EQ(dm_pal_write_rows(&good, 0), -1);
  EXPECT_EQ(dm_write_db_rows(nullptr, &good, 1), -1);
  EXPECT_EQ(dm_write_state_rows(nullptr, 1, DM_WRITE_DONE), -1);
  EXPECT_TRUE(log.has("dm_pal_write NULL\n") && log.has("dm_write_db NULL\n") &&
              log.has("dm_write_state_db NULL\n"))
      << log.all();
  EXPECT_FALSE(exists(kPrimary));
}

TEST_F(DmStoreTest, TablesOfAnOlderSchemaGainTheirColumns)
{
  for (const char *path : {kPrimary, kBackup})
    query(path, "create table DEVICE (key text not null,len integer not null,crc integer not "
                "null,value blob)");
  query(kState, "create table state (key text not null,item_table text not null,item_key text "
                "not null,len integer,state integer)");
  ASSERT_EQ(write_item("DEVICE", "TIMEZONE", "abc", 0x20005, 5), 0);
  for (const char *path : {kPrimary, kBackup})
    EXPECT_EQ(query(path, "select id,key,type,len,crc,value from DEVICE"),
              (Rows{{"131077", "TIMEZONE", "5", "3", "222504665", "abc"}}));
  EXPECT_EQ(journal(), (std::vector<std::string>{"DEVICE", "131077", "TIMEZONE", "5", "3", "102"}));

  // A table that lacks some other column cannot be brought up to date: the write changes nothing,
  // the journal still names the write before.
  unlink(kPrimary);
  query(kBackup, "drop table DEVICE");
  query(kPrimary, "create table DEVICE (id integer,key text,type integer,len integer,value blob)");
  EXPECT_EQ(write_item("DEVICE", "TIMEZONE", "abcd"), -1);
  EXPECT_EQ(journal(), (std::vector<std::string>{"DEVICE", "131077", "TIMEZONE", "5", "3", "102"}));
  EXPECT_EQ(query(kBackup, "select name from sqlite_master"), Rows{});
}

TEST_F(DmStoreTest, DbPathsFollowTheirDirectories)
{
  std::string dir50 = "/" + std::string(48, 'd') + "/";
  std::string dir51 = "/" + std::string(49, 'd') + "/";
  dm_sqlite_set_db_path(dir51.c_str(), "/b/");
  EXPECT_STREQ(dm_sqlite_primary_path(), kPrimary);
  EXPECT_STREQ(dm_sqlite_backup_path(), kBackup);
  dm_sqlite_set_db_path(dir50.c_str(), dir51.c_str());
  EXPECT_EQ(dm_sqlite_primary_path(), dir50 + "config.db");
  EXPECT_EQ(dm_sqlite_state_path(), dir50 + "state.db");
  EXPECT_STREQ(dm_sqlite_backup_path(), kBackup);
  dm_sqlite_set_db_path("/tmp/", "/tmp/b");
  EXPECT_STREQ(dm_sqlite_primary_path(), "/tmp/config.db");
  EXPECT_STREQ(dm_sqlite_backup_path(), "/tmp/bconfigbak.db");
}

// Leaves the store as a write of rows cut short after the primary leaves it (a crash, or an
// earlier build that stopped there): the new values in the primary only, the journal at 101.
void cut_short_after_primary(const dm_db_row *rows, size_t count)
{
  ASSERT_EQ(dm_write_state_rows(rows, count, DM_WRITE_PRIMARY_BEGUN), 0);
  ASSERT_EQ(dm_write_db_rows(kPrimary, rows, count), 0);
  ASSERT_EQ(dm_write_state_rows(rows, count, DM_WRITE_BACKUP_BEGUN), 0);
}

// A write cut short after the primary: the next start copies the primary's row into the backup.
class DmJournalTest : public DmStoreTest {
 protected:
  void interrupted_write()
  {
    ASSERT_EQ(write_item("DEVICE", "TIMEZONE", "old"), 0);
    const dm_db_row row = {"DEVICE", 0x20005, "TIMEZONE", 6, "new!", 4};
    cut_short_after_primary(&row, 1);
    ASSERT_EQ(journal(), (std::vector<std::string>{"DEVICE", "131077", "TIMEZONE", "6", "4", "101"}));
  }
  Rows backup_row() { return query(kBackup, "select id,key,type,len,crc,value from DEVICE"); }
};

TEST_F(DmJournalTest, HalfWrittenDoubleWriteIsRepaired)
{
  interrupted_write();
  EXPECT_EQ(query(kPrimary, "select value from DEVICE"), Rows{{"new!"}});
  EXPECT_EQ(backup_row()[0][5], "old");

  EXPECT_EQ(dm_sqlite_check_database(), 0);
  Rows want = query(kPrimary, "select id,key,type,len,crc,value from DEVICE");
  EXPECT_EQ(backup_row(), want);
  EXPECT_EQ(want[0][2], "6");
  // The journal stays; the next start copies again.
  EXPECT_EQ(journal()[5], "101");
  EXPECT_EQ(dm_sqlite_check_database(), 0);
  EXPECT_EQ(backup_row(), want);
}

TEST_F(DmJournalTest, RepairOnlyCopiesWhatItCanTrust)
{
  struct Case {
    const char *name;
    const char *journal_change;  // applied to the state row after the interrupted write
    const char *primary_change;
    int want;
  } cases[] = {
      {"done", "update state set state=102", nullptr, 0},
      {"no length", "update state set len=0", nullptr, -1},
      {"primary fails its check", nullptr, "update DEVICE set crc=crc+1", -102},
      {"primary lost the row", nullptr, "delete from DEVICE", -1},
      {"table name from the file", "update state set item_table='DEVICE set value=1 --'", nullptr,
       -1},
      {"overlong table name", "update state set item_table='DEVICE_AND_A_NAME_FAR_TOO_LONG_X'",
       nullptr, -1},
  };
  for (const Case &c : cases) {
    SetUp();
    interrupted_write();
    if (c.journal_change)
      query(kState, c.journal_change);
    if (c.primary_change)
      query(kPrimary, c.primary_change);
    Rows before = backup_row();
    EXPECT_EQ(dm_sqlite_check_database(), c.want) << c.name;
    EXPECT_EQ(backup_row(), before) << c.name;
  }

  unlink(kState);
  EXPECT_EQ(dm_sqlite_check_database(), -1);
}

// Counts what the write path opens: database files, rollback journals (one per file a write
// transaction changes) and super-journals (one per commit of several files).
struct Counting {
  static sqlite3_vfs *real;
  static sqlite3_vfs vfs;
  static int databases, transactions, commits;

  static int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *out)
  {
    if (flags & SQLITE_OPEN_MAIN_DB)
      databases++;
    if (flags & SQLITE_OPEN_MAIN_JOURNAL)
      transactions++;
    if (flags & SQLITE_OPEN_SUPER_JOURNAL)
      commits++;
    return real->xOpen(real, name, file, flags, out);
  }
  Counting()
  {
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;
    vfs.zName = "counting";
    vfs.xOpen = open;
    sqlite3_vfs_register(&vfs, 1);
    databases = transactions = commits = 0;
  }
  ~Counting()
  {
    sqlite3_vfs_unregister(&vfs);
    sqlite3_vfs_register(real, 1);
  }
};
sqlite3_vfs *Counting::real;
sqlite3_vfs Counting::vfs;
int Counting::databases, Counting::transactions, Counting::commits;

// The primary, the backup and the journal change in one transaction, committed once for the three.
TEST_F(DmStoreTest, WriteOpensEachFileOnceAndCommitsOnce)
{
  ASSERT_EQ(write_item("DEVICE", "TIMEZONE", "first"), 0);
  for (const char *key : {"TIMEZONE", "NEW_KEY"}) {
    Counting count;
    ASSERT_EQ(write_item("DEVICE", key, "second"), 0);
    EXPECT_EQ(Counting::databases, 3) << key;
    EXPECT_EQ(Counting::transactions, 3) << key;
    EXPECT_EQ(Counting::commits, 1) << key;
  }
  {
    Counting count;
    EXPECT_EQ(read_item("DEVICE", "TIMEZONE"), "second");
    EXPECT_EQ(Counting::databases, 1);
    EXPECT_EQ(Counting::transactions, 0);
  }
}

// The three items of one setting, as the rows of one write.
struct Setting {
  std::string values[3];
  std::vector<dm_db_row> rows() const
  {
    const char *keys[] = {"DIAG", "ADB", "SYSCMD"};
    std::vector<dm_db_row> r;
    for (int i = 0; i < 3; i++)
      r.push_back({"DEVICE", 0x2000d + i, keys[i], 6, values[i].data(),
                   static_cast<int32_t>(values[i].size())});
    return r;
  }
};

Rows setting_in(const char *path)
{
  return query(path,
               "select key,value from DEVICE where key in ('DIAG','ADB','SYSCMD') order by id");
}

Rows setting_rows(const Setting &s)
{
  return {{"DIAG", s.values[0]}, {"ADB", s.values[1]}, {"SYSCMD", s.values[2]}};
}

// A copy that refuses the last item of the setting, as a failing store would part-way through.
void refuse_last_item(const char *path)
{
  query(path, store_refusal::refuse_item_sql("DEVICE", "SYSCMD"));
}

TEST_F(DmStoreTest, SeveralItemsAreOneWriteOfEachCopy)
{
  const Setting old_setting{{"d0", "a0", "s0"}}, new_setting{{"d1", "a1", "s1"}};
  std::vector<dm_db_row> rows = old_setting.rows();
  ASSERT_EQ(dm_pal_write_rows(rows.data(), rows.size()), 0);
  // The journal names every item of the write, the first in its usual row.
  EXPECT_EQ(query(kState, "select key,item_key,len,state from state order by rowid"),
            (Rows{{"write_state", "DIAG", "2", "102"},
                  {"write_group", "ADB", "2", "102"},
                  {"write_group", "SYSCMD", "2", "102"}}));

  // The primary refuses the last item: neither copy changes at all.
  refuse_last_item(kPrimary);
  rows = new_setting.rows();
  EXPECT_EQ(dm_pal_write_rows(rows.data(), rows.size()), -1);
  for (const char *path : {kPrimary, kBackup})
    EXPECT_EQ(setting_in(path), setting_rows(old_setting)) << path;
  query(kPrimary, store_refusal::kAcceptAllSql);

  {
    Counting count;
    ASSERT_EQ(dm_pal_write_rows(rows.data(), rows.size()), 0);
    EXPECT_EQ(Counting::commits, 1);  // as for one item
  }
  for (const char *path : {kPrimary, kBackup})
    EXPECT_EQ(setting_in(path), setting_rows(new_setting)) << path;

  // A write of one item leaves its journal as it always was.
  ASSERT_EQ(write_item("DEVICE", "TIMEZONE", "tz"), 0);
  EXPECT_EQ(query(kState, "select key from state"), Rows{{"write_state"}});
}

// A setting cut short after the primary took all of it: the next start copies every item of the
// write, not only the first.
TEST_F(DmJournalTest, HalfWrittenSettingIsRepairedWhole)
{
  const Setting old_setting{{"d0", "a0", "s0"}}, new_setting{{"d1!", "a1!", "s1!"}};
  std::vector<dm_db_row> rows = old_setting.rows();
  ASSERT_EQ(dm_pal_write_rows(rows.data(), rows.size()), 0);
  rows = new_setting.rows();
  cut_short_after_primary(rows.data(), rows.size());
  EXPECT_EQ(query(kState, "select state from state"), (Rows{{"101"}, {"101"}, {"101"}}));
  EXPECT_EQ(setting_in(kPrimary), setting_rows(new_setting));
  EXPECT_EQ(setting_in(kBackup), setting_rows(old_setting));

  EXPECT_EQ(dm_sqlite_check_database(), 0);
  const char *columns = "select id,key,type,len,crc,value from DEVICE order by id";
  EXPECT_EQ(query(kBackup, columns), query(kPrimary, columns));
  EXPECT_EQ(setting_in(kBackup), setting_rows(new_setting));

  // One item the primary cannot vouch for: the backup keeps the whole setting as it was.
  SetUp();
  rows = old_setting.rows();
  ASSERT_EQ(dm_pal_write_rows(rows.data(), rows.size()), 0);
  rows = new_setting.rows();
  cut_short_after_primary(rows.data(), rows.size());
  query(kPrimary, "update DEVICE set crc=crc+1 where key='SYSCMD'");
  EXPECT_EQ(dm_sqlite_check_database(), DM_DB_BAD_CHECK);
  EXPECT_EQ(setting_in(kBackup), setting_rows(old_setting));
}

// The items of a copy, as rows (none when it has no DEVICE table).
Rows device_rows(const char *path)
{
  if (query(path, "select 1 from sqlite_master where name='DEVICE'").empty())
    return {};
  return query(path, "select id,key,type,len,crc,hex(value) from DEVICE order by key");
}

// Earlier builds took the steps of a double write one after the other: the journal at 100, the
// primary, the journal at 101, the backup, the journal at 102. Wherever they stopped, the repair
// of the next start leaves both copies with the same rows, and every item reads as before it.
TEST_F(DmJournalTest, EveryStopOfAnEarlierBuildEndsWithEqualCopies)
{
  const Setting old_setting{{"d0", "a0", "s0"}}, new_setting{{"d1!", "a1!", "s1!"}};
  struct Shape {
    const char *name;
    size_t stored;   // items of old_setting written before (none: no DEVICE table yet)
    size_t written;  // items of new_setting in the write
  } shapes[] = {
      {"one item", 3, 1},
      {"setting", 3, 3},
      {"setting, first write", 0, 3},
      {"new items beside a stored one", 1, 3},
  };
  const char *const steps[] = {"journal at 100", "primary written", "journal at 101",
                               "backup written", "journal at 102"};
  for (const Shape &shape : shapes) {
    for (size_t stop = 0; stop < 5; stop++) {
      SCOPED_TRACE(std::string(shape.name) + ", stopped after " + steps[stop]);
      SetUp();
      std::vector<dm_db_row> rows = old_setting.rows();
      if (shape.stored > 0) {
        ASSERT_EQ(dm_pal_write_rows(rows.data(), shape.stored), 0);
      }
      rows = new_setting.rows();
      rows.resize(shape.written);
      const std::function<int()> step[] = {
          [&] { return dm_write_state_rows(rows.data(), rows.size(), DM_WRITE_PRIMARY_BEGUN); },
          [&] { return dm_write_db_rows(kPrimary, rows.data(), rows.size()); },
          [&] { return dm_write_state_rows(rows.data(), rows.size(), DM_WRITE_BACKUP_BEGUN); },
          [&] { return dm_write_db_rows(kBackup, rows.data(), rows.size()); },
          [&] { return dm_write_state_rows(rows.data(), rows.size(), DM_WRITE_DONE); },
      };
      for (size_t i = 0; i <= stop; i++)
        ASSERT_EQ(step[i](), 0);
      std::vector<std::string> before;
      for (const dm_db_row &row : rows)
        before.push_back(read_item("DEVICE", row.key));

      dm_sqlite_check_database();
      EXPECT_EQ(device_rows(kBackup), device_rows(kPrimary));
      for (size_t i = 0; i < rows.size(); i++)
        EXPECT_EQ(read_item("DEVICE", rows[i].key), before[i]) << rows[i].key;
    }
  }
}

}  // namespace
