// The parameter store on its real paths under /data (inside the sandbox).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "vant_db_param.h"
#include "vant_dm_test_util.h"
#include "vant_test_log.h"

namespace {

using dm_test::query;
using dm_test::Rows;

// One row of every kind of column; the factory holds the values a reload brings back.
const char kTable[] =
    "create table net (flag integer, mode integer, mtu integer, port integer, cnt integer, "
    "bytes integer, apn text, empty text);"
    "insert into net values (300, 2, -1500, 70000, 8, 5000000000, 'factory.apn', NULL)";

// apn has 8 bytes, so the factory text comes back cut to 7 characters. empty starts as "xxx" so
// that loading NULL visibly clears it.
struct Vars {
  uint8_t flag = 0, mode = 0;
  int32_t mtu = 0;
  uint16_t port = 0;
  int32_t cnt = 0;
  uint64_t bytes = 0;
  char apn[8] = {};
  char empty[4] = {'x', 'x', 'x', 0};
};

class DbParamTest : public ::testing::Test {
 protected:
  Vars v;
  // The param_id values group the columns: 1 is flag and mode, 2 is mtu and port, 3 is cnt and
  // bytes, 4 is apn, and 5 is empty. The all-null row ends the table.
  vant_db_param rows[9] = {
      {&v.flag, "flag", VANT_DB_PARAM_U8, 0, 1},   {&v.mode, "mode", VANT_DB_PARAM_U8_ALT, 0, 1},
      {&v.mtu, "mtu", VANT_DB_PARAM_INT, 0, 2},    {&v.port, "port", VANT_DB_PARAM_U16, 0, 2},
      {&v.cnt, "cnt", VANT_DB_PARAM_INT32, 0, 3},  {&v.bytes, "bytes", VANT_DB_PARAM_U64, 0, 3},
      {v.apn, "apn", VANT_DB_PARAM_STR, 8, 4},     {v.empty, "empty", VANT_DB_PARAM_STR, 4, 5},
      {nullptr, nullptr, 0, 0, 0},
  };
  vant_db_param_tbl tbl = {"net", rows};

  void SetUp() override
  {
    // The kept handle is closed before the files are unlinked, so no handle of a deleted file is
    // reused. Only the factory file is recreated, which leaves the user database to be copied on
    // first use.
    vant_db_close_user_db();
    mkdir("/data/vant-resource", 0755);
    mkdir("/data/vant-resource/sqlite3", 0755);
    unlink(vant_db_user_path());
    unlink(vant_db_factory_path());
    query(vant_db_factory_path(), kTable);
  }
  void TearDown() override
  {
    vant_db_close_user_db();
  }
  Rows user(const char *columns)
  {
    return query(vant_db_user_path(), std::string("select ") + columns + " from net");
  }
};

TEST_F(DbParamTest, MissingUserDatabaseIsCopiedFromTheFactory)
{
  ASSERT_FALSE(dm_test::exists(vant_db_user_path()));
  ASSERT_EQ(vant_db_query_db_init_struct(&tbl), 0);
  EXPECT_TRUE(dm_test::exists(vant_db_user_path()));
  // 300 narrowed to uint8_t is 44.
  EXPECT_EQ(v.flag, 300 & 0xff);
  EXPECT_EQ(v.mode, 2);
  EXPECT_EQ(v.mtu, -1500);
  // 70000 narrowed to uint16_t is 4464.
  EXPECT_EQ(v.port, 70000 & 0xffff);
  EXPECT_EQ(v.cnt, 8);
  EXPECT_EQ(v.bytes, 5000000000u);
  EXPECT_STREQ(v.apn, "factory");
  EXPECT_STREQ(v.empty, "");

  // Both databases missing: every operation fails at its open.
  unlink(vant_db_user_path());
  unlink(vant_db_factory_path());
  EXPECT_EQ(vant_db_query_db_init_struct(&tbl), 1);
  EXPECT_EQ(vant_db_restore_user_db(), 0);
  // The open fails before the null count pointers are looked at.
  EXPECT_EQ(search_by_table("select 1", nullptr, nullptr, VANT_DB_USER), nullptr);
}

TEST_F(DbParamTest, WritesGoToEveryParameterOfTheId)
{
  ASSERT_EQ(vant_db_query_db_init_struct(&tbl), 0);
  v.flag = 7;
  v.mode = 255;
  v.mtu = 1400;
  v.port = 65535;
  v.cnt = -3;
  v.bytes = 0xfedcba9876543210ull;
  strcpy(v.apn, "a\"b';x");
  // Only id 2, mtu and port, is written. flag (id 1) and apn (id 4) keep the factory values
  // checked next.
  EXPECT_EQ(__vant_db_update_db_from_struct(&tbl, 2), 0);
  EXPECT_EQ(user("flag,mtu,port,apn"), (Rows{{"300", "1400", "65535", "factory.apn"}}));
  EXPECT_EQ(__vant_db_update_db_from_struct(&tbl, -1), 0);

  Vars back;
  // The same rows are redirected to fresh variables, so the read-back cannot see the values
  // written from v.
  vant_db_param again[9];
  memcpy(again, rows, sizeof rows);
  void *targets[] = {&back.flag, &back.mode, &back.mtu, &back.port,
                     &back.cnt,  &back.bytes, back.apn, back.empty};
  for (int i = 0; i < 8; i++)
    again[i].value = targets[i];
  vant_db_param_tbl tbl2 = {"net", again};
  ASSERT_EQ(vant_db_query_db_init_struct(&tbl2), 0);
  EXPECT_EQ(back.flag, 7);
  EXPECT_EQ(back.mode, 255);
  EXPECT_EQ(back.mtu, 1400);
  EXPECT_EQ(back.port, 65535);
  EXPECT_EQ(back.cnt, -3);
  // This value is stored as a negative 64-bit integer. strtoull on that negative text wraps back
  // to the same bits.
  EXPECT_EQ(back.bytes, 0xfedcba9876543210ull);
  // A quote in a text value is data, not SQL.
  EXPECT_STREQ(back.apn, "a\"b';x");

  // One value at a time, and one read back.
  const char *text = "z\" where 1=1; --";
  EXPECT_EQ(__vant_db_update_value("net", "apn", text, VANT_DB_PARAM_STR), 0);
  char got[32] = {};
  EXPECT_EQ(vant_db_get_value("net", "apn", got, VANT_DB_PARAM_STR, sizeof got), 0);
  EXPECT_STREQ(got, text);
  const uint16_t port = 42;
  EXPECT_EQ(__vant_db_update_value("net", "port", &port, VANT_DB_PARAM_U16), 0);
  int32_t as_int = 0;
  // The reader's type decides the width: a column written as U16 reads back as INT32.
  EXPECT_EQ(vant_db_get_value("net", "port", &as_int, VANT_DB_PARAM_INT32, 0), 0);
  EXPECT_EQ(as_int, 42);
}

TEST_F(DbParamTest, ReloadBringsBackTheFactoryValues)
{
  ASSERT_EQ(vant_db_query_db_init_struct(&tbl), 0);
  v.mtu = 1;
  v.port = 2;
  v.cnt = 3;
  ASSERT_EQ(__vant_db_update_db_from_struct(&tbl, -1), 0);
  // Reloading id 2 restores mtu and port. cnt (id 3) keeps the 3 written above.
  EXPECT_EQ(__vant_db_reload_value(&tbl, 2), 0);
  EXPECT_EQ(v.mtu, -1500);
  EXPECT_EQ(v.port, 70000 & 0xffff);
  EXPECT_EQ(v.cnt, 3);
  // Both parameters of the id are written back, not just the last one.
  EXPECT_EQ(user("mtu,port,cnt"), (Rows{{"-1500", "70000", "3"}}));
  // A NULL factory value stays NULL.
  query(vant_db_user_path(), "update net set empty='set'");
  EXPECT_EQ(__vant_db_reload_value(&tbl, 5), 0);
  EXPECT_EQ(user("empty"), Rows{{"NULL"}});

  vant_test_log log;
  // An id that matches no row fails and writes nothing.
  EXPECT_EQ(__vant_db_reload_value(&tbl, 99), 1);
  EXPECT_TRUE(log.count("Error, PARAM TYPE SETING ERROR.\n") > 0);
  EXPECT_EQ(user("mtu"), Rows{{"-1500"}});

  // A table whose first row has no key.
  vant_db_param none[1] = {{nullptr, nullptr, 0, 0, 0}};
  vant_db_param_tbl empty = {"net", none};
  // Zero rows loop zero times, so loading and writing succeed. Reload fails because no row has the
  // id.
  EXPECT_EQ(vant_db_query_db_init_struct(&empty), 0);
  EXPECT_EQ(__vant_db_update_db_from_struct(&empty, -1), 0);
  EXPECT_EQ(__vant_db_reload_value(&empty, 1), 1);
}

TEST_F(DbParamTest, RefusedRequests)
{
  ASSERT_EQ(vant_db_query_db_init_struct(&tbl), 0);
  int32_t x = 5;
  struct Case {
    const char *name;
    int rc;
  } cases[] = {
      {"no table", vant_db_query_db_init_struct(nullptr)},
      {"no name", __vant_db_update_value(nullptr, "mtu", &x, VANT_DB_PARAM_INT)},
      {"unknown type", __vant_db_update_value("net", "mtu", &x, 8)},
      {"column as SQL", __vant_db_update_value("net", "mtu = 0, apn", &x, VANT_DB_PARAM_INT)},
      {"table as SQL", __vant_db_update_value("net; drop table net", "mtu", &x, VANT_DB_PARAM_INT)},
      {"missing column", __vant_db_update_value("net", "nothing", &x, VANT_DB_PARAM_INT)},
      {"read of a missing column", vant_db_get_value("net", "nothing", &x, VANT_DB_PARAM_INT, 0)},
      {"read from a missing table", vant_db_get_value("gone", "mtu", &x, VANT_DB_PARAM_INT, 0)},
      {"name too long for a statement",
       __vant_db_update_value("net", std::string(300, 'k').c_str(), &x, VANT_DB_PARAM_INT)},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.rc, 1) << c.name;
  // None of the refused requests changed the user database.
  EXPECT_EQ(user("mtu,apn"), (Rows{{"-1500", "factory.apn"}}));
  // x is unchanged, because every failed read left its destination untouched.
  EXPECT_EQ(x, 5);

  // Statements and queries are run as given: that is their job.
  EXPECT_EQ(update_item_to_db("update net set mtu = 9"), 0);
  EXPECT_EQ(update_item_to_db("update nothing set mtu = 9"), 1);
  int count = 0;
  // Opening the factory closes the user handle. The callback counts one factory row.
  EXPECT_EQ(vant_db_exec_cmd(
                "select mtu from net",
                [](void *arg, int, char **, char **) {
                  ++*static_cast<int *>(arg);
                  return 0;
                },
                &count, VANT_DB_FACTORY),
            0);
  EXPECT_EQ(count, 1);
  int nrow = 0, ncol = 0;
  char **result = search_by_table("select mtu from net", &nrow, &ncol, VANT_DB_USER);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(nrow, 1);
  // result[0] is the column name, and result[1] holds the 9 written by the update_item_to_db call
  // above.
  EXPECT_STREQ(result[1], "9");
  sqlite3_free_table(result);
}

TEST_F(DbParamTest, RestoreReplacesTheUserDatabase)
{
  ASSERT_EQ(vant_db_query_db_init_struct(&tbl), 0);
  ASSERT_EQ(update_item_to_db("update net set mtu = 9"), 0);
  // A kept handle of the old file must not outlive the restore.
  ASSERT_NE(open_sqlite_db(VANT_DB_USER), nullptr);
  EXPECT_EQ(vant_db_restore_user_db(), 1);
  int32_t mtu = 0;
  EXPECT_EQ(vant_db_get_value("net", "mtu", &mtu, VANT_DB_PARAM_INT, 0), 0);
  EXPECT_EQ(mtu, -1500);
  EXPECT_EQ(user("mtu"), Rows{{"-1500"}});

  // The journal of a write the old file was killed in belongs to its pages, not to the copy's.
  vant_db_close_user_db();
  query(vant_db_user_path(),
        "create table pad (v blob); "
        "with recursive n(i) as (select 1 union all select i+1 from n where i<200) "
        "insert into pad select zeroblob(900) from n");
  dm_test::kill_inside_transaction(vant_db_user_path(),
                                   "create table pad2 (x); update pad set v=randomblob(900)");
  ASSERT_TRUE(dm_test::exists(std::string(vant_db_user_path()) + "-journal"));
  EXPECT_EQ(vant_db_restore_user_db(), 1);
  // The integrity check returning "ok" shows the old file's journal was not played into the copy.
  EXPECT_EQ(query(vant_db_user_path(), "pragma integrity_check"), Rows{{"ok"}});
  EXPECT_EQ(user("mtu"), Rows{{"-1500"}});
}

}  // namespace
